#include "levels/solution.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "levels/move_code.h"
#include "pattern/child.h"

namespace solver {

namespace {

// first[d] is the smallest code of d moves, all of them move 1:
// 1 + (6^d - 1) / 5.
struct FirstCodes {
  std::uint64_t first[kLevels + 1];
  constexpr FirstCodes() : first{} {
    first[0] = 1;
    for (int d = 1; d <= kLevels; d++) first[d] = ChildCode(first[d - 1], 1);
  }
};
constexpr FirstCodes kFirstCodes;

// Two moves at a time: for a code c of at least two moves, the last move m
// and the one before it m' fix (c - 1) mod 36 = (6m' + m) mod 36, and the
// code two moves back is (c + 28) / 36.
struct MovePairs {
  char digits[36][2];
  constexpr MovePairs() : digits{} {
    for (int before = 1; before <= kMoves; before++)
      for (int last = 1; last <= kMoves; last++) {
        digits[(6 * before + last) % 36][0] = static_cast<char>('0' + last);
        digits[(6 * before + last) % 36][1] = static_cast<char>('0' + before);
      }
  }
};
constexpr MovePairs kMovePairs;

struct Walk {
  const Tables& tables;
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
      const std::uint64_t code = tables.PatternA[neighbour[m - 1]];
      if (code == 0 || Distance(code) != left - 1) continue;
      path[done] = static_cast<char>('0' + m);
      From(neighbour[m - 1], left - 1, done + 1);
    }
  }
};

}  // namespace

namespace {

// by_width[w]: the distance of the smallest code of bit width w, 2^(w - 1).
// The first codes grow sixfold a move and the codes of one width only
// twofold, so a width spans at most two distances: one comparison tells.
struct DistanceByWidth {
  int by_width[65];
  constexpr DistanceByWidth() : by_width{} {
    for (int w = 1; w <= 64; w++) {
      const std::uint64_t smallest = std::uint64_t{1} << (w - 1);
      int d = 0;
      while (d < kLevels && smallest >= kFirstCodes.first[d + 1]) d++;
      by_width[w] = d;
    }
  }
};
constexpr DistanceByWidth kDistanceByWidth;

}  // namespace

int Distance(std::uint64_t code) {
  if (code <= 1) return 0;
  const int d = kDistanceByWidth.by_width[std::bit_width(code)];
  return d < kLevels && code >= kFirstCodes.first[d + 1] ? d + 1 : d;
}

int MoveDigits(std::uint64_t code, char* digits) {
  int left = Distance(code);
  const int moves = left;
  for (; left >= 2; left -= 2) {
    const char* pair = kMovePairs.digits[(code - 1) % 36];
    *digits++ = pair[0];
    *digits++ = pair[1];
    code = (code + 28) / 36;
  }
  if (left == 1) *digits = static_cast<char>('0' + LastMove(code));
  return moves;
}

void FindShortest(const Tables& tables, int r, ShortestStrings& found) {
  found.count = 0;
  found.length = Distance(tables.PatternA[r]);
  Walk walk{tables, Steps(), found, {}};
  walk.From(r, found.length, 0);
}

std::uint64_t CountShortest(const Tables& tables, int r) {
  // The patterns at one distance on the shortest strings, each with the
  // number of strings that reach it from r; a step gathers their neighbours
  // one move closer, adding up the counts of a neighbour met more than once.
  const ChildSteps& steps = Steps();
  std::vector<std::pair<int, std::uint64_t>> layer = {{r, 1}};
  std::vector<std::pair<int, std::uint64_t>> closer;
  for (int left = Distance(tables.PatternA[r]); left > 0; left--) {
    closer.clear();
    for (const auto& [rank, paths] : layer) {
      int neighbour[kMoves];
      Children(steps, rank, neighbour);
      for (int q : neighbour)
        if (tables.PatternA[q] != 0 && Distance(tables.PatternA[q]) == left - 1) closer.emplace_back(q, paths);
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

int RanksAt(const Tables& tables, int d, int size, int* ranks) {
  // The codes of d moves are exactly those from first[d] up to first[d + 1].
  const std::uint64_t low = kFirstCodes.first[d];
  const std::uint64_t high = d == kLevels ? ~std::uint64_t{0} : kFirstCodes.first[d + 1];
  // Written without a branch, as a level holds up to a third of all ranks:
  // every rank goes into the next place, which only one of the level keeps.
  int found = 0;
  for (int r = 0; r < kRanks && found <= size; r++) {
    const std::uint64_t code = tables.PatternA[r];
    ranks[found] = r;
    found += code >= low && code < high;
  }
  return found;
}

}  // namespace solver
