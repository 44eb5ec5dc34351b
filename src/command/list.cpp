#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "command/run.h"
#include "command/solve.h"
#include "text/levels_table.h"
#include "text/lines.h"
#include "text/tokens.h"

namespace solver {

namespace {

// The text of the pattern being listed, kept up to date from the first
// position that changed, which is mostly one of the last few.
struct ListedPattern {
  int pieces;
  char text[kLineChars] = {};
  int start[kMostPieces + 1] = {};  // where the number of each position begins

  explicit ListedPattern(Shape shape) : pieces(shape.pieces) {}

  // Writes the numbers of P's positions `from` on; the ones before keep
  // their text and places.
  void Rewrite(const Pattern& P, int from) {
    char* p = text + start[from];
    for (int i = from; i < pieces; i++) {
      if (i > from) *p++ = ' ';
      start[i] = static_cast<int>(p - text);
      const int v = P[static_cast<std::size_t>(i)];
      if (v >= 10) *p++ = static_cast<char>('0' + v / 10);
      *p++ = static_cast<char>('0' + v % 10);
    }
    start[pieces] = static_cast<int>(p - text);
  }
};

}  // namespace

int RunList(const Arguments& args, Console& console) {
  const Result<TableOptions> read = ReadTableOptions(args);
  if (!read) return Usage(console.err, args, read.why());
  const Shape shape = read->shape;
  const int level = read->level;
  // The classic shape lists from its move codes, every other from its
  // distances.
  Study study;
  if (shape == kClassic ? !StartComplete(study, console) : !StartAnswers(study, shape, args, console, Reads::Whole))
    return 1;
  if (const Outcome within = CheckLevel(args, level, study.levels()); !within)
    return Usage(console.err, args, within.why());
  std::ostream& out = console.out;
  static LineBlock block;  // 64 KB, off the stack; the whole classic list is 1.7 GB
  ListedPattern listed(shape);
  study.EachPattern(level, [&](const Pattern& P, int changed, const Answer& answer) {
    listed.Rewrite(P, changed);
    char* line = block.Room(out);
    const int chars = listed.start[shape.pieces];
    std::memcpy(line, listed.text, static_cast<std::size_t>(chars));
    block.used += chars + MovesText(answer.distance, answer.moves, line + chars);
    return out.good();
  });
  block.Flush(out);
  out.flush();
  return 0;
}

int RunLevels(const Arguments& args, Console& console) {
  const Result<TableOptions> read = ReadTableOptions(args);
  if (!read) return Usage(console.err, args, read.why());
  const Shape shape = read->shape;
  std::vector<std::int64_t> level_size;
  {
    // The level sizes are the file's header: no cell of it is read.
    Study study;
    if (!StartAnswers(study, shape, args, console, Reads::OnDemand)) return 1;
    for (int d = 0; d <= study.levels(); d++) level_size.push_back(study.level_size(d));
  }
  console.out << LevelsTable(shape, level_size) << std::flush;
  return 0;
}

}  // namespace solver
