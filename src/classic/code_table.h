#pragma once

#include <cstdint>
#include <memory>

#include "classic/tables.h"
#include "levels/chunked_cells.h"
#include "levels/distance_table.h"

// The classic shape's tables read as every table is (levels/distance_table.h),
// with its constants compiled in.

namespace solver {

// The move codes of the classic shape's complete list, read from tables:
// a code spells out its moves.
std::unique_ptr<DistanceTable> CodeTableOf(const CodeTables& tables);

// The distances of a shape in cells of that many bits, filled by chunks as
// the answers need them where chunks are given: those of the classic shape
// in four-bit cells walked by its compiled-in child steps, every other
// table as levels/distance_table.h reads it.
std::unique_ptr<DistanceTable> CellTableOf(Shape shape, int bits, const std::uint8_t* cells,
                                           const ChunkedCells* chunks = nullptr);

}  // namespace solver
