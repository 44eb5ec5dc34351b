#pragma once

#include <cstddef>
#include <cstdint>

#include "pattern.h"

// One move code per rank in each table: PatternA holds every pattern reached
// so far, PatternB the newest level (the frontier) and PatternC the level
// under construction, which is all 0 whenever no level is being built.
struct Tables {
  std::uint64_t* PatternA;
  std::uint64_t* PatternB;
  std::uint64_t* PatternC;
};

constexpr std::size_t kTableBytes = sizeof(std::uint64_t) * kRanks;

// Obtains the three tables, all entries 0. On failure returns false and holds
// nothing.
bool ObtainTables(Tables& tables);
void ReleaseTables(Tables& tables);

// Marks Start, the solved pattern, as reached with no moves.
void Seed(Tables& tables, const int* Start);
