#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "levels/count.h"
#include "levels/distance_table.h"
#include "levels/internal/layer.h"
#include "levels/level.h"
#include "pattern/steps.h"

// Walks from a pattern towards the solved one through the neighbours one
// move closer, for any table and any shape. Distance(q) gives q's distance
// (q a neighbour of a reachable pattern, so reachable itself), and
// Neighbours gives a rank's neighbours by moves 1 to moves().

namespace solver {

// The parent of rank r among its neighbours: of those for which closer(q)
// holds, the one of highest rank. The neighbour by move m first differs
// from r at position m, so one by a lower move ranks above one by a higher
// move exactly when it ranks above r itself: from highest to lowest, the
// neighbours above by moves 1 to M, then those below by moves M to 1.
// Returns its move, 0 if none is closer. This is the tie-break of the level
// build (the highest parent's code stays), here for every walk; the level
// build's own kernels follow the same order.
template <class RankType, class Closer>
inline int ParentMove(RankType r, const RankType* neighbour, int moves, const Closer& closer) {
  for (int m = 1; m <= moves; m++)
    if (neighbour[m - 1] > r && closer(neighbour[m - 1])) return m;
  for (int m = moves; m >= 1; m--)
    if (neighbour[m - 1] < r && closer(neighbour[m - 1])) return m;
  return 0;
}

// Walks take the ranks of any shape, 64 bits.
using WalkRank = std::int64_t;

// A shape's child steps, made by the first walk that steps by them: a
// pattern or two is answered by making the moves instead (PatternNeighbours
// in levels/distance_table.cpp), without the milliseconds their deltas take.
class LazySteps {
 public:
  explicit LazySteps(Shape shape) : shape_(shape) {}
  const ShapeSteps& Get() const {
    const ShapeSteps* made = made_.load(std::memory_order_acquire);
    if (!made) {
      made = &StepsOf(shape_);
      made_.store(made, std::memory_order_release);
    }
    return *made;
  }

 private:
  Shape shape_;
  mutable std::atomic<const ShapeSteps*> made_{nullptr};
};

// Any shape's, by its child steps.
struct ShapeNeighbours {
  const LazySteps* steps;
  int move_count;
  int moves() const { return move_count; }
  void Of(WalkRank r, WalkRank* neighbour) const { steps->Get().Children(r, neighbour); }
};

// Distance holds a table's cells: Of(q) the distance of any rank q, -1 for
// a pattern the moves never reach, Reached(q) whether they reach it, and
// At(q, d) whether q, a neighbour of a pattern d - 1, d or d + 1 moves from
// solved, is d moves from it. Where kResidues, the cells tell a distance
// only mod 3 (enough for At), and Of is what a walk to solved finds.
template <class Distance, class Neighbours>
struct Walk {
  Distance distance;
  Neighbours neighbours;

  // The distance of rank r, -1 if the moves never reach it; for cells of
  // residues, the length of its walk, or most + 1 once that passes most.
  int DistanceOf(WalkRank r, int most = kMostLevels) const {
    if constexpr (!Distance::kResidues) {
      return distance.Of(r);
    } else {
      if (!distance.Reached(r)) return -1;
      int left = Unknown(r);
      int d = 0;
      for (; r != 0 && d <= most; d++, left--) {
        WalkRank neighbour[kMostMoves] = {};
        neighbours.Of(r, neighbour);
        const int m =
            ParentMove(r, neighbour, neighbours.moves(), [&](WalkRank q) { return distance.At(q, left - 1); });
        if (m == 0) return -1;  // not a complete table
        r = neighbour[m - 1];
      }
      return d;
    }
  }

  // Whether rank r, any rank, is d moves from solved.
  bool IsAt(WalkRank r, int d) const {
    if constexpr (!Distance::kResidues)
      return distance.Of(r) == d;
    else
      return distance.Reached(r) && distance.At(r, d) && DistanceOf(r, d) == d;
  }

