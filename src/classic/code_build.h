#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "classic/tables.h"
#include "levels/distance_table.h"
#include "levels/level.h"

// The dialogue's build of the classic shape's move codes, level by level:
// its tables, and the table every answer is read through once all of its
// levels are built.

namespace solver {

class CodeBuild {
 public:
  CodeBuild() = default;
  ~CodeBuild() { ReleaseTables(tables_); }
  CodeBuild(const CodeBuild&) = delete;
  CodeBuild& operator=(const CodeBuild&) = delete;
  CodeBuild(CodeBuild&&) = delete;
  CodeBuild& operator=(CodeBuild&&) = delete;

  // The memory the tables take.
  static constexpr std::size_t kBytes = kTablesBytes;

  static Shape shape() { return kClassic; }
  // Obtains the tables, all 0 but the solved pattern, level 0; false if the
  // memory cannot be had, and then nothing is held.
  bool Start();
  // Builds the next level and returns its size.
  std::int64_t BuildLevel(const OnChunk& on_chunk);
  int levels_built() const { return tables_.levels_built; }
  bool complete() const { return tables_.levels_built == kLevels; }
  // The complete list's codes read as every table is, once complete.
  std::unique_ptr<DistanceTable> Table() const;
  // Where the newest level holds the pattern P (1 first, of the classic
  // shape), writes its moves and returns their number; else returns -1.
  int NewestMoves(const Pattern& P, char* moves) const;

 private:
  CodeTables tables_{};
};

}  // namespace solver
