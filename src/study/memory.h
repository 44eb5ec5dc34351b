#pragma once

#include <cstdint>
#include <string>

#include "pattern/result.h"
#include "pattern/shape.h"

// Whether this machine has what a shape's build takes at its peak (as its
// plan says, levels/plan.h): a shape that cannot fit is refused before
// anything large is asked for, never started only to run out of memory.

namespace solver {

// The physical memory of this machine; 0 if it cannot be told.
std::uint64_t MachineBytes();

// What a build may take of a machine of that much memory: three quarters,
// the rest being the system's and the page cache's (a build that took
// nearly all of it would swap, or be killed). 0 for a machine that cannot
// tell its memory: no limit.
constexpr std::uint64_t BuildLimit(std::uint64_t machine) { return machine / 4 * 3; }

// "780 MB", "21.8 GB", "1.31 TB": three figures at most, in powers of 1000.
std::string MemoryText(std::uint64_t bytes);

// Done if the shape's build, as planned, fits in three quarters of `machine`
// bytes (0: in any), else why not, with the plan's figure: "16 pieces, moves of 6 need 163 GB of memory to
// build; this machine has 25.3 GB", or where it would fit the whole machine,
// "15 pieces, moves of 6 need 10.9 GB of memory to build; this machine has
// 12.0 GB, and a build may take 9.00 GB of it".
Outcome FitsMemory(Shape shape, std::uint64_t machine);

// Whether the shape's table builds in seconds: by a search over its
// patterns, or over an index of at most 2^31 ranks (thirteen by sixes' 479
// million in 1.6 s). Fourteen pieces by even windows, 3.1 and 6.2 billion
// ranks, take 33 to 142 s, where a search answers a pattern in 0.06 s once
// its databases are built (4 to 7 s; 52 s by twos).
bool BuildsInSeconds(Shape shape);

}  // namespace solver