  // A number that stands for rank r's distance in At where only its residue
  // is known: the residue, raised past every walk's length.
  int Unknown(WalkRank r) const {
    for (int d = 3 * kMostLevels; d < 3 * kMostLevels + 3; d++)
      if (distance.At(r, d)) return d;
    return 0;  // a rank the moves never reach: no walk
  }

  // The moves of rank r, reachable, as ParentMove chooses them; returns their
  // number. A walk that finds no parent is of a table that is not complete:
  // it keeps the moves found so far.
  int Moves(WalkRank r, char* moves) const {
    int left = 0;
    if (!distance.Reached(r)) return 0;
    if constexpr (Distance::kResidues)
      left = Unknown(r);
    else
      left = distance.Of(r);
    int taken = 0;
    while (Distance::kResidues ? r != 0 && taken < kMostLevels : left > 0) {
      WalkRank neighbour[kMostMoves] = {};
      neighbours.Of(r, neighbour);
      const int m = ParentMove(r, neighbour, neighbours.moves(), [&](WalkRank q) { return distance.At(q, left - 1); });
      if (m == 0) break;
      moves[taken++] = MoveChar(m);
      r = neighbour[m - 1];
      left--;
    }
    return taken;
  }

  // Up to 64 walks side by side: each step finds the neighbours of every
  // walk and asks for their cells first, then takes the steps.
  static constexpr int kLanes = 64;
  struct Lanes {
    int count;
    WalkRank r[kLanes];
    int left[kLanes];   // the distance of r[i], or what stands for it (Unknown)
    int taken[kLanes];  // the steps taken
    bool going[kLanes];
    WalkRank neighbour[kLanes][kMostMoves];
  };

  void StartLane(Lanes& lanes, int i, WalkRank r) const {
    lanes.r[i] = r;
    lanes.taken[i] = 0;
    if constexpr (Distance::kResidues) {
      lanes.left[i] = Unknown(r);
      lanes.going[i] = r != 0 && distance.Reached(r);
    } else {
      lanes.left[i] = distance.Of(r);
      lanes.going[i] = lanes.left[i] > 0;
    }
  }

  // Finds the neighbours of every walk still going; false once none is.
  bool FindNeighbours(Lanes& lanes) const {
    bool walking = false;
    for (int i = 0; i < lanes.count; i++) {
      if (!lanes.going[i]) continue;
      neighbours.Of(lanes.r[i], lanes.neighbour[i]);
      for (int k = 0; k < neighbours.moves(); k++) distance.Prefetch(lanes.neighbour[i][k]);
      walking = true;
    }
    return walking;
  }

  // Takes every walk one step to its parent. A walk that finds none is of a
  // table that is not complete: it keeps the moves found so far.
  void Step(Lanes& lanes, MoveString* moves) const {
    for (int i = 0; i < lanes.count; i++) {
      if (!lanes.going[i]) continue;
      const int want = lanes.left[i] - 1;
      const int m = ParentMove(lanes.r[i], lanes.neighbour[i], neighbours.moves(),
                               [&](WalkRank q) { return distance.At(q, want); });
      if (m == 0) {
        lanes.going[i] = false;
        continue;
      }
      moves[i][lanes.taken[i]++] = MoveChar(m);
      lanes.r[i] = lanes.neighbour[i][m - 1];
      lanes.left[i]--;
      if constexpr (Distance::kResidues)
        lanes.going[i] = lanes.r[i] != 0 && lanes.taken[i] < kMostLevels;
      else
        lanes.going[i] = lanes.left[i] > 0;
    }
  }

  void MovesMany(const WalkRank* rank, int count, MoveString* moves, int* length) const {
    Lanes lanes;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled lane by lane
    for (int start = 0; start < count; start += kLanes) {
      lanes.count = std::min(kLanes, count - start);
      for (int i = 0; i < lanes.count; i++) StartLane(lanes, i, rank[start + i]);
      while (FindNeighbours(lanes)) Step(lanes, moves + start);
      for (int i = 0; i < lanes.count; i++) length[start + i] = lanes.taken[i];
    }
  }

