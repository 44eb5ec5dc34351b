#include "text/tokens.h"

#include <string_view>

#include "pattern/check.h"
#include "text/words.h"

namespace solver {

namespace {

bool IsSpace(int c) { return c == '\n' || IsBlank(c); }

}  // namespace

Read ReadNumber(std::streambuf& in, int& value, NumberItem& item) {
  // Peeks rather than takes, so the character that ends the item stays in the stream. After a bad
  // item at the end of a line, SkipLine then stops at that line's end and does not swallow the
  // next line.
  int c = in.sgetc();
  while (c != Traits::eof() && IsSpace(c)) c = in.snextc();
  if (c == Traits::eof()) return Read::End;
  item = NumberItem{};
  while (c != Traits::eof() && !IsSpace(c)) {
    item.Add(static_cast<char>(c));
    c = in.snextc();
  }
  return item.Kind(value) == Item::Number ? Read::Number : Read::NotNumber;
}

void SkipLine(std::streambuf& in) {
  int c = in.sbumpc();
  while (!EndsLine(c)) c = in.sbumpc();
}

namespace {

bool Stops(int c, bool stop_at_tab) { return EndsLine(c) || (stop_at_tab && c == '\t'); }

// Counts an item that is no number; only the first fault of a line is told.
void Unread(const NumberItem& item, Numbers& numbers) {
  if (numbers.fault.empty()) numbers.fault = item.Fault();
  numbers.count++;
}

// Reads the item that begins at c into numbers, c left after it. The item
// of every pattern line, up to 9 digits, is taken as it comes; any other
// goes through NumberItem, from its first character.
void ReadItem(std::streambuf& in, int& c, bool stop_at_tab, Numbers& numbers) {
  int value = 0;
  int digits = 0;
  for (; c >= '0' && c <= '9' && digits < 9; c = in.sbumpc(), digits++) value = (value * 10) + (c - '0');
  if (digits == 0 || !(Stops(c, stop_at_tab) || IsBlank(c) || c == ',')) {
    NumberItem item;
    // The digits read, as they were typed: value, with its leading zeros.
    char read[9];
    for (int i = digits - 1, left = value; i >= 0; i--, left /= 10) read[i] = static_cast<char>('0' + (left % 10));
    for (int i = 0; i < digits; i++) item.Add(read[i]);
    for (; !Stops(c, stop_at_tab) && !IsBlank(c) && c != ','; c = in.sbumpc()) item.Add(static_cast<char>(c));
    if (item.Kind(value) != Item::Number) {
      Unread(item, numbers);
      return;
    }
  }
  if (numbers.fault.empty() && numbers.count < kMostPieces) numbers.P[static_cast<std::size_t>(numbers.count)] = value;
  numbers.count++;
}

}  // namespace

void ReadNumbers(std::streambuf& in, int& c_at, Numbers& numbers, bool stop_at_tab) {
  numbers.count = 0;
  numbers.fault.clear();
  // The character in hand, kept apart from the caller's: a character read
  // through a reference would be stored and loaded again at every step.
  int c = c_at;
  auto skip = [&] {
    while (!Stops(c, stop_at_tab) && IsBlank(c)) c = in.sbumpc();
  };
  for (skip(); !Stops(c, stop_at_tab); skip()) {
    if (c == '#') {
      while (!EndsLine(c)) c = in.sbumpc();
      break;
    }
    if (c == ',') {
      // No number before this comma: at the line's start, or after another.
      Unread(NumberItem{}, numbers);
      c = in.sbumpc();
      continue;
    }
    ReadItem(in, c, stop_at_tab, numbers);
    skip();
    if (c == ',') {
      c = in.sbumpc();
      skip();
      // No number after it: the line's end, or a comment.
      if (Stops(c, stop_at_tab) || c == '#') Unread(NumberItem{}, numbers);
    }
  }
  c_at = c;
}

namespace {

// Whether the numbers of a line are as many as the pieces.
Outcome CountNumbers(const Numbers& numbers, int pieces) {
  // A bad item is told before a wrong count.
  if (!numbers.fault.empty()) return Failure{numbers.fault};
  if (numbers.count != static_cast<std::uint64_t>(pieces)) return Failure{ExpectedNumbers(pieces, numbers.count)};
  return Done{};
}

}  // namespace

bool ReadPatternLine(std::streambuf& in, int& c, PatternLine& line, bool stop_at_tab, Shape shape) {
  c = in.sbumpc();
  // False means that the stream ended before the line began; a skipped or bad line still returns
  // true.
  if (c == Traits::eof()) return false;
  ReadNumbers(in, c, line.numbers, stop_at_tab);
  if (line.numbers.count == 0 && line.numbers.fault.empty()) {
    line.kind = PatternLine::Skipped;
    return true;
  }
  const Outcome counted = CountNumbers(line.numbers, shape.pieces);
  if (counted) {
    // The numbers past the shape's pieces are 0 in a pattern of fewer.
    for (int i = shape.pieces; i < kMostPieces; i++) line.numbers.P[static_cast<std::size_t>(i)] = 0;
    line.fault = Describe(FindFault(shape, line.numbers.P.data()));
  } else {
    line.fault = counted.why();
  }
  line.kind = line.fault.empty() ? PatternLine::Good : PatternLine::Bad;
  return true;
}

Item ArgumentNumber(const char* arg, int& value, NumberItem& item) {
  item = NumberItem{};
  for (const char* c = arg; *c; c++) item.Add(*c);
  if (item.length == 0) return Item::NotNumber;
  return item.Kind(value);
}

namespace {

bool IsListBlank(char c) { return IsBlank(static_cast<unsigned char>(c)); }

// Calls take(item) for each item of a list: numbers split by one comma or
// by blanks, or both; blanks around the list are dropped. A comma with no
// number before or after it, and a list of no number at all, give an empty
// item.
template <typename Take>
void EachListItem(std::string_view text, Take take) {
  std::size_t at = 0;
  auto skip_blanks = [&] {
    while (at < text.size() && IsListBlank(text[at])) at++;
  };
  skip_blanks();
  if (at == text.size()) {
    take(std::string_view{});
    return;
  }
  for (;;) {
    std::size_t end = at;
    while (end < text.size() && text[end] != ',' && !IsListBlank(text[end])) end++;
    take(text.substr(at, end - at));
    at = end;
    skip_blanks();
    if (at == text.size()) return;
    if (text[at] == ',') {
      at++;
      skip_blanks();
      if (at == text.size()) {
        take(std::string_view{});
        return;
      }
    }
  }
}

// A list's item as a number, as ArgumentNumber reads a whole argument.
Item ItemNumber(std::string_view text, int& value, NumberItem& item) {
  item = NumberItem{};
  for (const char c : text) item.Add(c);
  if (item.length == 0) return Item::NotNumber;
  return item.Kind(value);
}

}  // namespace

OperandNumbers ReadOperandNumbers(const char* const* args, std::size_t count) {
  OperandNumbers numbers;
  for (std::size_t i = 0; i < count; i++) {
    EachListItem(args[i], [&](std::string_view text) {
      int value = 0;
      NumberItem item;
      const Item kind = ItemNumber(text, value, item);
      if (kind == Item::NotNumber && numbers.not_number.empty()) numbers.not_number = item.Fault();
      if (kind == Item::OutOfRange && numbers.out_of_range.empty()) numbers.out_of_range = item.Fault();
      if (numbers.count < static_cast<std::size_t>(kMostPieces))
        numbers.P[numbers.count] = kind == Item::Number ? value : 0;
      numbers.count++;
    });
  }
  return numbers;
}

Result<Pattern> PatternOfOperands(const OperandNumbers& numbers, Shape shape) {
  if (!numbers.out_of_range.empty()) return Failure{numbers.out_of_range};
  Pattern P = numbers.P;
  for (int i = shape.pieces; i < kMostPieces; i++) P[static_cast<std::size_t>(i)] = 0;
  const PatternFault fault = FindFault(shape, P.data());
  if (fault.fault != Fault::None) return Failure{Describe(fault)};
  return P;
}

bool ArgumentUnsigned(const char* arg, std::uint64_t& value) {
  // The one number syntax: an optional sign, then digits. Only 0 may be
  // negative here.
  const bool negative = *arg == '-';
  if (*arg == '+' || *arg == '-') arg++;
  if (*arg == '\0') return false;
  std::uint64_t n = 0;
  for (const char* c = arg; *c; c++) {
    if (*c < '0' || *c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(*c - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. With n at
    // 1844674407370955161, a digit 5 gives exactly the largest value and passes, while 6 lowers
    // the bound to 1844674407370955160 and fails.
    if (n > (~std::uint64_t{0} - digit) / 10) return false;
    n = n * 10 + digit;
  }
  if (negative && n != 0) return false;
  value = n;
  return true;
}

Result<Pattern> ReadPatternList(const std::string& text, int pieces) {
  // Only the first fault is told.
  Pattern P{};
  std::size_t count = 0;
  std::string fault;
  EachListItem(text, [&](std::string_view item) {
    if (fault.empty()) {
      int value = 0;
      NumberItem number;
      if (item.find('\0') != std::string_view::npos || ItemNumber(item, value, number) != Item::Number)
        fault = number.Fault();
      else if (count < static_cast<std::size_t>(pieces))
        P[count] = value;
    }
    count++;
  });
  if (fault.empty() && count != static_cast<std::size_t>(pieces)) fault = ExpectedNumbers(pieces, count);
  if (!fault.empty()) return Failure{fault};
  return P;
}

}  // namespace solver
