#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "levels/solution.h"
#include "pattern/child.h"

// Walks from a pattern towards the solved one through the neighbours one
// move closer, for any way of telling a rank's distance: the move codes of
// the full tables or the distances of the compact one. DistanceOf(q) gives
// q's distance, or -1 while q is unreached.

namespace solver {

template <class DistanceOf>
struct ShortestWalk {
  const DistanceOf& distance_of;
  const ChildSteps& steps;
  ShortestStrings& found;
  char path[kLevels];

  // Moves from rank r at `left` moves from the solved pattern, path[0..done)
  // taken so far; moves are tried in ascending order, so the strings come in
  // ascending order.
  void From(int r, int left, int done) {
    if (left == 0) {
      if (found.count == kMostShortest) return;
      for (int i = 0; i < done; i++) found.moves[found.count][i] = path[i];
      found.count++;
      return;
    }
    int neighbour[kMoves];
    Children(steps, r, neighbour);
    for (int m = 1; m <= kMoves; m++) {
      if (distance_of(neighbour[m - 1]) != left - 1) continue;
      path[done] = static_cast<char>('0' + m);
      From(neighbour[m - 1], left - 1, done + 1);
    }
  }
};

// Every shortest move string from rank r, d moves from solved.
template <class DistanceOf>
void WalkShortest(const DistanceOf& distance_of, int r, int d, ShortestStrings& found) {
  found.count = 0;
  found.length = d;
  ShortestWalk<DistanceOf> walk{distance_of, Steps(), found, {}};
  walk.From(r, d, 0);
}

// How many shortest move strings lead from rank r, d moves from solved, to
// the solved pattern, counted a distance at a time over the patterns they
// pass through: each step gathers the neighbours one move closer, adding up
// the counts of a neighbour met more than once.
template <class DistanceOf>
std::uint64_t CountPaths(const DistanceOf& distance_of, int r, int d) {
  const ChildSteps& steps = Steps();
  std::vector<std::pair<int, std::uint64_t>> layer = {{r, 1}};
  std::vector<std::pair<int, std::uint64_t>> closer;
  for (int left = d; left > 0; left--) {
    closer.clear();
    for (const auto& [rank, paths] : layer) {
      int neighbour[kMoves];
      Children(steps, rank, neighbour);
      for (int q : neighbour)
        if (distance_of(q) == left - 1) closer.emplace_back(q, paths);
    }
    std::sort(closer.begin(), closer.end());
    layer.clear();
    for (const auto& [rank, paths] : closer) {
      if (!layer.empty() && layer.back().first == rank)
        layer.back().second += paths;
      else
        layer.emplace_back(rank, paths);
    }
  }
  return layer.empty() ? 0 : layer.front().second;
}

}  // namespace solver
