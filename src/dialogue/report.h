#pragma once

#include <cstdint>
#include <iosfwd>

#include "levels/tables.h"

// Writes the moves of move code G, last move first: the order in which they
// take the pattern back to the solved one.
void Way(std::uint64_t G, std::ostream& out);

// Answers End, a pattern with 1 at position 0, from the complete list in
// PatternA.
void Lookup(const Tables& tables, const int* End, std::ostream& out);

// The pending-search test after level `level`: reports End and returns true
// if the level just built first reached it.
bool ReportIfNew(const Tables& tables, const int* End, int level, std::ostream& out);
