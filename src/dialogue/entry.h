#pragma once

#include <iosfwd>

#include "pattern/pattern.h"
#include "text/number.h"

namespace solver {

enum class Entry { Entered, Rejected, End };

// Prompts "A[i]=" for the twelve positions and reads them. On success End
// holds the pattern, a proper one with 1 at position 0. Input that is not a
// number abandons the entry and discards the rest of its line; twelve numbers
// that are no such pattern are rejected. Both say why on err and leave End
// as it was.
Entry EnterPattern(std::istream& in, std::ostream& out, std::ostream& err, Pattern& End);

// For an item that is not a number: says why on err, quoting it, and
// discards the rest of its line.
void Reject(const NumberItem& item, std::istream& in, std::ostream& err);

}  // namespace solver
