#pragma once

#include <iosfwd>

#include "study/study.h"

namespace solver {

// Writes the moves of an answer, in the order that takes the pattern back to
// the solved one.
void Way(const Answer& G, std::ostream& out);

// Ends the line of a level's dots and reports the level's leafs.
void WriteLevelDone(std::ostream& out, int n, int count);

// Answers End, a pattern with 1 at position 0, from the complete list.
void Lookup(const Study& study, const Pattern& End, std::ostream& out);

// The pending-search test after level n: reports End and returns true if the
// level just built first reached it.
bool ReportIfNew(const Study& study, const Pattern& End, int n, std::ostream& out);

}  // namespace solver
