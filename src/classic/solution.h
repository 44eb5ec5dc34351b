#pragma once

#include <cstdint>

#include "classic/tables.h"

namespace solver {

// Reading a pattern's solution out of its move code, for both faces.

// The number of moves in a code: its distance from the solved pattern once
// the level that reached it is built. 0 for codes 0 and 1.
int Distance(std::uint64_t code);

// Writes the moves of a code as the digits '1' to '6', last move first: the
// order in which they take the pattern back to the solved one. Returns their
// number, at most kLevels; nothing is written for codes 0 and 1.
int MoveDigits(std::uint64_t code, char* digits);

// The distance of a code of the complete list.
inline int DistanceOf(const CodeTables& tables, int r) { return Distance(tables.PatternA[r]); }

}  // namespace solver
