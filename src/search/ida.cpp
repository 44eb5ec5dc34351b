#include "search/ida.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <mutex>

#include "threads/threads.h"

namespace solver {

namespace {

// Each database is looked up from two sides.
constexpr int kMostViews = 8;

// Where an iteration's tree is split among threads: the nodes this many
// moves down, hundreds of them, each gone through by one thread.
constexpr int kSplitDepth = 3;

// One lookup of a database: where its pieces stand in the pattern, or in
// its mirror image, and the bound that gives; or, `dual`, where they stand
// in the inverse pattern (whose distance is the same: a string that solves
// one, read backwards, solves the other), from its whole distances. A move
// changes the inverse's placement by a move of pieces, no neighbour of the
// one before, so such a bound is found afresh at each node, not followed.
struct View {
  const Database* database;
  bool mirror;
  bool dual = false;
};

struct Frame {
  int at[kMostViews][kMostPlaced];
  int bound[kMostViews];
};

class Search {
 public:
  Search(Shape shape, const std::vector<View>& views, const Pattern& P, const std::atomic<bool>* stop,
         const OnSearchStep& on_step, bool plain, std::int64_t most_nodes)
      : shape_(shape),
        views_(views),
        primaries_(static_cast<std::size_t>(
            std::count_if(views.begin(), views.end(), [](const View& view) { return !view.dual; }))),
        P_(P),
        stop_(stop),
        on_step_(on_step),
        plain_(plain),
        most_nodes_(most_nodes) {}

  // The bound of the pattern itself, from every view.
  int Start() {
    Frame& root = frames_[0];
    int most = 0;
    for (std::size_t v = 0; v < views_.size(); v++) {
      const Database& database = *views_[v].database;
      if (views_[v].dual) {
        int at[kMostPlaced];
        DualPlace(v, 0, at);
        root.bound[v] = database.Whole(database.steps().Rank(at));
      } else {
        Place(v, root.at[v]);
        root.bound[v] = database.Distance(database.steps().Rank(root.at[v]));
      }
      most = std::max(most, root.bound[v]);
    }
    return plain_ ? PlainBound() : most;
  }

  // One iteration of the whole tree on this thread: whether a string of
  // `bound` moves solves the pattern; then path() holds it.
  bool Iterate(int bound) {
    bound_ = bound;
    next_bound_ = INT_MAX;
    return Deepen(0, 0);
  }

  // The nodes below the first kSplitDepth moves that one iteration of
  // `bound` goes through, in the order it does; the tree above them is
  // gone through here.
  struct Subtree {
    Pattern P;
    Frame frame;
    int last;
    char path[kSplitDepth];
  };
  void Split(int bound, std::vector<Subtree>& subtrees) {
    bound_ = bound;
    next_bound_ = INT_MAX;
    subtrees_ = &subtrees;
    Deepen(0, 0);
    subtrees_ = nullptr;
  }

  // The iteration below one such node; false if none of its strings solves
  // the pattern, or if *abandon falls below `index` meanwhile (a subtree
  // before this one has an answer).
  bool Below(int bound, const Subtree& subtree, int index, const std::atomic<int>* abandon) {
    bound_ = bound;
    P_ = subtree.P;
    frames_[kSplitDepth] = subtree.frame;
    std::copy(subtree.path, subtree.path + kSplitDepth, path_);
    index_ = index;
    abandon_ = abandon;
    quit_ = false;
    return Deepen(kSplitDepth, subtree.last);
  }

  const char* path() const { return path_; }
  int next_bound() const { return next_bound_; }
  std::int64_t nodes() const { return nodes_; }
  bool stopped() const { return stopped_; }
  bool spent() const { return spent_; }
  // Where this search adds its nodes as it goes, for a progress of all.
  void CountInto(std::atomic<std::int64_t>* total) { total_ = total; }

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

  // Where dual view v's pieces stand in the inverse of P_ after move m (0
  // for none): the positions of the inverse are the pieces of P_, so piece
  // s stands where P_'s position s - 1 holds; its mirror image reads P_
  // from the right.
  void DualPlace(std::size_t v, int m, int* at) const {
    const PlacementSteps& steps = views_[v].database->steps();
    const int n = shape_.pieces;
    auto piece_at = [&](int p) {
      if (m != 0 && p >= m && p < m + shape_.window) p = (2 * m) + shape_.window - 1 - p;
      return P_[static_cast<std::size_t>(p)];
    };
    for (int i = 0; i < steps.placed(); i++) {
      const int s = steps.pieces()[i];
      at[i] = views_[v].mirror ? n + 1 - piece_at(n + 1 - s) : piece_at(s - 1) - 1;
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
    if (g == bound_) return Ends(Solved());
    if (subtrees_ && g == kSplitDepth) {
      Subtree& subtree = subtrees_->emplace_back();
      subtree.P = P_;
      subtree.frame = frames_[g];
      subtree.last = last;
      std::copy(path_, path_ + kSplitDepth, subtree.path);
      return false;
    }
    if ((++nodes_ & 0xffff) == 0) Check();
    if (stopped_ || quit_) return false;
    // A last move can only be the one whose window starts at the first
    // piece out of place: no database needs asking.
    if (g + 1 == bound_) return Ends(LastMove(g, last));
    const Frame& frame = frames_[g];
    const std::size_t views = primaries_;
    const int moves = shape_.moves();
    std::int64_t rank[kMostMoves + 1][kMostViews];
    AskChildren(frame, last, rank);
    if (primaries_ < views_.size()) return DeepenDual(g, last, rank);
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
      if (Into(g, m)) return true;
      if (stopped_ || quit_) return false;
    }
    return false;
  }

