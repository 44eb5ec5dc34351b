#include "search/ida.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>

namespace solver {

namespace {

// Each database is looked up from two sides.
constexpr int kMostViews = 8;

// One lookup of a database: where its pieces stand in the pattern, or in
// its mirror image, and the bound that gives.
struct View {
  const Database* database;
  bool mirror;
};

struct Frame {
  int at[kMostViews][kMostPlaced];
  int bound[kMostViews];
};

class Search {
 public:
  Search(Shape shape, const std::vector<View>& views, const Pattern& P, const std::atomic<bool>* stop,
         const OnSearchStep& on_step, bool plain)
      : shape_(shape), views_(views), P_(P), stop_(stop), on_step_(on_step), plain_(plain) {}

  Searched Run() {
    Searched result;
    Frame& root = frames_[0];
    int most = 0;
    for (std::size_t v = 0; v < views_.size(); v++) {
      Place(v, root.at[v]);
      root.bound[v] = views_[v].database->Distance(views_[v].database->steps().Rank(root.at[v]));
      most = std::max(most, root.bound[v]);
    }
    if (plain_) most = PlainBound();
    for (bound_ = most;; bound_ = next_bound_) {
      next_bound_ = INT_MAX;
      if (stop_ && stop_->load(std::memory_order_relaxed)) {
        result.stopped = true;
        break;
      }
      if (on_step_) on_step_({bound_, nodes_});
      if (Deepen(0, 0)) {
        result.distance = bound_;
        std::copy(path_, path_ + bound_, result.moves);
        break;
      }
      if (stopped_ || next_bound_ == INT_MAX || next_bound_ > kMostLevels) {
        result.stopped = true;
        break;
      }
    }
    result.nodes = nodes_;
    return result;
  }

 private:
  // Where view v's pieces stand in P_.
  void Place(std::size_t v, int* at) const {
    int position_of[kMostPieces + 1] = {};
    for (int p = 0; p < shape_.pieces; p++) position_of[P_[static_cast<std::size_t>(p)]] = p;
    const PlacementSteps& steps = views_[v].database->steps();
    for (int i = 0; i < steps.placed(); i++) {
      const int piece = steps.pieces()[i];
      at[i] = views_[v].mirror ? shape_.pieces - position_of[shape_.pieces + 2 - piece] : position_of[piece];
    }
  }

  // The view's positions after move m.
  void Moved(std::size_t v, const int* at, int m, int* child) const {
    const int first = views_[v].mirror ? shape_.moves() + 1 - m : m;  // the view's move
    const int mirror = (2 * first) + shape_.window - 1;
    const int placed = views_[v].database->steps().placed();
    for (int i = 0; i < placed; i++)
      child[i] = at[i] >= first && at[i] < first + shape_.window ? mirror - at[i] : at[i];
  }

  // The plain bound: the farthest any piece must travel, over the farthest
  // a move takes one (W - 1), rounded up.
  int PlainBound() const {
    int farthest = 0;
    for (int p = 1; p < shape_.pieces; p++)
      farthest = std::max(farthest, std::abs(P_[static_cast<std::size_t>(p)] - 1 - p));
    return (farthest + shape_.window - 2) / (shape_.window - 1);
  }

  bool Solved() const {
    for (int p = 0; p < shape_.pieces; p++)
      if (P_[static_cast<std::size_t>(p)] != p + 1) return false;
    return true;
  }

  void Reverse(int m) { std::reverse(P_.begin() + m, P_.begin() + m + shape_.window); }

