#include "search/fast.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "threads/threads.h"

namespace solver {

namespace {

// Each database is looked up from both sides, as the exact search does.
constexpr int kMostViews = 8;

struct View {
  const Database* database;
  bool mirror;
};

// How a beam weighs a child: the most of its bounds, their sum, and its
// breaks (neighbouring positions whose pieces are not neighbours, the last
// piece's right neighbour being N + 1; a move changes only the two at the
// ends of its window). The first brings pieces home that the databases do
// not see: on 28 by sixes 34 to 50 moves, where the second took 44 to 125.
// The second leans on the databases alone, and does best where they see
// most of the pieces (up to twenty or so): on eighteen by sixes it came
// within 2 moves of the shortest on each of 12 patterns. It stops where it
// can no longer be shorter than the first.
struct Weights {
  int most;
  int sum;
  int breaks;
};
constexpr Weights kWeights[] = {{8, 4, 4}, {4, 1, 0}};

// A pattern the beam holds: its pieces, each view's bound, and how it was
// reached.
struct Node {
  std::array<std::uint8_t, kMostPieces> piece;
  std::array<std::uint8_t, kMostViews> bound;
  std::int32_t parent;
  std::int32_t move;
};

// A child of a held pattern, before the beam chooses among them.
struct Child {
  std::uint64_t hash;
  std::int32_t parent;
  std::int32_t move;
  std::int32_t score;
  std::array<std::uint8_t, kMostViews> bound;
};

class Beam {
 public:
  Beam(const Searcher& searcher, int width, Weights weights, const std::atomic<bool>* stop)
      : shape_(searcher.shape()), width_(width), weights_(weights), stop_(stop) {
    for (const auto& database : searcher.databases()) {
      views_.push_back({database.get(), false});
      views_.push_back({database.get(), true});
    }
  }

