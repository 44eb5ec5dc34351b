#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "levels/count.h"
#include "levels/distance_table.h"
#include "pattern/child.h"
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

// The classic shape's neighbours, by its compiled-in child steps.
struct ClassicNeighbours {
  const ChildSteps& steps;
  static constexpr int moves() { return kMoves; }
  void Of(WalkRank r, WalkRank* neighbour) const {
    int child[kMoves];
    Children(steps, static_cast<int>(r), child);
    std::copy(child, child + kMoves, neighbour);
  }
};

// Any shape's.
struct ShapeNeighbours {
  const ShapeSteps& steps;
  int move_count;
  int moves() const { return move_count; }
  void Of(WalkRank r, WalkRank* neighbour) const { steps.Children(r, neighbour); }
};

template <class Distance, class Neighbours>
struct Walk {
  Distance distance;
  Neighbours neighbours;

  // The moves of rank r, d moves from solved, as ParentMove chooses them.
  int Moves(WalkRank r, int d, char* moves) const {
    for (int left = d, i = 0; left > 0; left--, i++) {
      WalkRank neighbour[kMostMoves];
      neighbours.Of(r, neighbour);
      const int m = ParentMove(r, neighbour, neighbours.moves(), [&](WalkRank q) { return distance(q) == left - 1; });
      if (m == 0) return i;  // not a complete table: the moves found so far
      moves[i] = MoveChar(m);
      r = neighbour[m - 1];
    }
    return d;
  }

  // Up to 64 walks side by side: each step finds the neighbours of every
  // walk and asks for their cells first, then takes the steps.
  static constexpr int kLanes = 64;
  struct Lanes {
    int count;
    WalkRank r[kLanes];
    int left[kLanes];
    WalkRank neighbour[kLanes][kMostMoves];
  };

  // Finds the neighbours of every walk still going; false once none is.
  bool FindNeighbours(Lanes& lanes) const {
    bool walking = false;
    for (int i = 0; i < lanes.count; i++) {
      if (lanes.left[i] == 0) continue;
      neighbours.Of(lanes.r[i], lanes.neighbour[i]);
      for (int k = 0; k < neighbours.moves(); k++) distance.Prefetch(lanes.neighbour[i][k]);
      walking = true;
    }
    return walking;
  }

  // Takes every walk one step to its parent.
  void Step(Lanes& lanes, MoveString* moves, int* length) const {
    for (int i = 0; i < lanes.count; i++) {
      if (lanes.left[i] == 0) continue;
      const int want = lanes.left[i] - 1;
      const int m = ParentMove(lanes.r[i], lanes.neighbour[i], neighbours.moves(),
                               [&](WalkRank q) { return distance(q) == want; });
      if (m == 0) {  // not a complete table: the moves found so far
        length[i] -= lanes.left[i];
        lanes.left[i] = 0;
        continue;
      }
      moves[i][length[i] - lanes.left[i]] = MoveChar(m);
      lanes.r[i] = lanes.neighbour[i][m - 1];
      lanes.left[i]--;
    }
  }

  void MovesMany(const WalkRank* rank, const int* distance_of, int count, MoveString* moves, int* length) const {
    Lanes lanes;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled lane by lane
    for (int start = 0; start < count; start += kLanes) {
      lanes.count = std::min(kLanes, count - start);
      for (int i = 0; i < lanes.count; i++) {
        lanes.r[i] = rank[start + i];
        lanes.left[i] = length[start + i] = distance_of[start + i];
      }
      while (FindNeighbours(lanes)) Step(lanes, moves + start, length + start);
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
      if (distance(neighbour[m - 1]) != left - 1) continue;
      path[done] = MoveChar(m);
      if (!Shortest(neighbour[m - 1], left - 1, path, done + 1, each)) return false;
    }
    return true;
  }

  // How many shortest move strings lead from rank r, d moves from solved, to
  // the solved pattern, counted a distance at a time over the patterns they
  // pass through: each step gathers the neighbours one move closer, adding
  // up the counts of a neighbour met more than once.
  PathCount Count(WalkRank r, int d) const {
    std::vector<std::pair<WalkRank, PathCount>> layer = {{r, PathCount::Of(1)}};
    std::vector<std::pair<WalkRank, PathCount>> closer;
    for (int left = d; left > 0; left--) {
      closer.clear();
      for (const auto& [rank, paths] : layer) {
        WalkRank neighbour[kMostMoves];
        neighbours.Of(rank, neighbour);
        for (int k = 0; k < neighbours.moves(); k++)
          if (distance(neighbour[k]) == left - 1) closer.emplace_back(neighbour[k], paths);
      }
      std::sort(closer.begin(), closer.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      layer.clear();
      for (const auto& [rank, paths] : closer) {
        if (!layer.empty() && layer.back().first == rank)
          layer.back().second += paths;
        else
          layer.emplace_back(rank, paths);
      }
    }
    return layer.empty() ? PathCount{} : layer.front().second;
  }
};

}  // namespace solver
