#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/cell_format.h"
#include "pattern/pattern.h"

namespace solver {

// PatternA holds one move code per rank: every pattern reached so far, 0 for
// the others. Beside it, one bit per rank: reached mirrors PatternA != 0,
// frontier marks the newest level and next collects the level being built
// (between levels it holds nothing of use).
//
// The newest level needs no table of its own: its code for rank r is
// PatternA[r] where r is in the frontier and 0 elsewhere (PatternB below).
// Nor does the level under construction: it is written straight into
// PatternA, so outside a level build it is all 0.
//
// Tables of another shape than the classic one hold the bitmaps alone, of
// words words for its ranks (the bits past its last rank count as reached).
struct Tables {
  std::uint64_t* PatternA = nullptr;
  std::uint64_t* reached = nullptr;
  std::uint64_t* frontier = nullptr;
  std::uint64_t* next = nullptr;
  std::int64_t reached_count = 0;   // the ranks in reached
  std::int64_t frontier_count = 0;  // the ranks in frontier
  int levels_built = 0;             // the newest level, 0 after the seed
  Shape shape{};                    // set by ObtainTables (the classic shape) or ObtainBitmaps
  std::int64_t ranks = 0;
  int words = 0;
};

constexpr int kWords = kRanks / 64;  // words of a bitmap
static_assert(kRanks % 64 == 0, "every bit of every bitmap word is a rank");
constexpr std::size_t kTableBytes = sizeof(std::uint64_t) * kRanks;
constexpr std::size_t kBitmapBytes = sizeof(std::uint64_t) * kWords;
constexpr std::size_t kTablesBytes = kTableBytes + 3 * kBitmapBytes;  // 334303200

// Bit r of a bitmap: int for the classic ranks, 64 bits for any shape's.
template <class RankType>
inline bool Has(const std::uint64_t* bits, RankType r) {
  return (bits[r >> 6] >> (r & 63)) & 1;
}
inline void Add(std::uint64_t* bits, std::int64_t r) { bits[r >> 6] |= std::uint64_t{1} << (r & 63); }

// The frontier's move code of rank r.
inline std::uint64_t PatternB(const Tables& tables, int r) { return Has(tables.frontier, r) ? tables.PatternA[r] : 0; }

// A block of words, all 0, its pages untouched until used and huge where
// the system has them; nullptr if it cannot be had. Released with free.
std::uint64_t* Zeroed(std::size_t words);

// Obtains PatternA and the bitmaps, all 0, with room beside them for the
// program to run. On failure returns false and holds nothing.
bool ObtainTables(Tables& tables);
void ReleaseTables(Tables& tables);

// The bitmaps alone, PatternA left null: a level build that finds only which
// patterns each level reaches (see Level), for any shape.
bool ObtainBitmaps(Tables& tables, Shape shape);

// Marks Start, the solved pattern, as reached with no moves.
void Seed(Tables& tables, const int* Start);

}  // namespace solver
