#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "command/run.h"
#include "command/solve.h"
#include "text/levels_table.h"
#include "text/lines.h"
#include "text/tokens.h"
#include "threads/threads.h"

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

// The lines of one part of the ranks, into its own text: written in place,
// with room for the longest line kept ahead, the text doubled as it fills
// and kept for the next part. Returns the bytes written.
std::size_t ListPart(const Study& study, int level, int part, int parts, std::vector<char>& text) {
  const int pieces = study.shape().pieces;
  ListedPattern listed(study.shape());
  constexpr auto kLine = static_cast<std::size_t>(kLineChars);
  if (text.size() < 2 * kLine) text.resize(2 * kLine);
  std::size_t used = 0;
  study.EachPatternOfPart(level, part, parts, [&](const Pattern& P, int changed, const Answer& answer) {
    if (text.size() - used < kLine) text.resize(2 * text.size());
    listed.Rewrite(P, changed);
    char* at = text.data() + used;
    const int chars = listed.start[pieces];
    std::memcpy(at, listed.text, static_cast<std::size_t>(chars));
    used += static_cast<std::size_t>(chars + MovesText(answer.distance, answer.moves, at + chars));
    return true;
  });
  return used;
}

// Into a file or a pipe, the ranks in parts of about 2^16, listed a round
// of them at a time on every core, each part into its own text, and the
// texts written in rank order: the lines one pass writes, byte for byte,
// with a round's texts held (about 60 MB of the classic list's 1.7 GB).
void ListInParts(const Study& study, int level, std::ostream& out) {
  constexpr std::int64_t kPartRanks = std::int64_t{1} << 16;
  const int parts = study.ListingParts(kPartRanks);
  int threads = ThreadsFor(parts, 1);
  std::vector<std::vector<char>> text(static_cast<std::size_t>(threads));
  std::vector<std::size_t> used(static_cast<std::size_t>(threads));
  for (int first = 0; first < parts && out.good();) {
    const int round = std::min(threads, parts - first);
    try {
      OnThreads(round, [&](int t) {
        const auto at = static_cast<std::size_t>(t);
        used[at] = ListPart(study, level, first + t, parts, text[at]);
      });
    } catch (const std::bad_alloc&) {
      // Nothing of the round is written yet: where the address space holds
      // the tables and every thread's stack but not every thread's text, the
      // round is made again by half as many.
      if (threads == 1) throw;
      threads /= 2;
      text.assign(static_cast<std::size_t>(threads), {});
      continue;
    }
    for (std::size_t t = 0; t < static_cast<std::size_t>(round); t++)
      out.write(text[t].data(), static_cast<std::streamsize>(used[t]));
    first += round;
  }
}

}  // namespace

int RunList(const Arguments& args, Console& console) {
  const Result<TableOptions> read = ReadTableOptions(args);
  if (!read) return Usage(console.err, args, read.why());
  const Shape shape = read->shape;
  const int level = read->level;
  // The classic shape lists from its move codes, every other from its
  // distances.
  Answerer answerer;
  const AnswerNeeds table{false, true};
  if (shape == kClassic ? !StartComplete(answerer, console)
                        : !StartAnswers(answerer, shape, args, console, Reads::Whole, table))
    return 1;
  const Study& study = answerer.table();
  if (const Outcome within = CheckLevel(args, level, study.levels()); !within)
    return Usage(console.err, args, within.why());
  std::ostream& out = console.out;
  if (console.interactive) {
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
  ListInParts(study, level, out);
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
    Answerer answerer;
    if (!StartAnswers(answerer, shape, args, console, Reads::OnDemand, {false, true})) return 1;
    const Study& study = answerer.table();
    for (int d = 0; d <= study.levels(); d++) level_size.push_back(study.level_size(d));
  }
  console.out << LevelsTable(shape, level_size) << std::flush;
  return 0;
}

}  // namespace solver