  // The bound of P from every view, the best of them.
  int Start(const Pattern& P) {
    Node root{};
    for (int p = 0; p < shape_.pieces; p++)
      root.piece[static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(P[static_cast<std::size_t>(p)]);
    root.parent = -1;
    root.move = 0;
    int most = 0;
    for (std::size_t v = 0; v < views_.size(); v++) {
      int at[kMostPlaced];
      Place(root, v, at);
      const Database& database = *views_[v].database;
      const int distance = database.Distance(database.steps().Rank(at));
      root.bound[v] = static_cast<std::uint8_t>(distance);
      most = std::max(most, distance);
    }
    levels_.assign(1, std::vector<Node>{root});
    return most;
  }

  // Goes down until a child is solved, or until `most` moves are made, or
  // `late` has passed after a beam before.
  enum class Ran { kSolved, kRunOut, kStopped, kNoShorter };
  Ran Run(FastSearched& found, int most, const std::chrono::steady_clock::time_point* late) {
    std::unordered_set<std::uint64_t> met;
    met.insert(Hash(levels_[0][0].piece));
    if (Solved(levels_[0][0].piece)) {
      found.length = 0;
      return Ran::kSolved;
    }
    const int threads = LevelThreads();
    std::vector<std::vector<Child>> children(static_cast<std::size_t>(threads));
    std::vector<Child> all;
    std::vector<int> order;
    for (int depth = 1; depth < kMostLevels; depth++) {
      if (stop_ && stop_->load(std::memory_order_relaxed)) return Ran::kStopped;
      if (depth > most || (late && std::chrono::steady_clock::now() > *late)) return Ran::kNoShorter;
      const std::vector<Node>& held = levels_.back();
      std::atomic<int> solved{INT32_MAX};
      for (std::vector<Child>& mine : children) mine.clear();
      OnRuns(static_cast<std::int64_t>(held.size()), std::min(threads, static_cast<int>(held.size() / 64) + 1),
             [&](int t, std::int64_t low, std::int64_t high) {
               std::vector<Child>& mine = children[static_cast<std::size_t>(t)];
               for (std::int64_t i = low; i < high; i++) Expand(held, static_cast<std::int32_t>(i), mine, solved);
             });
      if (solved.load() != INT32_MAX) {
        Answer(depth, solved.load(), found);
        return Ran::kSolved;
      }
      all.clear();
      for (int t = 0; t < threads; t++) {
        const std::vector<Child>& mine = children[static_cast<std::size_t>(t)];
        all.insert(all.end(), mine.begin(), mine.end());
      }
      Choose(all, order, met);
      if (levels_.back().empty()) return Ran::kRunOut;
    }
    return Ran::kRunOut;
  }

 private:
  // Where view v's pieces stand in the node's pattern.
  void Place(const Node& node, std::size_t v, int* at) const {
    int position_of[kMostPieces + 1] = {};
    for (int p = 0; p < shape_.pieces; p++) position_of[node.piece[static_cast<std::size_t>(p)]] = p;
    const PlacementSteps& steps = views_[v].database->steps();
    for (int i = 0; i < steps.placed(); i++) {
      const int piece = steps.pieces()[i];
      at[i] = views_[v].mirror ? shape_.pieces - position_of[shape_.pieces + 2 - piece] : position_of[piece];
    }
  }

  // Whether move m may follow move `last` (0 for none), as the exact
  // search prunes: not itself, and after a move it commutes with only if
  // it comes later.
  bool Follows(int last, int m) const {
    if (m == last) return false;
    return last == 0 || m > last || last - m < shape_.window;
  }

  bool Solved(const std::array<std::uint8_t, kMostPieces>& piece) const {
    for (int p = 0; p < shape_.pieces; p++)
      if (piece[static_cast<std::size_t>(p)] != p + 1) return false;
    return true;
  }

  static std::uint64_t Hash(const std::array<std::uint8_t, kMostPieces>& piece) {
    return std::hash<std::string_view>{}(
        std::string_view(static_cast<const char*>(static_cast<const void*>(piece.data())), piece.size()));
  }

  // Whether positions p and p + 1 hold pieces that are not neighbours.
  int Break(const std::array<std::uint8_t, kMostPieces>& piece, int p) const {
    const auto at = static_cast<std::size_t>(p);
    const int next = p + 1 < shape_.pieces ? piece[at + 1] : shape_.pieces + 1;
    return std::abs(next - piece[at]) != 1 ? 1 : 0;
  }
  int Breaks(const std::array<std::uint8_t, kMostPieces>& piece) const {
    int breaks = 0;
    for (int p = 0; p < shape_.pieces; p++) breaks += Break(piece, p);
    return breaks;
  }

  // The children of held[i] that may follow its move; the first solved one
  // (in the order of parents, then moves) is kept in *solved as its
  // parent's index times kMostMoves + 1 plus its move.
  void Expand(const std::vector<Node>& held, std::int32_t i, std::vector<Child>& out, std::atomic<int>& solved) const {
    const Node& node = held[static_cast<std::size_t>(i)];
    const std::size_t views = views_.size();
    int at[kMostViews][kMostPlaced];
    for (std::size_t v = 0; v < views; v++) Place(node, v, at[v]);
    const int moves = shape_.moves();
    std::int64_t rank[kMostMoves + 1][kMostViews];
    for (int m = 1; m <= moves; m++) {
      if (!Follows(node.move, m)) continue;
      for (std::size_t v = 0; v < views; v++) {
        const int first = views_[v].mirror ? moves + 1 - m : m;
        rank[m][v] = views_[v].database->steps().Moved(at[v], first);
        views_[v].database->Prefetch(rank[m][v]);
      }
    }
    const int breaks = Breaks(node.piece);
    for (int m = 1; m <= moves; m++) {
      if (!Follows(node.move, m)) continue;
      Child child{};
      child.parent = i;
      child.move = m;
      int most = 0;
      int sum = 0;
      for (std::size_t v = 0; v < views; v++) {
        const int bound = NextBound(node.bound[v], views_[v].database->Cell(rank[m][v]));
        child.bound[v] = static_cast<std::uint8_t>(bound);
        most = std::max(most, bound);
        sum += bound;
      }
      std::array<std::uint8_t, kMostPieces> piece = node.piece;
      std::reverse(piece.begin() + m, piece.begin() + m + shape_.window);
      const int last = m + shape_.window - 1;
      const int moved =
          breaks - Break(node.piece, m - 1) - Break(node.piece, last) + Break(piece, m - 1) + Break(piece, last);
      // No breaks is solved: 1 first, each next piece one more, N last.
      if (moved == 0) {
        const int code = (i * (kMostMoves + 1)) + m;
        int before = solved.load();
        while (code < before && !solved.compare_exchange_weak(before, code)) {
        }
      }
      child.score = (weights_.most * most) + (weights_.sum * sum) + (weights_.breaks * moved);
      child.hash = Hash(piece);
      out.push_back(child);
    }
  }

  // The next level: the `width` children of the least score, none met
  // before, in the order of their scores and then of their parents.
  void Choose(const std::vector<Child>& all, std::vector<int>& order, std::unordered_set<std::uint64_t>& met) {
    int least = INT32_MAX;
    int most = 0;
    for (const Child& child : all) {
      least = std::min(least, child.score);
      most = std::max(most, child.score);
    }
    std::vector<Node> next;
    if (all.empty()) {
      levels_.push_back(std::move(next));
      return;
    }
    // A counting sort: the scores are small.
    std::vector<int> start(static_cast<std::size_t>(most - least + 2), 0);
    for (const Child& child : all) {
      const int after = child.score - least + 1;
      start[static_cast<std::size_t>(after)]++;
    }
    for (std::size_t s = 1; s < start.size(); s++) start[s] += start[s - 1];
    order.resize(all.size());
    for (std::size_t k = 0; k < all.size(); k++) {
      const int at = all[k].score - least;
      order[static_cast<std::size_t>(start[static_cast<std::size_t>(at)]++)] = static_cast<int>(k);
    }
    const std::vector<Node>& held = levels_.back();
    next.reserve(static_cast<std::size_t>(width_));
    for (const int k : order) {
      if (static_cast<int>(next.size()) == width_) break;
      const Child& child = all[static_cast<std::size_t>(k)];
      if (!met.insert(child.hash).second) continue;
      Node node{};
      node.piece = held[static_cast<std::size_t>(child.parent)].piece;
      std::reverse(node.piece.begin() + child.move, node.piece.begin() + child.move + shape_.window);
      node.bound = child.bound;
      node.parent = child.parent;
      node.move = child.move;
      next.push_back(node);
    }
    levels_.push_back(std::move(next));
  }

  // The moves to the solved child found at `depth`.
  void Answer(int depth, int code, FastSearched& found) const {
    found.length = depth;
    found.moves[depth - 1] = MoveChar(code % (kMostMoves + 1));
    std::int32_t at = code / (kMostMoves + 1);
    for (int d = depth - 1; d >= 1; d--) {
      const Node& node = levels_[static_cast<std::size_t>(d)][static_cast<std::size_t>(at)];
      found.moves[d - 1] = MoveChar(node.move);
      at = node.parent;
    }
  }

  Shape shape_;
  int width_;
  Weights weights_;
  const std::atomic<bool>* stop_;
  std::vector<View> views_;
  std::vector<std::vector<Node>> levels_;  // the patterns held at each depth
};

// Sets `stop` once the deadline passes or *outer is set, until Done.
class Alarm {
 public:
  Alarm(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* outer, std::atomic<bool>& stop)
      : deadline_(deadline), outer_(outer), stop_(stop) {
    {
      const std::lock_guard<std::mutex> lock(state_);
      running_ = true;
    }
    if (RunOnPool([this] { Watch(); })) return;
    const std::lock_guard<std::mutex> lock(state_);
    running_ = false;
    stop_.store(true);
  }
  ~Alarm() { Done(); }
  Alarm(const Alarm&) = delete;
  Alarm& operator=(const Alarm&) = delete;
  Alarm(Alarm&&) = delete;
  Alarm& operator=(Alarm&&) = delete;

