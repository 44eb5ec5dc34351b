#pragma once

#include <cstddef>
#include <cstdint>

#include "levels/tables.h"
#include "pattern/pattern.h"

// The dialogue's build of the classic shape: beside the bitmaps of every
// level build, PatternA holds one move code per rank (classic/move_code.h),
// every pattern reached so far, 0 for the others; reached mirrors
// PatternA != 0.
//
// The newest level needs no table of its own: its code for rank r is
// PatternA[r] where r is in the frontier and 0 elsewhere (PatternB below).
// Nor does the level under construction: it is written straight into
// PatternA, so outside a level build it is all 0.

namespace solver {

struct CodeTables : Tables {
  std::uint64_t* PatternA = nullptr;
};

constexpr int kWords = kRanks / 64;  // words of a bitmap
static_assert(kRanks % 64 == 0, "every bit of every bitmap word is a rank");
constexpr std::size_t kTableBytes = sizeof(std::uint64_t) * kRanks;
constexpr std::size_t kBitmapBytes = sizeof(std::uint64_t) * kWords;
constexpr std::size_t kTablesBytes = kTableBytes + 3 * kBitmapBytes;  // 334303200

// The frontier's move code of rank r.
inline std::uint64_t PatternB(const CodeTables& tables, int r) {
  return Has(tables.frontier, r) ? tables.PatternA[r] : 0;
}

// Obtains PatternA and the bitmaps of the classic shape, all 0, with room
// beside them for the program to run. On failure returns false and holds
// nothing.
bool ObtainTables(CodeTables& tables);
void ReleaseTables(CodeTables& tables);

// Marks Start, the solved pattern, as reached with no moves: code 1.
void Seed(CodeTables& tables, const int* Start);

}  // namespace solver
