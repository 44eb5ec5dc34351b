#pragma once

#include <cstdint>

#include "levels/level.h"

namespace solver {

// The level build in its plainest form, kept as the oracle of the fast one,
// over three full tables of move codes: PatternA (every pattern reached),
// PatternB (the newest level) and PatternC (the level under construction,
// all 0 between levels).
struct PlainTables {
  std::uint64_t* PatternA;
  std::uint64_t* PatternB;
  std::uint64_t* PatternC;
};

// Obtains the three tables and seeds the solved pattern; false if the memory
// cannot be had.
bool ObtainPlainTables(PlainTables& tables);
void ReleasePlainTables(PlainTables& tables);

// Scans PatternB for the frontier, unranks each frontier pattern afresh for
// every move, ranks the child and writes it into PatternC unless PatternA has
// it, then merges PatternC into PatternA and PatternB. Calls on_chunk once
// every 1000000 ranks scanned and returns the level's count, as Level does.
int PlainLevel(int n, PlainTables& tables, const OnChunk& on_chunk);

}  // namespace solver
