#pragma once

#include <cstdint>
#include <streambuf>
#include <string>

#include "pattern/pattern.h"
#include "pattern/result.h"
#include "text/number.h"

// The one tokenizer of the program's input: the dialogue's numbers, the lines
// of solve and apply, and the numbers of arguments. Items are split by blanks;
// the dialogue reads across line ends, the commands a line at a time. Input is
// read a character at a time, so that an item or a line of any length costs no
// more memory than a short one.

namespace solver {

using Traits = std::streambuf::traits_type;

inline bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
inline bool EndsLine(int c) { return c == Traits::eof() || c == '\n'; }

enum class Read { Number, NotNumber, End };

// Reads the next item, line ends counting as blanks. It is a Number when it is
// a decimal integer (optional sign, digits only) within the 32-bit range; then
// value holds it. Otherwise it is NotNumber and item tells what was typed. End
// means the input has ended.
Read ReadNumber(std::streambuf& in, int& value, NumberItem& item);

// Discards the rest of the current input line, its line end included.
void SkipLine(std::streambuf& in);

// The numbers of one line, read from the character c on: up to the line end,
// an item that starts with '#' (a comment to the line end), or, with
// stop_at_tab, a tab. c is left at the character that stopped the reading.
// Numbers are split by blanks, or by one comma (blanks around it or not), as
// ReadPatternList splits them; a comma with no number on one side of it is
// an empty item, no number.
struct Numbers {
  Pattern P{};  // the first kMostPieces
  // How many items there were, the bad one among them; no line is long
  // enough to wrap it.
  std::uint64_t count = 0;
  std::string fault;  // why the first item that is no number is not
};
void ReadNumbers(std::streambuf& in, int& c, Numbers& numbers, bool stop_at_tab);

// One line of input read as a pattern: Skipped when blank or a comment; Bad
// with the reason when not the shape's numbers forming a reachable pattern. The
// line's fields after the first tab, if any, are read by the caller from c on.
struct PatternLine {
  enum { Skipped, Good, Bad } kind = Skipped;
  Numbers numbers;
  std::string fault;
};

// Reads the next line up to its end (or its first tab, with stop_at_tab, c
// then at the tab). Returns false at the end of the input.
bool ReadPatternLine(std::streambuf& in, int& c, PatternLine& line, bool stop_at_tab, Shape shape);

// A whole argument as a number: Item::Number with value set, or why not.
Item ArgumentNumber(const char* arg, int& value, NumberItem& item);

// Arguments read as a pattern's numbers, each argument one number or a
// list of them as ReadPatternList splits it (1,2,3): how many there are,
// the first kMostPieces of them (0 for one that is not a number or beyond
// 32 bits), why the first that is no number is not (a usage error), and why
// the first one beyond 32 bits is no pattern's, as much as 13 ("" if none).
struct OperandNumbers {
  Pattern P{};
  std::size_t count = 0;
  std::string not_number;
  std::string out_of_range;
};
OperandNumbers ReadOperandNumbers(const char* const* args, std::size_t count);

// The pattern of the shape that as many numbers as its pieces make, or why
// they make none: a number beyond 32 bits, or the pattern's fault.
Result<Pattern> PatternOfOperands(const OperandNumbers& numbers, Shape shape);

// A whole argument as a number from 0 to 2^64 - 1, in the one syntax of
// every number: an optional sign, then digits.
bool ArgumentUnsigned(const char* arg, std::uint64_t& value);

// The shape's numbers (pieces of them), each split from the next by one comma or by blanks (or a
// comma with blanks around it), as solve --to and the API take a pattern; an
// empty item, as in "1,,2" or a comma at either end, is refused. The
// pattern's other positions are 0.
Result<Pattern> ReadPatternList(const std::string& text, int pieces = kPositions);

}  // namespace solver