  // The same with dual views: their cells are asked for only for the
  // children the others do not cut off, the most that the primary bound
  // lets through, and read once all are asked for.
  bool DeepenDual(int g, int last, std::int64_t (&rank)[kMostMoves + 1][kMostViews]) {
    const Frame& frame = frames_[g];
    const int moves = shape_.moves();
    int most[kMostMoves + 1];
    for (int m = 1; m <= moves; m++) {
      if (!Follows(last, m)) continue;
      most[m] = 0;
      for (std::size_t v = 0; v < primaries_; v++)
        most[m] = std::max(most[m], NextBound(frame.bound[v], views_[v].database->Cell(rank[m][v])));
      if (g + 1 + most[m] > bound_) continue;
      for (std::size_t v = primaries_; v < views_.size(); v++) {
        int at[kMostPlaced];
        DualPlace(v, m, at);
        rank[m][v] = views_[v].database->steps().Rank(at);
        views_[v].database->PrefetchWhole(rank[m][v]);
      }
    }
    Frame& child = frames_[g + 1];
    for (int m = 1; m <= moves; m++) {
      if (!Follows(last, m)) continue;
      int bound = most[m];
      if (g + 1 + bound <= bound_)
        for (std::size_t v = primaries_; v < views_.size(); v++)
          bound = std::max(bound, views_[v].database->Whole(rank[m][v]));
      if (g + 1 + bound > bound_) {
        next_bound_ = std::min(next_bound_, g + 1 + bound);
        continue;
      }
      for (std::size_t v = 0; v < primaries_; v++)
        child.bound[v] = NextBound(frame.bound[v], views_[v].database->Cell(rank[m][v]));
      if (Into(g, m)) return true;
      if (stopped_ || quit_) return false;
    }
    return false;
  }

  // Goes down move m from depth g: whether a string of bound_ moves below
  // it solves the pattern.
  bool Into(int g, int m) {
    const Frame& frame = frames_[g];
    Frame& child = frames_[g + 1];
    for (std::size_t v = 0; v < primaries_; v++) Moved(v, frame.at[v], m, child.at[v]);
    Reverse(m);
    path_[g] = MoveChar(m);
    const bool found = Deepen(g + 1, m);
    Reverse(m);
    return found;
  }

  // Where the bound is spent: whether the pattern is solved. Unsolved, it
  // needs a move more than the bound allowed, which the next bound must
  // allow though a database's bound would not (it may count two moves that
  // commute as one, or none for pieces it does not place).
  bool Ends(bool solved) {
    if (!solved) next_bound_ = std::min(next_bound_, bound_ + 1);
    return solved;
  }

  // Whether one move that may follow `last` solves the pattern; then
  // path_[g] holds it.
  bool LastMove(int g, int last) {
    int first = 1;
    while (first < shape_.pieces && P_[static_cast<std::size_t>(first)] == first + 1) first++;
    if (first > shape_.moves() || !Follows(last, first)) return false;
    for (int p = first; p < shape_.pieces; p++) {
      const int from = p < first + shape_.window ? (2 * first) + shape_.window - 1 - p : p;
      if (P_[static_cast<std::size_t>(from)] != p + 1) return false;
    }
    path_[g] = MoveChar(first);
    return true;
  }

  // Now and then: whether to stop, or to quit a subtree that no longer
  // counts, and how far the search is.
  void Check() {
    if (stop_ && stop_->load(std::memory_order_relaxed)) stopped_ = true;
    if (abandon_ && abandon_->load(std::memory_order_relaxed) < index_) quit_ = true;
    std::int64_t all = nodes_;
    if (total_) all = total_->fetch_add(0x10000, std::memory_order_relaxed) + 0x10000;
    if (most_nodes_ != 0 && all > most_nodes_) spent_ = stopped_ = true;
    if ((nodes_ & 0xfffff) == 0 && on_step_) on_step_({bound_, all});
  }

