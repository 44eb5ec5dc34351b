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
  if (const int status = TableOptionsClash(args, console)) return status;
  Shape shape = kClassic;
  if (const int status = ReadShape(args, console, shape)) return status;
  int level = -1;
  if (const int status = ReadLevel(args, console, shape, level)) return status;
  std::uint64_t count = 1;
  if (const int status = NumberValue(args, console, "--count", count)) return status;
  std::uint64_t seed = 0;
  if (args.Has("--seed")) {
    if (const int status = NumberValue(args, console, "--seed", seed)) return status;
  } else {
    std::random_device device;
    seed = (std::uint64_t{device()} << 32) | device();
  }
  Study study;
  if (!StartAnswers(study, shape, args, console)) return 1;
  if (const int status = CheckLevel(args, console, level, study.levels())) return status;
  Draws draws(study, level, seed);
  if (!draws.ready()) {
    Complain(console.err, "cannot obtain the memory to index level " + std::to_string(level));
    return 1;
  }
  LineBlock block;
  Pattern P{};
  Answer answer{};
  for (std::uint64_t i = 0; i < count; i++) {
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
