#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pattern/target.h"
#include "study/random.h"
#include "study/searched.h"
#include "text/lines.h"

// The fast answer against the shortest on uniformly random reachable
// patterns of a shape, the databases read from the cache (built there
// first where missing): fast_bench PIECES WINDOW COUNT [SEED] [exact].
// Prints a line a pattern: the pattern, the fast answer's length, its
// bound and seconds, and with `exact` the shortest length and the exact
// search's seconds.

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: fast_bench PIECES WINDOW COUNT [SEED] [exact]\n");
    return 2;
  }
  const solver::Shape shape{std::atoi(argv[1]), std::atoi(argv[2])};
  const int count = std::atoi(argv[3]);
  const std::uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
  const bool exact = argc > 5 && std::strcmp(argv[5], "exact") == 0;
  if (!solver::IsShape(shape) || count < 1) return 2;
  solver::SearchedStudy searched;
  solver::TableReport report;
  if (!searched.Start(shape, solver::TableChoice{}, report)) return 1;
  solver::GroupDraws draws(shape, seed);
  const solver::Target target(shape);
  for (int k = 0; k < count; k++) {
    solver::Pattern P{};
    draws.Next(P);
    bool stopped = false;
    auto start = std::chrono::steady_clock::now();
    const solver::FastAnswer fast = searched.SolveFast(P, target, nullptr, stopped);
    const double fast_s = Seconds(start);
    std::printf("%s\t%d\t%d\t%.3f", solver::PatternString(P, shape.pieces).c_str(), fast.answer.distance, fast.bound,
                fast_s);
    if (exact) {
      start = std::chrono::steady_clock::now();
      const solver::Answer shortest = searched.Solve(P, target, nullptr, stopped);
      std::printf("\t%d\t%.3f", shortest.distance, Seconds(start));
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}
