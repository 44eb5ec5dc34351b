#include <algorithm>
#include <istream>
#include <ostream>
#include <string>

#include "command/commands.h"
#include "command/lines.h"
#include "levels/solution.h"
#include "pattern/check.h"
#include "pattern/number.h"

namespace {

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// One line of standard input read as a pattern.
struct PatternLine {
  enum { Skipped, Pattern, Bad } kind;
  int P[kPositions];
  std::string fault;  // why a Bad line is no pattern
};

// Reads the next line, a character at a time, so that a line of any length
// costs no memory. Returns false at the end of the input.
bool ReadLine(std::streambuf& in, PatternLine& line) {
  using traits = std::streambuf::traits_type;
  int c = in.sbumpc();
  if (c == traits::eof()) return false;
  while (c != traits::eof() && c != '\n' && IsBlank(c)) c = in.sbumpc();
  if (c == '#') {
    while (c != traits::eof() && c != '\n') c = in.sbumpc();
    line.kind = PatternLine::Skipped;
    return true;
  }
  int numbers = 0;
  line.fault.clear();
  while (c != traits::eof() && c != '\n') {
    NumberItem item;
    for (; c != traits::eof() && c != '\n' && !IsBlank(c); c = in.sbumpc()) item.Add(static_cast<char>(c));
    int value = 0;
    if (line.fault.empty()) {
      if (item.Result(value) != Item::Number)
        line.fault = item.Fault();
      else if (numbers < kPositions)
        line.P[numbers] = value;
    }
    numbers++;
    while (c != traits::eof() && c != '\n' && IsBlank(c)) c = in.sbumpc();
  }
  if (line.fault.empty() && numbers != kPositions && numbers != 0)
    line.fault = "expected 12 numbers, got " + std::to_string(numbers);
  if (line.fault.empty() && numbers == kPositions) line.fault = Describe(FindFault(line.P));
  line.kind = numbers == 0 ? PatternLine::Skipped : line.fault.empty() ? PatternLine::Pattern : PatternLine::Bad;
  return true;
}

// Patterns waiting for their answers. Their codes are fetched together, so
// that the scattered reads of PatternA overlap.
struct Batch {
  static constexpr int kMost = 256;
  int count = 0;
  int P[kMost][kPositions];
  int rank[kMost];

  void Add(const Tables& tables, const int* pattern) {
    std::copy(pattern, pattern + kPositions, P[count]);
    rank[count] = Num(pattern);
    __builtin_prefetch(&tables.PatternA[rank[count]]);
    count++;
  }
};

// Writes the answer lines of the batch's patterns, in order, and empties it.
void Answer(const Tables& tables, bool all, Batch& batch, ShortestStrings& shortest, std::ostream& out) {
  char line[kLineChars];
  for (int i = 0; i < batch.count; i++) {
    const int pattern_chars = PatternText(batch.P[i], line);
    if (!all) {
      char moves[kLevels];
      const int distance = MoveDigits(tables.PatternA[batch.rank[i]], moves);
      out.write(line, pattern_chars + MovesText(distance, moves, line + pattern_chars));
      continue;
    }
    FindShortest(tables, batch.rank[i], shortest);
    for (int k = 0; k < shortest.count; k++)
      out.write(line, pattern_chars + MovesText(shortest.length, shortest.moves[k], line + pattern_chars));
  }
  batch.count = 0;
}

}  // namespace

int AnswerLines(const Tables& tables, bool all, std::istream& in, std::ostream& out, std::ostream& err,
                bool interactive) {
  ShortestStrings shortest;
  Batch batch;
  // At a terminal every answer goes out as soon as its line is read.
  const int most = interactive ? 1 : Batch::kMost;
  int status = 0;
  PatternLine line;
  for (long long number = 1; ReadLine(*in.rdbuf(), line); number++) {
    if (line.kind == PatternLine::Bad) {
      err << "solver: line " << number << ": " << line.fault << std::endl;
      status = 1;
    } else if (line.kind == PatternLine::Pattern) {
      batch.Add(tables, line.P);
      if (batch.count == most) Answer(tables, all, batch, shortest, out);
      if (interactive) out.flush();
    }
  }
  Answer(tables, all, batch, shortest, out);
  return status;
}

int Solve(const std::vector<int>& pattern, bool all, std::istream& in, std::ostream& out, std::ostream& err,
          bool interactive) {
  if (!pattern.empty()) {
    const PatternFault fault = FindFault(pattern.data());
    if (fault.fault != Fault::None) {
      err << "solver: " << Describe(fault) << std::endl;
      return 1;
    }
  }
  Tables tables{};
  int level_size[kLevels + 1];
  if (!BuildAll(tables, level_size, err)) return 1;
  int status = 0;
  if (pattern.empty()) {
    status = AnswerLines(tables, all, in, out, err, interactive);
  } else {
    ShortestStrings shortest;
    Batch batch;
    batch.Add(tables, pattern.data());
    Answer(tables, all, batch, shortest, out);
  }
  out.flush();
  ReleaseTables(tables);
  return status;
}
