#include <ostream>
#include <random>
#include <string>

#include "command/run.h"
#include "command/solve.h"
#include "console/console.h"
#include "study/random.h"
#include "text/lines.h"
#include "text/tokens.h"

// `solver random`: patterns drawn at random, each with its answer.

namespace solver {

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
  Study study;
  // A few patterns read only the chunks of the table file that their walks
  // need, and a draw from a level the counts of that level's ranks block by
  // block and the block it falls in; many read it whole, and draw from a
  // level through an index of its ranks.
  constexpr std::uint64_t kFew = 16;
  const bool few = *count <= kFew;
  if (!StartAnswers(study, shape, args, console, few ? Reads::OnDemand : Reads::Whole)) return 1;
  if (const Outcome within = CheckLevel(args, level, study.levels()); !within)
    return Usage(console.err, args, within.why());
  Draws draws(study, level, *seed, !few, *count);
  LineBlock block;
  Pattern P{};
  Answer answer{};
  for (std::uint64_t i = 0; i < *count && console.out; i++) {
    draws.Next(P, answer);
    char* line = block.Room(console.out);
    const int chars = PatternText(P.data(), line, shape.pieces);
    block.used += chars + MovesText(answer.distance, answer.moves, line + chars);
    if (console.interactive) block.Flush(console.out);
  }
  block.Flush(console.out);
  console.out.flush();
  return 0;
}

}  // namespace solver
