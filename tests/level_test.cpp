#include "levels/level.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "classic/move_code.h"
#include "support.h"
#include "threads/threads.h"

namespace solver {
namespace {

int RankOf(const Pattern& p) { return Num(p.data()); }

// Builds all 15 levels once for the whole suite, checking the tables after
// each level and recording the level at which every rank first appears.
class FullBuild : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    seeded = std::make_unique<SeededTables>();
    level_of = std::make_unique<std::int8_t[]>(kRanks);
    for (int r = 0; r < kRanks; r++) level_of[r] = -1;
    level_of[0] = 0;
    for (int n = 1; n <= kLevels; n++) {
      dots[n] = 0;
      count[n] = Level(n, seeded->tables, [n] { dots[n]++; });
      CheckAfterLevel(n);
    }
  }

  static void TearDownTestSuite() { seeded.reset(); }

  static void CheckAfterLevel(int n) {
    int frontier = 0;
    for (int r = 0; r < kRanks; r++) {
      if (PatternB(seeded->tables, r) == 0) continue;
      frontier++;
      if (PatternB(seeded->tables, r) != seeded->tables.PatternA[r] || level_of[r] != -1)
        faults.push_back("PatternB[" + std::to_string(r) + "] after level " + std::to_string(n));
      level_of[r] = static_cast<std::int8_t>(n);
      if (faults.size() > 10) return;
    }
    if (frontier != kLeafs[n]) faults.push_back("level " + std::to_string(n) + " frontier " + std::to_string(frontier));
  }

  static std::unique_ptr<SeededTables> seeded;
  static std::unique_ptr<std::int8_t[]> level_of;
  static int dots[kLevels + 1];            // the level's calls of its progress callback
  static std::int64_t count[kLevels + 1];  // what it returned
  static std::vector<std::string> faults;
};

std::unique_ptr<SeededTables> FullBuild::seeded;

std::unique_ptr<std::int8_t[]> FullBuild::level_of;
int FullBuild::dots[kLevels + 1];
std::int64_t FullBuild::count[kLevels + 1];
std::vector<std::string> FullBuild::faults;

TEST_F(FullBuild, EachLevelReportsFortyChunksAndItsLeafs) {
  for (int n = 1; n <= kLevels; n++) {
    EXPECT_EQ(dots[n], 40) << "level " << n;
    EXPECT_EQ(count[n], kLeafs[n]) << "level " << n;
  }
}

TEST_F(FullBuild, FrontierIsExactlyTheNewestLevel) { EXPECT_TRUE(faults.empty()) << faults.front(); }

TEST_F(FullBuild, EveryPatternIsReachedAndTheSolvedOneKeepsCodeOne) {
  EXPECT_EQ(seeded->tables.PatternA[0], 1u);
  int unreached = 0;
  for (int r = 0; r < kRanks; r++) unreached += seeded->tables.PatternA[r] == 0;
  EXPECT_EQ(unreached, 0);
}

TEST_F(FullBuild, KnownCodes) {
  for (int m = 1; m <= kMoves; m++) {
    Pattern p = kSolved;
    move(p.data(), m);
    EXPECT_EQ(seeded->tables.PatternA[RankOf(p)], static_cast<std::uint64_t>(m + 1)) << "move " << m;
  }
  EXPECT_EQ(seeded->tables.PatternA[RankOf({1, 2, 3, 9, 8, 11, 10, 4, 5, 6, 7, 12})], 24u);
  // Reached at level 3 by 3,6,3 (code 148) and by 6,3,6 (code 241); the
  // parent after 6,3 has the higher rank, so its code stays.
  EXPECT_EQ(seeded->tables.PatternA[RankOf({1, 2, 3, 10, 11, 12, 7, 8, 9, 4, 5, 6})], 241u);
}

// Every code, decoded and applied to its own pattern, solves it in as many
// moves as the level that first reached it.
TEST_F(FullBuild, EveryMoveStringSolvesItsPatternInItsLevel) {
  int failures = 0;
  Pattern p{};
  for (int r = 0; r < kRanks && failures < 10; r++) {
    Pat(r, p.data());
    int moves = 0;
    for (std::uint64_t G = seeded->tables.PatternA[r]; G > 1 && moves <= kLevels; G = ParentCode(G)) {
      move(p.data(), LastMove(G));
      moves++;
    }
    if (p != kSolved || moves != level_of[r]) {
      ADD_FAILURE() << "rank " << r << " code " << seeded->tables.PatternA[r];
      failures++;
    }
  }
}

}  // namespace

// Work on the pool's threads: every part runs once, and what a part throws
// reaches the caller only once every part is done.
TEST(Threads, APartThatThrowsReachesTheCallerAfterEveryPart) {
  constexpr int kParts = 8;
  std::atomic<int> done{0};
  EXPECT_THROW(OnThreads(kParts,
                         [&](int part) {
                           if (part == 3) throw std::runtime_error("part 3");
                           std::this_thread::sleep_for(std::chrono::milliseconds(20));
                           done++;
                         }),
               std::runtime_error);
  EXPECT_EQ(done.load(), kParts - 1);
}

// A stage of a pipeline runs apart from its caller, and its failure is
// thrown at the Wait, once; the next work runs as before.
TEST(Threads, BackgroundWorkRunsApartAndItsFailureIsThrownAtTheWait) {
  Background stage;
  std::atomic<bool> release{false};
  std::atomic<bool> ran{false};
  stage.Run([&] {
    while (!release.load()) std::this_thread::yield();
    ran = true;
  });
  release = true;  // would never be set, were the work run before Run returned
  stage.Wait();
  EXPECT_TRUE(ran.load());
  stage.Run([] { throw std::runtime_error("stage"); });
  EXPECT_THROW(stage.Wait(), std::runtime_error);
  EXPECT_NO_THROW(stage.Wait());
  ran = false;
  stage.Run([&] { ran = true; });
  stage.Wait();
  EXPECT_TRUE(ran.load());
}

}  // namespace solver
