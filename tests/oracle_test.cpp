#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "level.h"
#include "plain_level.h"

// The fast level build against the plain one, side by side: after every level
// all three tables and the output must be identical.

namespace {

const int kSolved[kPositions] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

struct Build {
  Tables tables{};
  Build() {
    if (!ObtainTables(tables)) throw std::bad_alloc();
    Seed(tables, kSolved);
  }
  ~Build() { ReleaseTables(tables); }
  Build(const Build&) = delete;
  Build& operator=(const Build&) = delete;
};

bool Same(const std::uint64_t* a, const std::uint64_t* b) { return std::memcmp(a, b, kTableBytes) == 0; }

// Builds levels 1 to last with the plain build and with each fast variant.
void CompareUpTo(int last, std::initializer_list<std::pair<int, Expand>> variants) {
  Build plain;
  std::vector<std::unique_ptr<Build>> fast;
  for (std::size_t i = 0; i < variants.size(); i++) fast.push_back(std::make_unique<Build>());
  for (int n = 1; n <= last; n++) {
    std::ostringstream plain_out;
    PlainLevel(n, plain.tables, plain_out);
    int i = 0;
    for (auto [threads, how] : variants) {
      SCOPED_TRACE("level " + std::to_string(n) + ", " + std::to_string(threads) + " threads, " +
                   (how == Expand::Push   ? "push"
                    : how == Expand::Pull ? "pull"
                                          : "auto"));
      Tables& t = fast[i++]->tables;
      std::ostringstream out;
      Level(n, t, out, threads, how);
      EXPECT_EQ(out.str(), plain_out.str());
      ASSERT_TRUE(Same(t.PatternA, plain.tables.PatternA));
      ASSERT_TRUE(Same(t.PatternB, plain.tables.PatternB));
      ASSERT_TRUE(Same(t.PatternC, plain.tables.PatternC));
    }
  }
}

// On every run: both ways of expanding, on one thread and on more threads
// than cores.
TEST(FastLevel, MatchesPlainBuildForTheFirstLevels) {
  CompareUpTo(7, {{1, Expand::Push}, {3, Expand::Push}, {3, Expand::Pull}});
}

TEST(FastLevel, MatchesPlainBuildForAllLevels) { CompareUpTo(kLevels, {{LevelThreads(), Expand::Auto}}); }

}  // namespace
