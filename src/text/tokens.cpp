#include "text/tokens.h"

#include "pattern/check.h"
#include "text/words.h"

namespace solver {

namespace {

bool IsSpace(int c) { return c == '\n' || IsBlank(c); }

}  // namespace

Read ReadNumber(std::streambuf& in, int& value, NumberItem& item) {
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

// Reads the item that begins at c into numbers, c left after it. The item
// of every pattern line, up to 9 digits, is taken as it comes; any other
// goes through NumberItem, from its first character.
void ReadItem(std::streambuf& in, int& c, bool stop_at_tab, Numbers& numbers) {
  int value = 0;
  int digits = 0;
  for (; c >= '0' && c <= '9' && digits < 9; c = in.sbumpc(), digits++) value = (value * 10) + (c - '0');
  if (digits == 0 || !(Stops(c, stop_at_tab) || IsBlank(c))) {
    NumberItem item;
    // The digits read, as they were typed: value, with its leading zeros.
    char read[9];
    for (int i = digits - 1, left = value; i >= 0; i--, left /= 10) read[i] = static_cast<char>('0' + (left % 10));
    for (int i = 0; i < digits; i++) item.Add(read[i]);
    for (; !Stops(c, stop_at_tab) && !IsBlank(c); c = in.sbumpc()) item.Add(static_cast<char>(c));
    // Only the first fault of a line is told.
    if (!numbers.fault.empty() || item.Kind(value) != Item::Number) {
      if (numbers.fault.empty()) numbers.fault = item.Fault();
      numbers.count++;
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
    ReadItem(in, c, stop_at_tab, numbers);
  }
  c_at = c;
}

namespace {

// Whether the numbers of a line are as many as the pieces.
Outcome CountNumbers(const Numbers& numbers, int pieces) {
  if (!numbers.fault.empty()) return Failure{numbers.fault};
  if (numbers.count != static_cast<std::uint64_t>(pieces)) return Failure{ExpectedNumbers(pieces, numbers.count)};
  return Done{};
}

}  // namespace

bool ReadPatternLine(std::streambuf& in, int& c, PatternLine& line, bool stop_at_tab, Shape shape) {
  c = in.sbumpc();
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

Result<OperandNumbers> ReadOperandNumbers(const char* const* args, std::size_t count) {
  OperandNumbers numbers;
  for (std::size_t i = 0; i < count; i++) {
    int value = 0;
    NumberItem item;
    const Item kind = ArgumentNumber(args[i], value, item);
    if (kind == Item::NotNumber) return Failure{item.Fault()};
    if (kind == Item::OutOfRange && numbers.out_of_range.empty()) numbers.out_of_range = item.Fault();
    if (i < static_cast<std::size_t>(kMostPieces)) numbers.P[i] = kind == Item::Number ? value : 0;
    numbers.count++;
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
    if (n > (~std::uint64_t{0} - digit) / 10) return false;
    n = n * 10 + digit;
  }
  if (negative && n != 0) return false;
  value = n;
  return true;
}

namespace {

// Puts a list's item at position count of P when it is a number; else why
// it is none.
Outcome TakeItem(const std::string& item, std::size_t count, int pieces, Pattern& P) {
  int value = 0;
  NumberItem number;
  if (item.find('\0') != std::string::npos || ArgumentNumber(item.c_str(), value, number) != Item::Number)
    return Failure{number.Fault()};
  if (count < static_cast<std::size_t>(pieces)) P[count] = value;
  return Done{};
}

}  // namespace

Result<Pattern> ReadPatternList(const std::string& text, int pieces) {
  // Numbers split by one comma or by blanks, or both; blanks around the
  // list are dropped. A comma with no number before or after it is an
  // empty item. Only the first fault is told.
  Pattern P{};
  std::size_t count = 0;
  Outcome listed = Done{};
  std::size_t at = 0;
  auto skip_blanks = [&] {
    while (at < text.size() && IsBlank(text[at])) at++;
  };
  skip_blanks();
  while (at < text.size() || count == 0) {
    std::size_t end = at;
    while (end < text.size() && text[end] != ',' && !IsBlank(text[end])) end++;
    if (listed) listed = TakeItem(text.substr(at, end - at), count, pieces, P);
    count++;
    at = end;
    skip_blanks();
    if (at < text.size() && text[at] == ',') {
      at++;
      skip_blanks();
      if (at == text.size()) {
        if (listed) listed = Failure{"expected a number, got \"\""};
        count++;
      }
    }
  }
  if (listed && count != static_cast<std::size_t>(pieces)) listed = Failure{ExpectedNumbers(pieces, count)};
  if (!listed) return listed.failure();
  return P;
}

}  // namespace solver