  // Whether a string of bound_ moves solves the pattern from depth g, the
  // move before being `last`; then path_ holds it.
  bool Deepen(int g, int last) {
    if (g == bound_) return Solved();
    if ((++nodes_ & 0xffff) == 0) {
      if (stop_ && stop_->load(std::memory_order_relaxed)) stopped_ = true;
      if ((nodes_ & 0xfffff) == 0 && on_step_) on_step_({bound_, nodes_});
    }
    if (stopped_) return false;
    const Frame& frame = frames_[g];
    const std::size_t views = views_.size();
    const int moves = shape_.moves();
    std::int64_t rank[kMostMoves + 1][kMostViews];
    AskChildren(frame, last, rank);
    Frame& child = frames_[g + 1];
    for (int m = 1; m <= moves; m++) {
      if (!Follows(last, m)) continue;
      int most = 0;
      for (std::size_t v = 0; v < views; v++) {
        child.bound[v] = NextBound(frame.bound[v], views_[v].database->Cell(rank[m][v]));
        most = std::max(most, child.bound[v]);
      }
      if (plain_) {
        Reverse(m);
        most = PlainBound();
        Reverse(m);
      }
      if (g + 1 + most > bound_) {
        next_bound_ = std::min(next_bound_, g + 1 + most);
        continue;
      }
      for (std::size_t v = 0; v < views; v++) Moved(v, frame.at[v], m, child.at[v]);
      Reverse(m);
      path_[g] = MoveChar(m);
      const bool found = Deepen(g + 1, m);
      Reverse(m);
      if (found) return true;
      if (stopped_) return false;
    }
    return false;
  }

  // The ranks of the children's placements in each view, their cells asked
  // for before any is read.
  void AskChildren(const Frame& frame, int last, std::int64_t (&rank)[kMostMoves + 1][kMostViews]) const {
    for (int m = 1; m <= shape_.moves(); m++) {
      if (!Follows(last, m)) continue;
      for (std::size_t v = 0; v < views_.size(); v++) {
        int at[kMostPlaced];
        Moved(v, frame.at[v], m, at);
        rank[m][v] = views_[v].database->steps().Rank(at);
        views_[v].database->Prefetch(rank[m][v]);
      }
    }
  }

  // Whether move m may follow move `last` (0 for none): not itself, and
  // after a move it commutes with only if it comes later.
  bool Follows(int last, int m) const {
    if (m == last) return false;
    return last == 0 || m > last || last - m < shape_.window;
  }

  Shape shape_;
  const std::vector<View>& views_;
  Pattern P_;
  const std::atomic<bool>* stop_;
  const OnSearchStep& on_step_;
  bool plain_;
  bool stopped_ = false;
  int bound_ = 0;
  int next_bound_ = INT_MAX;
  std::int64_t nodes_ = 0;
  Frame frames_[kMostLevels + 2] = {};
  char path_[kMostLevels + 1] = {};
};

}  // namespace

// The largest database a search builds. Built in memory for each run (no
// file keeps them yet), so a database stays within what builds in a few
// seconds: eighteen by sixes' seven pieces, 98M placements (24.5 MB), in
// 1.9 s on 15 cores; its eight pieces (980M) take 31 s, and answer random
// patterns in a median of 0.14 s against 0.9 s.
constexpr std::int64_t kMostDatabaseRanks = std::int64_t{1} << 27;

std::vector<std::vector<int>> DatabasePieces(Shape shape) {
  // As many pieces as keep a database within kMostDatabaseRanks
  // placements, the leftmost ones: the mirror lookup sees the rightmost. A
  // second database of the middle pieces halves the nodes of eighteen by
  // sixes but also their rate, and saves nothing.
  const int positions = shape.pieces - 1;
  int placed = 1;
  std::int64_t ranks = positions;
  while (placed + 1 <= std::min(positions - 1, kMostPlaced) && ranks * (positions - placed) <= kMostDatabaseRanks) {
    ranks *= positions - placed;
    placed++;
  }
  auto group = [&](int first) {
    std::vector<int> pieces(static_cast<std::size_t>(placed));
    for (int i = 0; i < placed; i++) pieces[static_cast<std::size_t>(i)] = first + i;
    return pieces;
  };
  return {group(2)};
}

Searcher::Searcher(Shape shape, const OnChunk& on_chunk) : shape_(shape) {
  const std::vector<std::vector<int>> groups = DatabasePieces(shape);
  std::transform(groups.begin(), groups.end(), std::back_inserter(databases_),
                 [&](const std::vector<int>& pieces) { return std::make_unique<Database>(shape, pieces, on_chunk); });
}

Searched Searcher::Solve(const Pattern& P, const std::atomic<bool>* stop, const OnSearchStep& on_step,
                         bool plain) const {
  std::vector<View> views;
  views.reserve(2 * databases_.size());
  for (const auto& database : databases_) {
    if (plain) break;
    views.push_back({database.get(), false});
    views.push_back({database.get(), true});
  }
  Search search(shape_, views, P, stop, on_step, plain);
  return search.Run();
}

}  // namespace solver