  void Done() {
    std::unique_lock<std::mutex> lock(state_);
    done_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !running_; });
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(state_);
    while (!done_) {
      if (std::chrono::steady_clock::now() >= deadline_ || (outer_ && outer_->load())) stop_.store(true);
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    }
    running_ = false;
    changed_.notify_all();
  }

  std::chrono::steady_clock::time_point deadline_;
  const std::atomic<bool>* outer_;
  std::atomic<bool>& stop_;
  std::mutex state_;
  std::condition_variable changed_;
  bool done_ = false;
  bool running_ = false;
};

}  // namespace

FastSearched SolveFast(const Searcher& searcher, const Pattern& P, const FastLimits& limits,
                       const std::atomic<bool>* stop) {
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(limits.seconds));
  FastSearched found;
  found.length = INT32_MAX;
  for (const Weights weights : kWeights) {
    FastSearched beamed;
    beamed.length = INT32_MAX;
    // A beam that runs out of patterns not met before is too narrow: a
    // wider one comes through where it did not. A beam after the first
    // stops where it can no longer be shorter, or at the deadline.
    for (int width = limits.width;; width *= 4) {
      Beam beam(searcher, width, weights, stop);
      found.bound = beam.Start(P);
      const bool first = found.length == INT32_MAX;
      const Beam::Ran ran = beam.Run(beamed, found.length - 1, first ? nullptr : &deadline);
      if (ran == Beam::Ran::kStopped) {
        found.stopped = true;
        return found;
      }
      if (ran != Beam::Ran::kRunOut) break;
    }
    if (beamed.length < found.length) {
      found.length = beamed.length;
      std::copy(beamed.moves, beamed.moves + beamed.length, found.moves);
    }
    if (found.length <= found.bound) return found;
  }
  // The exact search, until the deadline or until its bound meets the
  // beam's answer, which is then shortest.
  std::atomic<bool> enough{false};
  Alarm alarm(deadline, stop, enough);
  const Searched exact = searcher.Solve(P, &enough, [&](const SearchStep& step) {
    found.bound = std::max(found.bound, step.bound);
    if (found.bound >= found.length) enough.store(true);
  });
  alarm.Done();
  if (!exact.stopped && exact.distance < found.length) {
    found.length = exact.distance;
    std::copy(exact.moves, exact.moves + exact.distance, found.moves);
  }
  if (!exact.stopped) found.bound = found.length;
  found.bound = std::min(found.bound, found.length);
  if (stop && stop->load()) found.stopped = true;
  return found;
}

}  // namespace solver
