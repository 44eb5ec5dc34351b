#pragma once

#include <iosfwd>

#include "pattern/number.h"

enum class Read { Number, NotNumber, End };

// Reads the next whitespace-separated item. It is a Number when it is a
// decimal integer (optional sign, digits only) within the 32-bit range; then
// value holds it. Otherwise it is NotNumber and item tells what was typed.
// End means the input has ended.
Read ReadNumber(std::istream& in, int& value, NumberItem& item);

// Discards the rest of the current input line, its line end included.
void SkipLine(std::istream& in);

// For an item that is not a number: says why on err, quoting it, and
// discards the rest of its line.
void Reject(const NumberItem& item, std::istream& in, std::ostream& err);
