#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "command/answer_texts.h"
#include "command/progress.h"
#include "command/run.h"
#include "command/solve.h"
#include "command/stop.h"
#include "console/console.h"
#include "study/random.h"
#include "text/lines.h"
#include "text/tokens.h"

// `solver random`: patterns drawn at random, each with its answer.

namespace solver {

namespace {

// One line: the pattern, and its answer unless there is none.
void WriteDrawn(const Pattern& P, int pieces, const Answer* answer, LineBlock& block, std::ostream& out) {
  char* line = block.Room(out);
  int chars = PatternText(P.data(), line, pieces);
  if (answer) {
    chars += MovesText(answer->distance, answer->moves, line + chars);
  } else {
    line[chars++] = '\n';
  }
  block.used += chars;
}

// For a shape answered by search: patterns drawn from the group the moves
// generate, uniformly, each answered by search as it is drawn, unless
// --no-answers.
// Without an answerer (--no-answers), nothing is opened: the group alone.
int RandomBySearch(Shape shape, const Answerer* answerer, std::uint64_t count, std::uint64_t seed, Console& console) {
  const StopOnSignals stop;
  ProgressLine progress(console.err, console.progress);
  GroupDraws draws(shape, seed);
  LineBlock block;
  Pattern P{};
  for (std::uint64_t i = 0; i < count && console.out; i++) {
    draws.Next(P);
    if (!answerer) {
      WriteDrawn(P, shape.pieces, nullptr, block, console.out);
      if (console.interactive) block.Flush(console.out);
      continue;
    }
    bool stopped = false;
    const Answer answer = answerer->Solve(P, Target(shape), &StopOnSignals::flag(), stopped, progress.SearchCallback());
    progress.Done();
    if (stopped) {
      block.Flush(console.out);
      return Stopped(console);
    }
    WriteDrawn(P, shape.pieces, &answer, block, console.out);
    block.Flush(console.out);
  }
  block.Flush(console.out);
  console.out.flush();
  return 0;
}

// Many draws into a file or a pipe, a block at a time: drawn and answered
// on every core (Draws::NextMany), their lines written on every core, each
// thread a run of them into its own text, and the texts out in order. The
// lines are those one draw at a time writes, byte for byte.
int WriteMany(Draws& draws, Shape shape, std::uint64_t count, bool answers, Console& console) {
  constexpr int kBlock = 1 << 15;
  const int size = static_cast<int>(std::min<std::uint64_t>(count, kBlock));
  std::vector<Pattern> P(static_cast<std::size_t>(size));
  std::vector<Answer> answered(static_cast<std::size_t>(answers ? size : 0));
  AnswerTexts texts;
  for (std::uint64_t done = 0; done < count && console.out; done += static_cast<std::uint64_t>(size)) {
    const int n = static_cast<int>(std::min<std::uint64_t>(count - done, static_cast<std::uint64_t>(size)));
    if (!answers) {
      draws.NextMany(n, P.data(), nullptr);
      LineBlock block;
      for (std::size_t i = 0; i < static_cast<std::size_t>(n); i++)
        WriteDrawn(P[i], shape.pieces, nullptr, block, console.out);
      block.Flush(console.out);
      continue;
    }
    draws.NextMany(n, P.data(), answered.data());
    WriteAnswerTexts(P.data(), answered.data(), n, shape.pieces, texts, console.out);
  }
  console.out.flush();
  return 0;
}

}  // namespace

int RunRandom(const Arguments& args, Console& console) {
  const Result<TableOptions> read = ReadTableOptions(args);
  if (!read) return Usage(console.err, args, read.why());
  const Shape shape = read->shape;
  const int level = read->level;
  const Result<std::uint64_t> count = NumberValue(args, "--count", 1);
  if (!count) return Usage(console.err, args, count.why());
  std::uint64_t fresh = 0;  // the seed unless --seed gives one
  if (!args.Has("--seed")) fresh = FreshSeed();
  const Result<std::uint64_t> seed = NumberValue(args, "--seed", fresh);
  if (!seed) return Usage(console.err, args, seed.why());
  const bool answers = !args.Has("--no-answers");
  // A few patterns read only the chunks of the table file that their walks
  // need, and a draw from a level the counts of that level's ranks block by
  // block and the block it falls in; many read it whole, and draw from a
  // level through an index of its ranks.
  constexpr std::uint64_t kFew = 16;
  const bool few = *count <= kFew;
  const AnswerNeeds needs{false, level >= 0};
  // Patterns alone of a searched shape need no databases.
  if (!answers && WayOf(shape, ChoiceOf(args), needs) == AnsweredBy::kSearch)
    return RandomBySearch(shape, nullptr, *count, *seed, console);
  Answerer answerer;
  if (!StartAnswers(answerer, shape, args, console, few ? Reads::OnDemand : Reads::Whole, needs)) return 1;
  if (answerer.searches()) return RandomBySearch(shape, &answerer, *count, *seed, console);
  const Study& study = answerer.table();
  if (const Outcome within = CheckLevel(args, level, study.levels()); !within)
    return Usage(console.err, args, within.why());
  Draws draws(study, level, *seed, !few, *count);
  if (!few && !console.interactive) return WriteMany(draws, shape, *count, answers, console);
  LineBlock block;
  Pattern P{};
  Answer answer{};
  for (std::uint64_t i = 0; i < *count && console.out; i++) {
    draws.Next(P, answer);
    WriteDrawn(P, shape.pieces, answers ? &answer : nullptr, block, console.out);
    if (console.interactive) block.Flush(console.out);
  }
  block.Flush(console.out);
  console.out.flush();
  return 0;
}

}  // namespace solver
