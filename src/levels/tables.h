#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/cell_format.h"
#include "pattern/pattern.h"

namespace solver {

// One bit per rank of a shape's index: reached marks every pattern reached
// so far, frontier the newest level, and next collects the level being
// built (between levels it holds nothing of use). Of words words for the
// shape's ranks; the bits past its last rank count as reached.
struct Tables {
  std::uint64_t* reached = nullptr;
  std::uint64_t* frontier = nullptr;
  std::uint64_t* next = nullptr;
  std::int64_t reached_count = 0;   // the ranks in reached
  std::int64_t frontier_count = 0;  // the ranks in frontier
  int levels_built = 0;             // the newest level, 0 after the seed
  Shape shape{};                    // set by ObtainBitmaps
  std::int64_t ranks = 0;
  int words = 0;
};

// Bit r of a bitmap, of ranks of 32 or 64 bits.
template <class RankType>
inline bool Has(const std::uint64_t* bits, RankType r) {
  return (bits[r >> 6] >> (r & 63)) & 1;
}
inline void Add(std::uint64_t* bits, std::int64_t r) { bits[r >> 6] |= std::uint64_t{1} << (r & 63); }

// A block of words, all 0, its pages untouched until used and huge where
// the system has them; nullptr if it cannot be had. Released with free.
std::uint64_t* Zeroed(std::size_t words);

// Obtains the bitmaps of the shape's ranks, all 0, with room beside them
// for the program to run: a level build that finds which patterns each
// level reaches (see Level). On failure returns false and holds nothing.
bool ObtainBitmaps(Tables& tables, Shape shape);
void ReleaseTables(Tables& tables);

// Whether the room the program needs to run is still free beside what it
// holds: a table taken beside the bitmaps asks again.
bool HeadroomLeft();

// Marks Start, the solved pattern, as reached with no moves.
void Seed(Tables& tables, const int* Start);

}  // namespace solver
