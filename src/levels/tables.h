#pragma once

#include <cstddef>
#include <cstdint>

#include "pattern.h"

// One move code per rank in each table: PatternA holds every pattern reached
// so far, PatternB the newest level (the frontier) and PatternC the level
// under construction, which is all 0 whenever no level is being built.
//
// Beside them, one bit per rank: reached mirrors PatternA != 0 and frontier
// mirrors PatternB != 0, so a level finds its work in 5 MB instead of 319 MB;
// next collects the level being built.
struct Tables {
  std::uint64_t* PatternA;
  std::uint64_t* PatternB;
  std::uint64_t* PatternC;
  std::uint64_t* reached;
  std::uint64_t* frontier;
  std::uint64_t* next;
};

constexpr std::size_t kTableBytes = sizeof(std::uint64_t) * kRanks;
constexpr int kWords = kRanks / 64;  // words of a bitmap
static_assert(kRanks % 64 == 0, "every bit of every bitmap word is a rank");

inline bool Has(const std::uint64_t* bits, int r) { return (bits[r >> 6] >> (r & 63)) & 1; }
inline void Add(std::uint64_t* bits, int r) { bits[r >> 6] |= std::uint64_t{1} << (r & 63); }

// Obtains the tables and bitmaps, all 0. On failure returns false and holds
// nothing.
bool ObtainTables(Tables& tables);
void ReleaseTables(Tables& tables);

// Marks Start, the solved pattern, as reached with no moves.
void Seed(Tables& tables, const int* Start);
