#pragma once

#include <iosfwd>
#include <string>

enum class Read { Number, NotNumber, End };

// Reads the next whitespace-separated item. It is a Number when it is a
// decimal integer (optional sign, digits only) within the 32-bit range; then
// value holds it. Otherwise it is NotNumber and shown holds the item as typed,
// cut short after a few dozen characters. End means the input has ended.
Read ReadNumber(std::istream& in, int& value, std::string& shown);

// Discards the rest of the current input line, its line end included.
void SkipLine(std::istream& in);

// For an item that is not a number: says so on err, quoting it, and discards
// the rest of its line.
void Reject(const std::string& shown, std::istream& in, std::ostream& err);

// shown in double quotes, with every byte that a terminal could take for
// something other than text written as \xNN.
std::string Quoted(const std::string& shown);
