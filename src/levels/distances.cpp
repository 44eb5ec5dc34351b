#include "levels/distances.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "levels/internal/walk.h"

namespace solver {

namespace {

// spread[b]: the byte b of a bitmap as the four bytes of distances its eight
// ranks take, each set bit a nibble 1; times n, a nibble n.
struct Spread {
  std::uint32_t spread[256];
  constexpr Spread() : spread{} {
    for (int b = 0; b < 256; b++)
      for (int k = 0; k < 8; k++)
        if (b >> k & 1) spread[b] |= std::uint32_t{1} << (4 * k);
  }
};
constexpr Spread kSpread;

}  // namespace

void MarkLevel(const std::uint64_t* level, int n, std::uint8_t* distances) {
  // Every rank is marked once, over nibbles still 0, so OR writes it: 16
  // ranks, 8 bytes of distances, at a time.
  const auto times = static_cast<std::uint64_t>(n);
  for (int w = 0; w < kWords; w++) {
    const std::uint64_t bits = level[w];
    if (!bits) continue;
    for (int k = 0; k < 4; k++) {
      const auto sixteen = static_cast<std::uint32_t>(bits >> (16 * k)) & 0xffff;
      if (!sixteen) continue;
      const std::uint64_t nibbles =
          (kSpread.spread[sixteen & 0xff] | std::uint64_t{kSpread.spread[sixteen >> 8]} << 32) * times;
      std::uint8_t* eight = distances + (static_cast<std::ptrdiff_t>(w) * 32 + static_cast<std::ptrdiff_t>(k) * 8);
      std::uint64_t old = 0;
      std::memcpy(&old, eight, sizeof old);
      old |= nibbles;
      std::memcpy(eight, &old, sizeof old);
    }
  }
}

int ParentOf(const std::uint8_t* distances, int r, int d, int& move) {
  // The neighbours from highest rank to lowest: those above r by moves 1 to
  // 6, then those below by moves 6 to 1 (the neighbour by move m first
  // differs from r at position m). The first one closer is the parent.
  int neighbour[kMoves];
  Children(Steps(), r, neighbour);
  for (int m = 1; m <= kMoves; m++) {
    const int q = neighbour[m - 1];
    if (q > r && DistanceAt(distances, q) == d - 1) {
      move = m;
      return q;
    }
  }
  for (int m = kMoves; m >= 1; m--) {
    const int q = neighbour[m - 1];
    if (q < r && DistanceAt(distances, q) == d - 1) {
      move = m;
      return q;
    }
  }
  move = 0;
  return -1;  // none: the table is not a complete one
}

namespace {

// The parent of rank r, left moves from solved, among its neighbours, as
// ParentOf chooses it: above by moves 1 to 6, then below by moves 6 to 1.
// Returns its move, 0 if none is closer.
int ParentMove(const std::uint8_t* distances, int r, int left, const int* neighbour) {
  for (int m = 1; m <= kMoves; m++)
    if (neighbour[m - 1] > r && DistanceAt(distances, neighbour[m - 1]) == left - 1) return m;
  for (int m = kMoves; m >= 1; m--)
    if (neighbour[m - 1] < r && DistanceAt(distances, neighbour[m - 1]) == left - 1) return m;
  return 0;
}

// Up to 64 walks side by side: each step finds the neighbours of every walk
// and asks for their distances first, then takes the steps.
struct Walks {
  static constexpr int kLanes = 64;
  int lanes;
  int r[kLanes];
  int left[kLanes];
  int neighbour[kLanes][kMoves];

  bool FindNeighbours(const std::uint8_t* distances, const ChildSteps& steps) {
    bool walking = false;
    for (int i = 0; i < lanes; i++) {
      if (left[i] == 0) continue;
      Children(steps, r[i], neighbour[i]);
      for (int q : neighbour[i]) __builtin_prefetch(&distances[q >> 1]);
      walking = true;
    }
    return walking;
  }

  void Step(const std::uint8_t* distances, char (*moves)[kLevels], int* length) {
    for (int i = 0; i < lanes; i++) {
      if (left[i] == 0) continue;
      const int m = ParentMove(distances, r[i], left[i], neighbour[i]);
      if (m == 0) {  // not a complete table: the moves found so far
        length[i] -= left[i];
        left[i] = 0;
        continue;
      }
      moves[i][length[i] - left[i]] = static_cast<char>('0' + m);
      r[i] = neighbour[i][m - 1];
      left[i]--;
    }
  }
};

}  // namespace

void MovesOfMany(const std::uint8_t* distances, const int* rank, int count, char (*moves)[kLevels], int* length) {
  const ChildSteps& steps = Steps();
  Walks walks{};
  for (int start = 0; start < count; start += Walks::kLanes) {
    walks.lanes = std::min(Walks::kLanes, count - start);
    for (int i = 0; i < walks.lanes; i++) {
      walks.r[i] = rank[start + i];
      __builtin_prefetch(&distances[walks.r[i] >> 1]);
    }
    for (int i = 0; i < walks.lanes; i++) walks.left[i] = length[start + i] = DistanceAt(distances, walks.r[i]);
    while (walks.FindNeighbours(distances, steps)) walks.Step(distances, moves + start, length + start);
  }
}

int MovesOfPattern(const std::uint8_t* distances, Pattern P, char* moves) {
  // As ParentOf, with the neighbours made and ranked instead of stepped to:
  // no step tables, for an answer or two.
  int r = Num(P.data());
  const int d = DistanceAt(distances, r);
  for (int left = d, i = 0; left > 0; left--, i++) {
    Pattern neighbour[kMoves];
    int rank[kMoves];
    for (int m = 1; m <= kMoves; m++) {
      neighbour[m - 1] = P;
      move(neighbour[m - 1].data(), m);
      rank[m - 1] = Num(neighbour[m - 1].data());
    }
    int best = 0;
    for (int m = 1; m <= kMoves && best == 0; m++)
      if (rank[m - 1] > r && DistanceAt(distances, rank[m - 1]) == left - 1) best = m;
    for (int m = kMoves; m >= 1 && best == 0; m--)
      if (rank[m - 1] < r && DistanceAt(distances, rank[m - 1]) == left - 1) best = m;
    if (best == 0) return i;
    moves[i] = static_cast<char>('0' + best);
    P = neighbour[best - 1];
    r = rank[best - 1];
  }
  return d;
}

int MovesOf(const std::uint8_t* distances, int r, char* moves) {
  const int d = DistanceAt(distances, r);
  for (int left = d, i = 0; left > 0; left--, i++) {
    int m = 0;
    r = ParentOf(distances, r, left, m);
    if (r < 0) return i;
    moves[i] = static_cast<char>('0' + m);
  }
  return d;
}

namespace {

struct NibbleDistance {
  const std::uint8_t* distances;
  int operator()(int q) const { return DistanceAt(distances, q); }
};

}  // namespace

void ShortestOf(const std::uint8_t* distances, int r, ShortestStrings& found) {
  WalkShortest(NibbleDistance{distances}, r, DistanceAt(distances, r), found);
}

std::uint64_t CountOf(const std::uint8_t* distances, int r) {
  return CountPaths(NibbleDistance{distances}, r, DistanceAt(distances, r));
}

int RanksAtDistance(const std::uint8_t* distances, int d, int size, int* ranks) {
  int found = 0;
  for (int r = 0; r < kRanks && found <= size; r++) {
    ranks[found] = r;
    found += DistanceAt(distances, r) == d;
  }
  return found;
}

}  // namespace solver
