#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

#include "levels/placements.h"
#include "pattern/reach.h"
#include "search/ida.h"
#include "text/lines.h"

// The yardstick of the search's node rate: a minimal IDA* on one thread,
// with a byte a placement (its whole distance) for the same pieces as the
// search's databases, each looked up for the pattern and for its mirror
// image, every child's positions found afresh from its pattern; the same
// move pruning, so the same nodes. plain_ida PIECES WINDOW COUNT [SEED]
// [deep] prints a line a pattern (distance, nodes, processor seconds) as
// search_bench does, for the same patterns of the same seed, then the
// nodes a second. Its byte databases are made on every core, level by
// level, and take (N - 1)! / (N - 1 - k)! bytes each.

namespace {

using solver::Pattern;
using solver::PlacementSteps;
using solver::Shape;

// The processor time of the whole process so far: the search's alone, once
// the databases are made.
double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + (static_cast<double>(now.tv_nsec) / 1e9);
}

// The distances of every placement, by levels: those one more than a
// level's are its unreached children. Each level's scan is split among the
// machine's threads, which write a child's byte alike.
std::vector<std::uint8_t> Distances(const PlacementSteps& steps) {
  std::vector<std::uint8_t> distance(static_cast<std::size_t>(steps.ranks()), 0xff);
  distance[0] = 0;
  const auto threads = static_cast<std::int64_t>(std::max(1U, std::thread::hardware_concurrency()));
  for (int d = 0;; d++) {
    std::atomic<std::int64_t> reached{0};
    std::vector<std::thread> scans;
    for (std::int64_t t = 0; t < threads; t++)
      scans.emplace_back([&, t] {
        std::int64_t found = 0;
        for (std::int64_t r = steps.ranks() * t / threads; r < steps.ranks() * (t + 1) / threads; r++) {
          if (std::atomic_ref<std::uint8_t>(distance[static_cast<std::size_t>(r)]).load(std::memory_order_relaxed) != d)
            continue;
          int at[solver::kMostPlaced];
          steps.Unrank(r, at);
          for (int m = 1; m <= steps.moves(); m++) {
            std::atomic_ref<std::uint8_t> child(distance[static_cast<std::size_t>(steps.Moved(at, m))]);
            if (child.load(std::memory_order_relaxed) != 0xff) continue;
            child.store(static_cast<std::uint8_t>(d + 1), std::memory_order_relaxed);
            found++;
          }
        }
        reached += found;
      });
    for (std::thread& scan : scans) scan.join();
    if (reached == 0) return distance;
  }
}

struct Table {
  PlacementSteps steps;
  std::vector<std::uint8_t> distance;
};

class Plain {
 public:
  Plain(Shape shape, const std::vector<Table>& tables) : shape_(shape), tables_(tables) {}

  int Bound(const Pattern& P) const {
    int position_of[solver::kMostPieces + 2] = {};
    for (int p = 0; p < shape_.pieces; p++) position_of[P[static_cast<std::size_t>(p)]] = p;
    int most = 0;
    for (const Table& table : tables_) {
      int at[solver::kMostPlaced];
      int mirrored[solver::kMostPlaced];
      for (int i = 0; i < table.steps.placed(); i++) {
        const int piece = table.steps.pieces()[i];
        at[i] = position_of[piece];
        mirrored[i] = shape_.pieces - position_of[shape_.pieces + 2 - piece];
      }
      most = std::max({most, static_cast<int>(table.distance[static_cast<std::size_t>(table.steps.Rank(at))]),
                       static_cast<int>(table.distance[static_cast<std::size_t>(table.steps.Rank(mirrored))])});
    }
    return most;
  }

  int Solve(Pattern P) {
    P_ = P;
    nodes_ = 0;
    for (int bound = Bound(P_);; bound = next_) {
      next_ = 1 << 30;
      if (Deepen(0, 0, bound)) return bound;
    }
  }
  std::int64_t nodes() const { return nodes_; }

 private:
  bool Deepen(int g, int last, int bound) {
    if (g == bound) return P_ == solver::Solved(shape_);
    nodes_++;
    for (int m = 1; m <= shape_.moves(); m++) {
      if (m == last || (last != 0 && m < last && last - m >= shape_.window)) continue;
      std::reverse(P_.begin() + m, P_.begin() + m + shape_.window);
      const int f = g + 1 + Bound(P_);
      next_ = f > bound ? std::min(next_, f) : next_;
      const bool found = f <= bound && Deepen(g + 1, m, bound);
      std::reverse(P_.begin() + m, P_.begin() + m + shape_.window);
      if (found) return true;
    }
    return false;
  }

  Shape shape_;
  const std::vector<Table>& tables_;
  Pattern P_{};
  int next_ = 0;  // the least bound past this iteration's
  std::int64_t nodes_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: plain_ida PIECES WINDOW COUNT [SEED] [deep]\n");
    return 2;
  }
  const Shape shape{std::atoi(argv[1]), std::atoi(argv[2])};
  const int count = std::atoi(argv[3]);
  const std::uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
  const bool deep = argc > 5 && std::strcmp(argv[5], "deep") == 0;
  if (!solver::IsShape(shape) || count < 1) return 2;
  std::vector<Table> tables;
  for (const std::vector<int>& pieces : deep ? solver::DeepDatabasePieces(shape) : solver::DatabasePieces(shape)) {
    const PlacementSteps steps(shape, pieces);
    tables.push_back({steps, Distances(steps)});
  }
  Plain plain(shape, tables);
  const solver::MoveGroup& group = solver::MoveGroupOf(shape);
  std::mt19937_64 random(seed);
  double all_seconds = 0;
  std::int64_t all_nodes = 0;
  for (int k = 0; k < count; k++) {
    Pattern P = solver::Solved(shape);
    do std::shuffle(P.begin() + 1, P.begin() + shape.pieces, random);
    while (!group.Reaches(P.data()));
    const double start = ProcessorSeconds();
    const int distance = plain.Solve(P);
    const double took = ProcessorSeconds() - start;
    std::printf("%s\t%d\t%lld\t%.4f\n", solver::PatternString(P, shape.pieces).c_str(), distance,
                static_cast<long long>(plain.nodes()), took);
    std::fflush(stdout);
    all_seconds += took;
    all_nodes += plain.nodes();
  }
  std::printf("# %d/%d plain: %.2f M nodes/s a core\n", shape.pieces, shape.window,
              static_cast<double>(all_nodes) / all_seconds / 1e6);
  return 0;
}
