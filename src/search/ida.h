#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "levels/distance_table.h"
#include "pattern/pattern.h"
#include "search/database.h"

// The search past what can be enumerated: iterative deepening (IDA*) from
// the pattern towards solved, bounded below by pattern databases, each
// looked up twice, for the pattern and for its mirror image (positions
// read from the right, pieces numbered from the other end), whose distance
// is the same. Each iteration goes through the move strings in ascending
// order, so the answer is the first shortest string in that order among
// those the pruning keeps; and the pruning keeps the first of all: a move
// never follows itself, and of two moves whose windows do not overlap (they
// commute) only the ascending order is searched, so a string with a
// descending pair has an ascending one before it. A deep iteration is
// shared by the machine's cores below its first moves, and answers as one
// thread would.

namespace solver {

// How far a search is: its bound and the nodes so far.
struct SearchStep {
  int bound;
  std::int64_t nodes;
};
using OnSearchStep = std::function<void(const SearchStep& step)>;

struct Searched {
  bool stopped = false;  // stop was set, or the nodes ran out, before an answer was found
  bool spent = false;    // of those, the nodes ran out
  int distance = 0;
  MoveString moves = {};
  std::int64_t nodes = 0;
};

class Searcher {
 public:
  // Builds the shape's databases (what they are is chosen here).
  explicit Searcher(Shape shape, const OnChunk& on_chunk = {});
  // Builds databases of those pieces, each group one; `whole` keeps their
  // whole distances too, for dual lookups.
  Searcher(Shape shape, const std::vector<std::vector<int>>& groups, const OnChunk& on_chunk = {}, bool whole = false);
  // Over databases of DatabasePieces(shape), built or read.
  Searcher(Shape shape, std::vector<std::unique_ptr<Database>> databases)
      : shape_(shape), databases_(std::move(databases)) {}

  Shape shape() const { return shape_; }
  const std::vector<std::unique_ptr<Database>>& databases() const { return databases_; }

  // The moves that solve P, a pattern the moves reach, shortest; stops
  // early, `stopped`, once *stop is set. on_step is called now and then
  // from the calling thread. `plain` guides it by the plain bound alone
  // (the farthest any piece must travel, over W - 1), for comparison.
  // most_nodes, where not 0, stops it once about that many nodes are gone
  // through (`spent`). threads, where not 0, are the threads it shares a
  // deep iteration among, else every core; where `share` is given, as many
  // as it holds when each iteration starts.
  Searched Solve(const Pattern& P, const std::atomic<bool>* stop = nullptr, const OnSearchStep& on_step = {},
                 bool plain = false, std::int64_t most_nodes = 0, int threads = 0,
                 const std::atomic<int>* share = nullptr) const;

 private:
  Shape shape_;
  std::vector<std::unique_ptr<Database>> databases_;
};

// The pieces of the databases a shape's search is guided by: the quick ones,
// built in seconds and read whole by a one-off process in a blink.
std::vector<std::vector<int>> DatabasePieces(Shape shape);

// The pieces of the deep databases, far stronger bounds for shapes of 17
// to 22 pieces, built in minutes and read in a second; none for the others.
std::vector<std::vector<int>> DeepDatabasePieces(Shape shape);

}  // namespace solver
