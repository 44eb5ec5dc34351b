#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "classic/child.h"
#include "command/apply.h"
#include "command/solve.h"
#include "levels/level.h"
#include "pattern/steps.h"
#include "plain_level.h"
#include "study/random.h"
#include "support.h"

namespace solver {
namespace {

// Ranks spread over the whole table, the same on every run.
int SpreadRank(int i) { return static_cast<int>((static_cast<long long>(i) * 2654435761LL) % kRanks); }

void BM_Num(benchmark::State& state) {
  static int patterns[1024][kPositions];
  for (int i = 0; i < 1024; i++) Pat(SpreadRank(i), patterns[i]);
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Num(patterns[i++ & 1023]));
}
BENCHMARK(BM_Num);

void BM_Pat(benchmark::State& state) {
  int P[kPositions];
  int i = 0;
  for (auto _ : state) {
    Pat(SpreadRank(i++ & 1023), P);
    benchmark::DoNotOptimize(P);
  }
}
BENCHMARK(BM_Pat);

void BM_move(benchmark::State& state) {
  int P[kPositions] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  int m = 0;
  for (auto _ : state) {
    move(P, m % kMoves + 1);
    m++;
    benchmark::DoNotOptimize(P);
  }
}
BENCHMARK(BM_move);

// All six children of a rank, the step that replaces unrank, move and rank.
void BM_Children(benchmark::State& state) {
  const ChildSteps& steps = Steps();
  int child[kMoves];
  int i = 0;
  for (auto _ : state) {
    Children(steps, SpreadRank(i++ & 1023), child);
    benchmark::DoNotOptimize(child);
  }
}
BENCHMARK(BM_Children);

// A child by a move of a wide window, which has no deltas: fifteen by
// twelves' moves 1 and 2, fourteen by tens' move 1, seventeen by thirteens'
// move 1 (parity classes), on ranks spread over each index.
void BM_ChildWithoutDeltas(benchmark::State& state) {
  const Shape shape{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  const int m = static_cast<int>(state.range(2));
  // The steps of one shape at a time (fifteen by twelves' move 3 keeps 1.9
  // GB of deltas), made again only when the shape changes.
  static std::unique_ptr<const ShapeSteps> kept;
  if (!kept || kept->shape().pieces != shape.pieces || kept->shape().window != shape.window) {
    kept.reset();
    kept = std::make_unique<const ShapeSteps>(shape);
  }
  const ShapeSteps& steps = *kept;
  std::vector<std::int64_t> ranks(1024);
  for (std::size_t i = 0; i < ranks.size(); i++)
    ranks[i] = static_cast<std::int64_t>((i * 0x9e3779b97f4a7c15U) % static_cast<std::uint64_t>(RanksOf(shape)));
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(steps.Child(ranks[i++ & 1023], m));
}
BENCHMARK(BM_ChildWithoutDeltas)->Args({15, 12, 1})->Args({15, 12, 2})->Args({14, 10, 1})->Args({17, 13, 1});

struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char* /*text*/, std::streamsize n) override { return n; }
};

double fast_seconds = 0;
double plain_seconds = 0;

// Obtaining and seeding the tables and building all fifteen levels, as answer
// 2 at the first prompt does.
void BM_FullBuild(benchmark::State& state) {
  double best = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    {
      SeededTables seeded;
      for (int n = 1; n <= kLevels; n++) Level(n, seeded.tables);
      benchmark::DoNotOptimize(seeded.tables.PatternA[kRanks - 1]);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (best == 0 || seconds < best) best = seconds;
  }
  fast_seconds = best;
}
BENCHMARK(BM_FullBuild)->Name("BM_FullBuild/fast")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

double compact_seconds = 0;
double compact_pair_ratio = 0;

