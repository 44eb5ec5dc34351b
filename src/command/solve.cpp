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

using traits = std::streambuf::traits_type;

bool EndsLine(int c) { return c == traits::eof() || c == '\n'; }

// The first character after c and the blanks that follow it on its line.
int SkipBlanks(std::streambuf& in, int c) {
  while (!EndsLine(c) && IsBlank(c)) c = in.sbumpc();
  return c;
}

// One line of standard input read as a pattern.
struct PatternLine {
  enum { Skipped, Pattern, Bad } kind = Skipped;
  int P[kPositions] = {};
  std::string fault;  // why a Bad line is no pattern
};

// Reads the items of a line from c on; returns how many there were, with the
// first twelve numbers in line.P and the first fault in line.fault.
int ReadItems(std::streambuf& in, int c, PatternLine& line) {
  int items = 0;
  for (c = SkipBlanks(in, c); !EndsLine(c); c = SkipBlanks(in, c)) {
    NumberItem item;
    for (; !EndsLine(c) && !IsBlank(c); c = in.sbumpc()) item.Add(static_cast<char>(c));
    int value = 0;
    if (!line.fault.empty()) {
      // Only the first fault of a line is told.
    } else if (item.Result(value) != Item::Number) {
      line.fault = item.Fault();
    } else if (items < kPositions) {
      line.P[items] = value;
    }
    items++;
  }
  return items;
}

// Reads the next line, a character at a time, so that a line of any length
// costs no memory. Returns false at the end of the input.
bool ReadLine(std::streambuf& in, PatternLine& line) {
  int c = in.sbumpc();
  if (c == traits::eof()) return false;
  line.fault.clear();
  c = SkipBlanks(in, c);
  if (c == '#') {
    while (!EndsLine(c)) c = in.sbumpc();
    line.kind = PatternLine::Skipped;
    return true;
  }
  const int items = ReadItems(in, c, line);
  if (items == 0) {
    line.kind = PatternLine::Skipped;
    return true;
  }
  if (line.fault.empty() && items != kPositions) line.fault = "expected 12 numbers, got " + std::to_string(items);
  if (line.fault.empty()) line.fault = Describe(FindFault(line.P));
  line.kind = line.fault.empty() ? PatternLine::Pattern : PatternLine::Bad;
  return true;
}

// Patterns waiting for their answers. Their codes are fetched together, so
// that the scattered reads of PatternA overlap.
struct Batch {
  static constexpr int kMost = 256;
  int count = 0;
  int P[kMost][kPositions] = {};
  int rank[kMost] = {};

  void Add(const Tables& tables, const int* pattern) {
    std::copy(pattern, pattern + kPositions, P[count]);
    rank[count] = Num(pattern);
    __builtin_prefetch(&tables.PatternA[rank[count]]);
    count++;
  }
};

// Writes the answer lines of the batch's patterns, in order, and empties it.
void Answer(const Tables& tables, bool all, Batch& batch, ShortestStrings& shortest, LineBlock& block,
            std::ostream& out) {
  for (int i = 0; i < batch.count; i++) {
    if (!all) {
      char* line = block.Room(out);
      const int pattern_chars = PatternText(batch.P[i], line);
      char moves[kLevels];
      const int distance = MoveDigits(tables.PatternA[batch.rank[i]], moves);
      block.used += pattern_chars + MovesText(distance, moves, line + pattern_chars);
      continue;
    }
    FindShortest(tables, batch.rank[i], shortest);
    for (int k = 0; k < shortest.count; k++) {
      char* line = block.Room(out);
      const int pattern_chars = PatternText(batch.P[i], line);
      block.used += pattern_chars + MovesText(shortest.length, shortest.moves[k], line + pattern_chars);
    }
  }
  block.Flush(out);
  batch.count = 0;
}

}  // namespace

int AnswerLines(const Tables& tables, bool all, std::istream& in, std::ostream& out, std::ostream& err,
                bool interactive) {
  ShortestStrings shortest;  // NOLINT(cppcoreguidelines-pro-type-member-init): 19 KB, filled per pattern
  Batch batch;
  LineBlock block;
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
      if (batch.count == most) Answer(tables, all, batch, shortest, block, out);
      if (interactive) out.flush();
    }
  }
  Answer(tables, all, batch, shortest, block, out);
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
    ShortestStrings shortest;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled by FindShortest
    Batch batch;
    LineBlock block;
    batch.Add(tables, pattern.data());
    Answer(tables, all, batch, shortest, block, out);
  }
  out.flush();
  ReleaseTables(tables);
  return status;
}
