#pragma once

#include <cstdint>
#include <iosfwd>

#include "levels/tables.h"

enum class Entry { Pattern, Rejected, End };

// Prompts "A[i]=" for the twelve positions and reads them. On success End
// holds the pattern, a proper one with 1 at position 0. Input that is not a
// number abandons the entry and discards the rest of its line; twelve numbers
// that are no such pattern are rejected. Both say why on err and leave End
// as it was.
Entry EnterPattern(std::istream& in, std::ostream& out, std::ostream& err, int* End);

// Writes the moves of move code G, last move first: the order in which they
// take the pattern back to the solved one.
void Way(std::uint64_t G, std::ostream& out);

// Answers from the complete list in PatternA.
void Lookup(const Tables& tables, const int* End, std::ostream& out);

// The pending-search test after level `level`: reports End and returns true
// if the level just built first reached it.
bool ReportIfNew(const Tables& tables, const int* End, int level, std::ostream& out);