  // Every shortest string from rank r at `left` moves from solved, path[0..
  // done) taken so far; moves are tried in ascending order, so the strings
  // come in ascending order. False once each has asked to stop.
  bool Shortest(WalkRank r, int left, char* path, int done, const EachString& each) const {
    if (left == 0) return each(path, done);
    WalkRank neighbour[kMostMoves];
    neighbours.Of(r, neighbour);
    for (int m = 1; m <= neighbours.moves(); m++) {
      if (!distance.At(neighbour[m - 1], left - 1)) continue;
      path[done] = MoveChar(m);
      if (!Shortest(neighbour[m - 1], left - 1, path, done + 1, each)) return false;
    }
    return true;
  }

  // How many shortest move strings lead from rank r, d moves from solved, to
  // the solved pattern, counted a distance at a time over the patterns they
  // pass through: each step gathers the neighbours one move closer into the
  // next layer, adding up the counts of a neighbour met more than once. Two
  // layers are held at a time, each with room for what it can hold: the
  // moves times the patterns of the layer before, and no more than the
  // level it lies in. Throws std::bad_alloc where two would take more than
  // budget.bytes, before it asks for the memory.
  PathCount Count(WalkRank r, int d, const CountBudget& budget) const {
    auto layer = std::make_unique<CountLayer>(1);
    layer->Add(r, PathCount::Of(1));
    for (int left = d; left > 0; left--) {
      const std::uint64_t held = layer->held();
      std::uint64_t most = held * static_cast<std::uint64_t>(neighbours.moves());
      if (budget.level_size && budget.level_size[left - 1] > 0)
        most = std::min(most, static_cast<std::uint64_t>(budget.level_size[left - 1]));
      if (CountLayer::BytesFor(most) + CountLayer::BytesFor(held) > budget.bytes) throw std::bad_alloc();
      auto closer = std::make_unique<CountLayer>(most);
      AddCloser(*layer, left, *closer);
      layer = std::move(closer);
    }
    for (std::size_t i = 0; i < layer->slots(); i++)
      if (layer->Holds(i)) return layer->CountAt(i);
    return PathCount{};
  }

  // A batch of a layer's patterns, their neighbours, and which of those are
  // one move closer.
  static constexpr int kCountBatch = 32;
  struct CountBatch {
    int size = 0;
    std::size_t from[kCountBatch] = {};  // the patterns' slots in the layer
    WalkRank neighbour[kCountBatch][kMostMoves] = {};
    bool nearer[kCountBatch][kMostMoves] = {};
  };

  // Fills batch with the layer's next patterns from slot i on, their
  // neighbours' cells asked for; returns the slot after the last taken.
  std::size_t TakeBatch(const CountLayer& layer, std::size_t i, CountBatch& batch) const {
    for (batch.size = 0; i < layer.slots() && batch.size < kCountBatch; i++) {
      if (!layer.Holds(i)) continue;
      batch.from[batch.size] = i;
      neighbours.Of(layer.RankAt(i), batch.neighbour[batch.size]);
      for (int k = 0; k < neighbours.moves(); k++) distance.Prefetch(batch.neighbour[batch.size][k]);
      batch.size++;
    }
    return i;
  }

  // Adds the counts of the layer's patterns, `left` moves from solved, to
  // their neighbours one move closer, in closer: a batch at a time, the
  // neighbours' cells asked for first, then the slots of those one move
  // closer, then the counts added, so that the scattered reads overlap.
  void AddCloser(const CountLayer& layer, int left, CountLayer& closer) const {
    const int moves = neighbours.moves();
    CountBatch batch;
    for (std::size_t i = 0; i < layer.slots();) {
      i = TakeBatch(layer, i, batch);
      for (int b = 0; b < batch.size; b++)
        for (int k = 0; k < moves; k++) {
          batch.nearer[b][k] = distance.At(batch.neighbour[b][k], left - 1);
          if (batch.nearer[b][k]) closer.Prefetch(batch.neighbour[b][k]);
        }
      for (int b = 0; b < batch.size; b++)
        for (int k = 0; k < moves; k++)
          if (batch.nearer[b][k]) closer.Add(batch.neighbour[b][k], layer.CountAt(batch.from[b]));
    }
  }
};

}  // namespace solver
