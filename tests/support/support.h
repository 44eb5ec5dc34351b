#pragma once

#include <array>

#include "classic/level.h"
#include "classic/tables.h"
#include "pattern/pattern.h"

namespace solver {

// What the tests, the benchmarks and the fuzzer share.

// The patterns first reached at each level, 0 to 15, as the plain build
// (tests/oracle) counts them; every pattern with 1 first is reached once, so
// they add up to 11!.
inline constexpr int kLeafs[kLevels + 1] = {1,      6,       30,      147,      708,      3408,    16177,  75384,
                                            334836, 1400827, 5019071, 12427541, 14323585, 6051014, 263992, 73};
static_assert([] {
  long long sum = 0;
  for (int leafs : kLeafs) sum += leafs;
  return sum == kRanks;
}());

// Tables obtained and seeded with the solved pattern, released with the
// object; throws std::bad_alloc if the memory cannot be had.
struct SeededTables {
  CodeTables tables{};
  SeededTables();
  ~SeededTables();
  SeededTables(const SeededTables&) = delete;
  SeededTables& operator=(const SeededTables&) = delete;
};

}  // namespace solver