  // The ranks of the children's placements in each view, their cells asked
  // for before any is read.
  void AskChildren(const Frame& frame, int last, std::int64_t (&rank)[kMostMoves + 1][kMostViews]) const {
    for (int m = 1; m <= shape_.moves(); m++) {
      if (!Follows(last, m)) continue;
      for (std::size_t v = 0; v < primaries_; v++) {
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
  const std::vector<View>& views_;  // the primary ones first, then the dual ones
  std::size_t primaries_;
  Pattern P_;
  const std::atomic<bool>* stop_;
  const OnSearchStep& on_step_;
  bool plain_;
  std::int64_t most_nodes_;
  bool stopped_ = false;
  bool spent_ = false;
  bool quit_ = false;
  std::vector<Subtree>* subtrees_ = nullptr;  // where Split keeps the nodes at kSplitDepth
  int index_ = 0;                             // the subtree Below goes through
  const std::atomic<int>* abandon_ = nullptr;
  std::atomic<std::int64_t>* total_ = nullptr;
  int bound_ = 0;
  int next_bound_ = INT_MAX;
  std::int64_t nodes_ = 0;
  Frame frames_[kMostLevels + 2] = {};
  char path_[kMostLevels + 1] = {};
};

// What the searches of an iteration share: the tree's nodes at the split,
// the next one to take, the first with an answer so far, and the least
// overreach of them all.
struct Shared {
  std::vector<Search::Subtree> subtrees;
  std::atomic<int> taken{0};
  std::atomic<int> first_found{INT_MAX};
  std::atomic<std::int64_t> total{0};
  std::mutex answering;
  int next = INT_MAX;
};

// One thread's part of an iteration of `bound`, shared: subtrees in their
// order until none is left before the first answered.
void SearchShared(Search& search, int bound, Shared& shared, Searched& result) {
  const auto count = static_cast<int>(shared.subtrees.size());
  for (int i = shared.taken.fetch_add(1); i < count && i < shared.first_found.load(); i = shared.taken.fetch_add(1)) {
    if (!search.Below(bound, shared.subtrees[static_cast<std::size_t>(i)], i, &shared.first_found)) continue;
    const std::lock_guard<std::mutex> lock(shared.answering);
    if (i < shared.first_found.load()) {
      shared.first_found.store(i);
      std::copy(search.path(), search.path() + bound, result.moves);
    }
  }
  const std::lock_guard<std::mutex> lock(shared.answering);
  shared.next = std::min(shared.next, search.next_bound());
  result.nodes += search.nodes();
  result.stopped = result.stopped || search.stopped();
  result.spent = result.spent || search.spent();
}

// Whether the search is to end before its next iteration, stopped or its
// nodes spent; result says which. An iteration's threads count their nodes
// in steps too long to tell a small budget spent, so it is told here too.
bool Halted(const std::atomic<bool>* stop, std::int64_t most_nodes, std::int64_t nodes, Searched& result) {
  if (stop && stop->load(std::memory_order_relaxed)) result.stopped = true;
  if (most_nodes != 0 && nodes > most_nodes) result.stopped = result.spent = true;
  return result.stopped;
}

// The threads of the next iteration: as many as *share holds now, where
// it is given.
int ThreadsNow(int threads, const std::atomic<int>* share) {
  return share ? std::max(1, share->load(std::memory_order_relaxed)) : threads;
}

// The iterations, each bound one more than the last's least overreach: on
// this thread alone while the tree is shallow, else split below its first
// moves, the subtrees taken by the threads in their order. An iteration's
// answer is its first subtree's that has one, so it is the string one
// thread would find first, whatever the threads.
Searched Iterations(Shape shape, const std::vector<View>& views, const Pattern& P, const std::atomic<bool>* stop,
                    const OnSearchStep& on_step, bool plain, std::int64_t most_nodes, int threads,
                    const std::atomic<int>* share) {
  Searched result;
  Search root(shape, views, P, stop, on_step, plain, most_nodes);
  std::int64_t shared_nodes = 0;
  for (int bound = root.Start();;) {
    if (Halted(stop, most_nodes, result.nodes + root.nodes(), result)) break;
    if (on_step) on_step({bound, shared_nodes + root.nodes()});
    int next = INT_MAX;
    bool found = false;
    const int now = ThreadsNow(threads, share);
    if (now == 1 || bound <= kSplitDepth + 2) {
      found = root.Iterate(bound);
      next = root.next_bound();
      if (found) std::copy(root.path(), root.path() + bound, result.moves);
    } else {
      Shared shared;
      root.Split(bound, shared.subtrees);
      shared.next = root.next_bound();
      shared.total = shared_nodes + root.nodes();
      OnThreads(now, [&](int part) {
        Search search(shape, views, P, stop, part == 0 ? on_step : OnSearchStep{}, plain, most_nodes);
        search.CountInto(&shared.total);
        SearchShared(search, bound, shared, result);
      });
      shared_nodes = shared.total.load();
      next = shared.next;
      found = shared.first_found.load() != INT_MAX;
    }
    // A stop may have left a subtree before the one answered unsearched.
    if (result.stopped || root.stopped()) {
      result.stopped = true;
      result.spent = result.spent || root.spent();
      break;
    }
    if (found) {
      result.distance = bound;
      break;
    }
    if (next == INT_MAX || next > kMostLevels) {
      result.stopped = true;
      break;
    }
    bound = next;
  }
  result.nodes += root.nodes();
  return result;
}

}  // namespace

// The largest database a search builds, 64 MB: built once and kept, then
// read whole by every run, which its reading and checking dominate. Sixteen
// by sixes' eight pieces (259M placements) build in 4.9 s and answer random
// patterns in a 0.07 s process; eighteen by sixes' eight (980M) took 31 s
// to build and answered in a median of 0.14 s on one thread, against 0.91 s
// with seven (98M), which answer in 0.16 s on all cores.
constexpr std::int64_t kMostDatabaseRanks = std::int64_t{1} << 28;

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
  // Past 20 pieces a database places only five or six of 23 to 31, and one
  // sees too little: more groups, each with a gap the size of itself after
  // it, which their mirrors fill. A pattern of 32 by sixes 12 moves out took
  // 0.18 s with three groups and was not answered in 100 s with one; 28 by
  // sixes 16 moves out 3.9 s, where one took longer than 120 s.
  if (shape.pieces <= kMostIndexedPieces) return {group(2)};
  std::vector<std::vector<int>> groups;
  for (int first = 2; first + placed - 1 <= shape.pieces && static_cast<int>(groups.size()) < kMostViews / 2;
       first += 2 * placed)
    groups.push_back(group(first));
  return groups;
}

// The deep databases place eight pieces, the leftmost, which with their
// mirror lookup see the rightmost eight too: 518M placements (130 MB) for
// seventeen pieces to 3.05G (763 MB) for twenty. Past that eight would pass
// the 2^32 placements a database file's block holds (21 pieces: 5.08G), so
// 21 and 22 pieces place seven, in two groups, 2 to 8 and 9 to 15, whose
// mirrors see the rest: 390M and 586M placements a group.
constexpr int kDeepPlaced = 8;
constexpr int kFewestDeepPieces = 17;
constexpr int kMostDeepPieces = 22;
constexpr std::int64_t kMostDeepRanks = std::int64_t{UINT32_MAX};

std::vector<std::vector<int>> DeepDatabasePieces(Shape shape) {
  if (shape.pieces < kFewestDeepPieces || shape.pieces > kMostDeepPieces) return {};
  int placed = kDeepPlaced;
  auto ranks = [&] {
    std::int64_t all = 1;
    for (int i = 0; i < placed; i++) all *= shape.pieces - 1 - i;
    return all;
  };
  while (ranks() > kMostDeepRanks) placed--;
  std::vector<std::vector<int>> groups(placed == kDeepPlaced ? 1 : 2);
  for (std::size_t g = 0; g < groups.size(); g++)
    for (int i = 0; i < placed; i++) groups[g].push_back(2 + (static_cast<int>(g) * placed) + i);
  return groups;
}

Searcher::Searcher(Shape shape, const OnChunk& on_chunk) : Searcher(shape, DatabasePieces(shape), on_chunk) {}

Searcher::Searcher(Shape shape, const std::vector<std::vector<int>>& groups, const OnChunk& on_chunk, bool whole)
    : shape_(shape) {
  for (const std::vector<int>& pieces : groups) {
    databases_.push_back(std::make_unique<Database>(shape, pieces));
    if (whole) databases_.back()->KeepWhole();
    databases_.back()->Build(on_chunk);
  }
}

Searched Searcher::Solve(const Pattern& P, const std::atomic<bool>* stop, const OnSearchStep& on_step, bool plain,
                         std::int64_t most_nodes, int threads, const std::atomic<int>* share) const {
  std::vector<View> views;
  views.reserve(2 * databases_.size());
  for (const auto& database : databases_) {
    if (plain) break;
    views.push_back({database.get(), false});
    views.push_back({database.get(), true});
  }
  for (const auto& database : databases_) {
    if (plain || !database->whole() || views.size() + 2 > kMostViews) continue;
    views.push_back({database.get(), false, true});
    views.push_back({database.get(), true, true});
  }
  return Iterations(shape_, views, P, stop, on_step, plain, most_nodes, threads > 0 ? threads : LevelThreads(), share);
}

}  // namespace solver
