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
  int level = -1;
  if (args.Has("--level")) {
    NumberItem item;
    if (ArgumentNumber(args.Value("--level").c_str(), level, item) != Item::Number || level < 0 || level > kLevels)
      return BadValue(console.err, args, "--level");
  }
  int count = 1;
  if (args.Has("--count")) {
    NumberItem item;
    if (ArgumentNumber(args.Value("--count").c_str(), count, item) != Item::Number || count < 1)
      return BadValue(console.err, args, "--count");
  }
  std::uint64_t seed = 0;
  if (args.Has("--seed")) {
    if (!ArgumentUnsigned(args.Value("--seed").c_str(), seed)) return BadValue(console.err, args, "--seed");
  } else {
    std::random_device device;
    seed = (std::uint64_t{device()} << 32) | device();
  }
  Study study;
  if (!StartAnswers(study, args, console)) return 1;
  Draws draws(study, level, seed);
  if (!draws.ready()) {
    Complain(console.err, "cannot obtain the memory to index level " + std::to_string(level));
    return 1;
  }
  LineBlock block;
  Pattern P{};
  Answer answer{};
  for (int i = 0; i < count; i++) {
    draws.Next(P, answer);
    char* line = block.Room(console.out);
    const int chars = PatternText(P.data(), line);
    block.used += chars + MovesText(answer.distance, answer.moves, line + chars);
    if (console.interactive) block.Flush(console.out);
  }
  block.Flush(console.out);
  console.out.flush();
  return 0;
}

}  // namespace solver