// The compact table built in memory, as `solver solve --no-cache` does, each
// run paired with a full build right after it: the median of the pairs'
// ratios, which a drifting machine disturbs least.
void BM_CompactBuild(benchmark::State& state) {
  std::vector<double> ratios;
  double best = 0;
  auto seconds_of = [](auto&& build) {
    const auto start = std::chrono::steady_clock::now();
    build();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    const double compact = seconds_of([] {
      Study study;
      TableReport report;
      if (study.StartCompactAt(kClassic, "", report)) benchmark::DoNotOptimize(study.level_size(kLevels));
    });
    state.PauseTiming();
    const double full = seconds_of([] {
      SeededTables seeded;
      for (int n = 1; n <= kLevels; n++) Level(n, seeded.tables);
      benchmark::DoNotOptimize(seeded.tables.PatternA[kRanks - 1]);
    });
    state.ResumeTiming();
    ratios.push_back(compact / full);
    if (best == 0 || compact < best) best = compact;
  }
  std::sort(ratios.begin(), ratios.end());
  compact_seconds = best;
  compact_pair_ratio = ratios[ratios.size() / 2];
  state.counters["ratio_to_full"] = compact_pair_ratio;
}
BENCHMARK(BM_CompactBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

// Another shape's distances built in memory, each run paired with the
// classic shape's right after it: the median of the pairs' ratios.
void BM_ShapeBuild(benchmark::State& state) {
  const Shape shape{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  std::vector<double> ratios;
  auto seconds_of = [](Shape built) {
    const auto start = std::chrono::steady_clock::now();
    Study study;
    TableReport report;
    if (study.StartCompactAt(built, "", report)) benchmark::DoNotOptimize(study.levels());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    const double seconds = seconds_of(shape);
    state.PauseTiming();
    ratios.push_back(seconds / seconds_of(kClassic));
    state.ResumeTiming();
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio_to_classic"] = ratios[ratios.size() / 2];
}
BENCHMARK(BM_ShapeBuild)
    ->ArgNames({"pieces", "window"})
    ->Args({12, 2})
    ->Args({12, 8})
    ->Args({13, 6})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_PlainFullBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    PlainTables tables{};
    if (!ObtainPlainTables(tables)) {
      state.SkipWithError("cannot obtain the tables");
      return;
    }
    for (int n = 1; n <= kLevels; n++) PlainLevel(n, tables, {});
    benchmark::DoNotOptimize(tables.PatternA[kRanks - 1]);
    ReleasePlainTables(tables);
    plain_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
}
BENCHMARK(BM_PlainFullBuild)->Name("BM_FullBuild/plain")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The bitmaps alone, seeded, as the compact build holds them.
struct SeededBitmaps {
  Tables tables{};
  SeededBitmaps() {
    if (!ObtainBitmaps(tables, kClassic)) std::abort();  // 15 MB: a benchmark has no use without them
    Seed(tables, kSolved.data());
  }
  ~SeededBitmaps() { ReleaseTables(tables); }
  SeededBitmaps(const SeededBitmaps&) = delete;
  SeededBitmaps& operator=(const SeededBitmaps&) = delete;
};

// One level, pushed or pulled, on the machine's threads, on fresh Seeded
// tables each iteration; the levels before it are built untimed.
template <class Seeded>
void TimeLevel(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const Expand how = state.range(1) ? Expand::Pull : Expand::Push;
  for (auto _ : state) {
    state.PauseTiming();
    auto seeded = std::make_unique<Seeded>();
    for (int n = 1; n < level; n++) Level(n, seeded->tables);
    state.ResumeTiming();
    Level(level, seeded->tables, {}, LevelThreads(), how);
    state.PauseTiming();
    seeded.reset();
    state.ResumeTiming();
  }
}

// The full build's levels: the measurement behind PullPays.
void BM_Level(benchmark::State& state) { TimeLevel<SeededTables>(state); }
BENCHMARK(BM_Level)
    ->ArgNames({"level", "pull"})
    ->ArgsProduct({{9, 10, 11, 12, 13}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The compact build's, which keep the bitmaps alone: PullPays' switch falls
// between the same levels for them.
void BM_CompactLevel(benchmark::State& state) { TimeLevel<SeededBitmaps>(state); }
BENCHMARK(BM_CompactLevel)
    ->ArgNames({"level", "pull"})
    ->ArgsProduct({{9, 10, 11, 12, 13}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The tables the commands answer from, the compact ones (and the full ones
// for comparison), built once for the benchmarks that read them.
const Study& CompleteList(bool full = false) {
  static Study compact;
  static Study complete;
  static const bool started = [] {
    TableReport report;
    return compact.StartCompactAt(kClassic, "", report).ok();
  }();
  (void)started;
  if (!full) return compact;
  static const bool full_started = complete.StartComplete().ok();
  (void)full_started;
  return complete;
}

// A million random patterns as text, one a line, the same for every run.
const std::string& RandomPatterns() {
  static const std::string input = [] {
    std::mt19937 random(1);
    std::string text;
    int P[kPositions] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (int i = 0; i < 1000000; i++) {
      std::shuffle(P + 1, P + kPositions, random);
      for (int k = 0; k < kPositions; k++) text += std::to_string(P[k]) + (k + 1 < kPositions ? " " : "\n");
    }
    return text;
  }();
  return input;
}

// `solver solve` after the build: a million random patterns read as text,
// answered and written; with to:1 towards a target other than the solved
// pattern.
void BM_SolveLines(benchmark::State& state) {
  const Study& study = CompleteList(state.range(1) != 0);
  if (!study.complete()) {
    state.SkipWithError("cannot obtain the tables");
    return;
  }
  SolveOptions options;
  if (state.range(0)) Target::Make(kClassic, {1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}, options.target);
  const std::string& input = RandomPatterns();
  NullBuffer null_buffer;
  std::ostream out(&null_buffer);
  for (auto _ : state) {
    std::istringstream in(input);
    Console console{in, out, out, false, false};
    benchmark::DoNotOptimize(AnswerLines(study, options, console));
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_SolveLines)
    ->ArgNames({"to", "full"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// `solver apply` on a million lines of solve's output.
void BM_ApplyLines(benchmark::State& state) {
  const Study& study = CompleteList();
  if (!study.complete()) {
    state.SkipWithError("cannot obtain the tables");
    return;
  }
  std::ostringstream answers;
  {
    std::istringstream in(RandomPatterns());
    NullBuffer null_buffer;
    std::ostream err(&null_buffer);
    Console console{in, answers, err, false, false};
    AnswerLines(study, SolveOptions(), console);
  }
  const std::string input = answers.str();
  NullBuffer null_buffer;
  std::ostream out(&null_buffer);
  for (auto _ : state) {
    std::istringstream in(input);
    Console console{in, out, out, false, false};
    benchmark::DoNotOptimize(ApplyLines(kClassic, false, console));
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_ApplyLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A million draws at one level, its index included, after the build.
void BM_RandomDraws(benchmark::State& state) {
  const Study& study = CompleteList();
  if (!study.complete()) {
    state.SkipWithError("cannot obtain the tables");
    return;
  }
  for (auto _ : state) {
    Draws draws(study, static_cast<int>(state.range(0)), 1);
    Pattern P{};
    Answer answer{};
    for (int i = 0; i < 1000000; i++) draws.Next(P, answer);
    benchmark::DoNotOptimize(P);
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_RandomDraws)
    ->ArgName("level")
    ->Arg(-1)
    ->Arg(12)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
}  // namespace solver

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using solver::fast_seconds;
  using solver::plain_seconds;
  if (solver::compact_seconds > 0)
    std::printf("compact build: %.3f s (best of its runs), %.3f of a full build (median of pairs)\n",
                solver::compact_seconds, solver::compact_pair_ratio);
  if (fast_seconds > 0 && plain_seconds > 0)
    std::printf("full build: fast %.3f s (best of its runs), plain %.1f s, fast is %.1f times faster\n", fast_seconds,
                plain_seconds, plain_seconds / fast_seconds);
  return 0;
}
