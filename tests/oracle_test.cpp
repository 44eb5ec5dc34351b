#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <sstream>
#include <string>

#include "classic/level.h"
#include "plain_level.h"
#include "support.h"

// The fast level build against the plain one: after every level the progress, the count,
// PatternA and the newest level must be identical, and the bitmaps must agree
// with PatternA.

namespace solver {
namespace {

struct Plain {
  PlainTables tables{};
  Plain() {
    if (!ObtainPlainTables(tables)) throw std::bad_alloc();
  }
  ~Plain() { ReleasePlainTables(tables); }
  Plain(const Plain&) = delete;
  Plain& operator=(const Plain&) = delete;
};

// The first rank at which the fast tables differ from the plain ones, or -1.
int FirstDifference(const CodeTables& fast, const PlainTables& plain) {
  for (int r = 0; r < kRanks; r++) {
    if (fast.PatternA[r] != plain.PatternA[r] || PatternB(fast, r) != plain.PatternB[r] ||
        Has(fast.reached, r) != (fast.PatternA[r] != 0) || plain.PatternC[r] != 0)
      return r;
  }
  return -1;
}

std::string Name(int threads, Expand how) {
  return std::to_string(threads) + " threads, " +
         (how == Expand::Push   ? "push"
          : how == Expand::Pull ? "pull"
                                : "auto");
}

// Builds levels 1 to last with the plain build and the fast one in step.
void CompareUpTo(int last, int threads, Expand how) {
  Plain plain;
  SeededTables fast;
  for (int n = 1; n <= last; n++) {
    SCOPED_TRACE("level " + std::to_string(n) + ", " + Name(threads, how));
    std::string plain_dots;
    const int plain_count = PlainLevel(n, plain.tables, [&] { plain_dots += '.'; });
    std::string dots;
    const std::int64_t count = Level(
        n, fast.tables, [&] { dots += '.'; }, threads, how);
    EXPECT_EQ(dots, plain_dots);
    EXPECT_EQ(count, plain_count);
    ASSERT_EQ(FirstDifference(fast.tables, plain.tables), -1);
  }
}

// On every run: both ways of expanding, on one thread and on more threads
// than cores, each against its own plain build in turn.
TEST(FastLevel, MatchesPlainBuildForTheFirstLevels) {
  CompareUpTo(7, 1, Expand::Push);
  CompareUpTo(7, 3, Expand::Push);
  CompareUpTo(7, 3, Expand::Pull);
}

TEST(FastLevel, MatchesPlainBuildForAllLevels) { CompareUpTo(kLevels, LevelThreads(), Expand::Auto); }

// Push and pull each through all fifteen levels, the one on one thread, the
// other on three: the same tables after every level. With the plain build's
// agreement with Auto above, each way is right at every level, where Auto
// uses only one.
TEST(FastLevel, PushAndPullAgreeAtEveryLevel) {
  SeededTables push;
  SeededTables pull;
  for (int n = 1; n <= kLevels; n++) {
    SCOPED_TRACE("level " + std::to_string(n));
    std::string push_dots;
    std::string pull_dots;
    EXPECT_EQ(Level(
                  n, push.tables, [&] { push_dots += '.'; }, 1, Expand::Push),
              Level(
                  n, pull.tables, [&] { pull_dots += '.'; }, 3, Expand::Pull));
    EXPECT_EQ(push_dots, pull_dots);
    ASSERT_EQ(std::memcmp(push.tables.PatternA, pull.tables.PatternA, kTableBytes), 0);
    ASSERT_EQ(std::memcmp(push.tables.frontier, pull.tables.frontier, kBitmapBytes), 0);
    ASSERT_EQ(std::memcmp(push.tables.reached, pull.tables.reached, kBitmapBytes), 0);
  }
}

}  // namespace
}  // namespace solver
