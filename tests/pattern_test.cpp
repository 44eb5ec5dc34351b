/*
 * Checks the pattern primitives against hand-written cases, then against each other over the
 * tables' ranks. Num and Pat must be inverses, and move must reverse in place. The child-rank step
 * is then held to the slower path of Pat, move and Num, so its test means little unless the
 * earlier ones pass.
 */
#include "pattern/pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "classic/child.h"
#include "support.h"

namespace solver {
namespace {

TEST(Num, RanksOfKnownPatterns) {
  struct Case {
    Pattern pattern;
    int rank;
  };
  // Ranks follow dictionary order, so patterns with 1 first fill 0 to kRanks - 1 and a leading 2
  // starts at kRanks.
  const Case cases[] = {
      {kSolved, 0},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 11}, 1},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10, 12}, 2},
      {{1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}, kRanks - 1},
      {{2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, kRanks},
      {{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 12 * kRanks - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Num(c.pattern.data()), c.rank) << c.rank;
    Pattern p{};
    Pat(c.rank, p.data());
    EXPECT_EQ(p, c.pattern) << c.rank;
  }
}

TEST(Num, ProperPatternWithoutOneFirstIsOutsideTheTables) {
  Pattern p = kSolved;
  for (int first = 2; first <= 12; first++) {
    // Swaps 1 with the piece `first`; the same swap below restores p for the next round.
    std::swap(p[0], p[first - 1]);
    EXPECT_GE(Num(p.data()), kRanks) << first;
    std::swap(p[0], p[first - 1]);
  }
}

TEST(Move, ReversesSixPositionsFromItsNumber) {
  struct Case {
    int n;
    Pattern after;
  };
  const Case cases[] = {
      {1, {1, 7, 6, 5, 4, 3, 2, 8, 9, 10, 11, 12}},
      {3, {1, 2, 3, 9, 8, 7, 6, 5, 4, 10, 11, 12}},
      {6, {1, 2, 3, 4, 5, 6, 12, 11, 10, 9, 8, 7}},
  };
  for (const Case& c : cases) {
    Pattern p = kSolved;
    move(p.data(), c.n);
    EXPECT_EQ(p, c.after) << c.n;
    move(p.data(), c.n);
    EXPECT_EQ(p, kSolved) << "move " << c.n << " twice";
  }
}

TEST(Move, ThreeThenFive) {
  Pattern p = kSolved;
  move(p.data(), 3);
  // Move 3 leaves 7 6 5 4 10 11 in positions 6 to 11, which move 5 turns into 11 10 4 5 6 7.
  move(p.data(), 5);
  EXPECT_EQ(p, (Pattern{1, 2, 3, 9, 8, 11, 10, 4, 5, 6, 7, 12}));
}

// Every rank of the tables unranks to a pattern with 1 first and ranks back.
TEST(Pat, RoundTripOverEveryRank) {
  Pattern p{};
  int failures = 0;
  for (int r = 0; r < kRanks && failures < 10; r++) {
    Pat(r, p.data());
    if (p[0] != 1 || Num(p.data()) != r) {
      ADD_FAILURE() << "rank " << r;
      failures++;
    }
  }
}

// The child-rank step against unrank, move, rank. A stride of 11, prime to
// every block count, meets every block of every move.
TEST(Children, MatchUnrankMoveRank) {
  const ChildSteps& steps = Steps();
  int failures = 0;
  for (int r = 0; r < kRanks && failures < 10; r += 11) {
    int child[kMoves];
    Children(steps, r, child);
    for (int m = 1; m <= kMoves; m++) {
      Pattern p{};
      // move changes p in place, so each move needs the parent unranked again.
      Pat(r, p.data());
      move(p.data(), m);
      if (child[m - 1] != Num(p.data())) {
        ADD_FAILURE() << "rank " << r << " move " << m;
        failures++;
      }
    }
  }
}

}  // namespace
}  // namespace solver
