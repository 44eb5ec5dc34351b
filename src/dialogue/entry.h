#pragma once

#include <iosfwd>

enum class Entry { Pattern, Rejected, End };

// Prompts "A[i]=" for the twelve positions and reads them. On success End
// holds the pattern, a proper one with 1 at position 0. Input that is not a
// number abandons the entry and discards the rest of its line; twelve numbers
// that are no such pattern are rejected. Both say why on err and leave End
// as it was.
Entry EnterPattern(std::istream& in, std::ostream& out, std::ostream& err, int* End);
