#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "pattern/reach.h"
#include "search/ida.h"
#include "text/lines.h"

// The search past the tables on uniformly random reachable patterns of a
// shape: search_bench PIECES WINDOW COUNT [SEED] [plain|deep|GROUPS] [dual].
// Prints a
// line a pattern (distance, nodes, seconds) and then the databases' build,
// the median seconds and nodes and the nodes a second; `plain` guides the
// same search by the plain bound instead (the farthest any piece must
// travel, over W - 1), for comparison; `deep` by the deep databases;
// GROUPS, as 2-9,6-13, by databases of those runs of pieces; `dual` adds
// the inverse pattern's lookups, from whole distances. The
// rate a core is of the processor time the searches took, all threads'.

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The processor time of the whole process so far, every thread's.
double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + (static_cast<double>(now.tv_nsec) / 1e9);
}

template <class T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// GROUPS, as 2-9,6-13, into groups: false if they are no runs of the
// shape's pieces.
bool ReadGroups(const char* at, solver::Shape shape, std::vector<std::vector<int>>& groups) {
  groups.clear();
  while (*at) {
    char* end = nullptr;
    const long first = std::strtol(at, &end, 10);
    const long last = std::strtol(end + 1, &end, 10);
    if (first < 2 || last < first || last > shape.pieces) return false;
    groups.emplace_back();
    for (long piece = first; piece <= last; piece++) groups.back().push_back(static_cast<int>(piece));
    at = *end == ',' ? end + 1 : end;
  }
  return true;
}

const char* Kind(bool plain, bool deep, bool dual) {
  if (plain) return " (plain bound)";
  if (deep) return dual ? " (deep, dual)" : " (deep)";
  return dual ? " (dual)" : "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: search_bench PIECES WINDOW COUNT [SEED] [plain|deep|GROUPS] [dual]\n");
    return 2;
  }
  const solver::Shape shape{std::atoi(argv[1]), std::atoi(argv[2])};
  const int count = std::atoi(argv[3]);
  const std::uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
  const bool plain = argc > 5 && std::strcmp(argv[5], "plain") == 0;
  const bool deep = argc > 5 && std::strcmp(argv[5], "deep") == 0;
  const bool dual = argc > 6 && std::strcmp(argv[6], "dual") == 0;
  if (!solver::IsShape(shape) || count < 1) return 2;
  auto start = std::chrono::steady_clock::now();
  std::vector<std::vector<int>> groups = deep ? solver::DeepDatabasePieces(shape) : solver::DatabasePieces(shape);
  if (argc > 5 && std::isdigit(static_cast<unsigned char>(argv[5][0])) && !ReadGroups(argv[5], shape, groups)) return 2;
  const solver::Searcher searcher(shape, groups, {}, dual);
  const double build = Seconds(start);
  std::size_t bytes = 0;
  for (const auto& database : searcher.databases()) bytes += database->bytes() + database->whole_bytes();
  const solver::MoveGroup& group = solver::MoveGroupOf(shape);
  std::mt19937_64 random(seed);
  std::vector<double> seconds;
  std::vector<std::int64_t> nodes;
  double all_seconds = 0;
  double all_processor = 0;
  std::int64_t all_nodes = 0;
  for (int k = 0; k < count; k++) {
    solver::Pattern P = solver::Solved(shape);
    do std::shuffle(P.begin() + 1, P.begin() + shape.pieces, random);
    while (!group.Reaches(P.data()));
    start = std::chrono::steady_clock::now();
    const double processor = ProcessorSeconds();
    const solver::Searched found = searcher.Solve(P, nullptr, {}, plain);
    const double took = Seconds(start);
    all_processor += ProcessorSeconds() - processor;
    std::printf("%s\t%d\t%lld\t%.4f\n", solver::PatternString(P, shape.pieces).c_str(), found.distance,
                static_cast<long long>(found.nodes), took);
    std::fflush(stdout);
    seconds.push_back(took);
    nodes.push_back(found.nodes);
    all_seconds += took;
    all_nodes += found.nodes;
  }
  std::printf(
      "# %d/%d%s: databases %.2f s, %.1f MB; median %.4f s, %lld nodes; %.1f M nodes/s; %.2f M nodes/s a core\n",
      shape.pieces, shape.window, Kind(plain, deep, dual), build, static_cast<double>(bytes) / 1e6, Median(seconds),
      static_cast<long long>(Median(nodes)), static_cast<double>(all_nodes) / all_seconds / 1e6,
      static_cast<double>(all_nodes) / all_processor / 1e6);
  return 0;
}
