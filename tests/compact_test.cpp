#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "classic/code_table.h"
#include "classic/move_code.h"
#include "classic/solution.h"
#include "levels/distance_table.h"
#include "levels/level.h"
#include "study/random.h"
#include "study/study.h"
#include "support.h"

// The compact table against the move codes: the same levels, and for every
// rank the parent and move that the distances tell are those its code was
// made from, so that every move string read from the distances is the one
// its code holds. Then the study's answers from either table.

namespace solver {
namespace {

// Every third rank's moves, walked from the distances, are those its code
// holds.
TEST(Compact, EveryRanksMovesAreTheOnesItsCodeHolds) {
  SeededTables full;
  for (int n = 1; n <= kLevels; n++) Level(n, full.tables);
  Tables bitmaps{};
  ASSERT_TRUE(ObtainBitmaps(bitmaps, kClassic));
  Seed(bitmaps, kSolved.data());
  const std::size_t bytes = CellBytes(kClassic, 4);
  auto distances = std::make_unique<std::uint8_t[]>(bytes);
  std::memset(distances.get(), 0, bytes);
  for (int n = 1; n <= kLevels; n++) {
    EXPECT_EQ(Level(n, bitmaps), kLeafs[n]) << "level " << n;
    MarkCells(kClassic, 4, bitmaps.frontier, n, distances.get());
  }
  ReleaseTables(bitmaps);
  const auto table = CellTableOf(kClassic, 4, distances.get());
  int faults = 0;
  constexpr int kBatch = 4096;
  static MoveString moves[kBatch];
  std::int64_t rank[kBatch];
  int length[kBatch];
  for (int start = 0; start < kRanks && faults < 10; start += 3 * kBatch) {
    int count = 0;
    for (int r = start; r < std::min(kRanks, start + 3 * kBatch); r += 3) rank[count++] = r;
    table->MovesMany(rank, count, moves, length);
    for (int i = 0; i < count && faults < 10; i++) {
      const std::uint64_t code = full.tables.PatternA[rank[i]];
      char digits[kLevels];
      const int d = MoveDigits(code, digits);
      if (table->DistanceOf(rank[i]) != d || std::string(moves[i], length[i]) != std::string(digits, d)) {
        ADD_FAILURE() << "rank " << rank[i] << ": " << std::string(moves[i], length[i]) << ", code " << code;
        faults++;
      }
    }
  }
}

class BothTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    full = new Study();
    compact = new Study();
    ASSERT_TRUE(full->StartComplete());
    TableReport report;
    ASSERT_TRUE(compact->StartCompactAt(kClassic, "", report));
  }
  static void TearDownTestSuite() {
    delete full;
    delete compact;
  }
  static Study* full;
  static Study* compact;
};

Study* BothTables::full = nullptr;
Study* BothTables::compact = nullptr;

TEST_F(BothTables, TheSameAnswers) {
  for (int d = 0; d <= kLevels; d++) EXPECT_EQ(compact->level_size(d), full->level_size(d));
  // Many at once and one by one (which reads without the step tables), to
  // the solved pattern and towards a target.
  std::mt19937 random(5);
  constexpr int kPatterns = 20000;
  std::vector<Pattern> patterns(kPatterns, kSolved);
  for (Pattern& P : patterns) std::shuffle(P.begin() + 1, P.begin() + kPositions, random);
  Target target(kClassic);
  Target::Make(kClassic, {1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}, target);
  for (const Target& to : {Target(kClassic), target}) {
    std::vector<Answer> a(kPatterns);
    std::vector<Answer> b(kPatterns);
    full->SolveMany(patterns.data(), kPatterns, a.data(), to);
    compact->SolveMany(patterns.data(), kPatterns, b.data(), to);
    for (int i = 0; i < kPatterns; i++) {
      ASSERT_EQ(std::string(a[i].moves, a[i].distance), std::string(b[i].moves, b[i].distance)) << i;
      if (i % 100 == 0) {
        const Answer one = compact->Solve(patterns[i], to);
        ASSERT_EQ(std::string(one.moves, one.distance), std::string(a[i].moves, a[i].distance)) << i;
      }
    }
  }
  static ShortestStrings a;
  static ShortestStrings b;
  for (int i = 0; i < 200; i++) {
    full->Shortest(patterns[i], a);
    compact->Shortest(patterns[i], b);
    ASSERT_EQ(a.count, b.count);
    for (int k = 0; k < a.count; k++)
      ASSERT_EQ(std::memcmp(a.moves[k], b.moves[k], static_cast<std::size_t>(a.length)), 0);
    ASSERT_EQ(compact->CountShortest(patterns[i]), full->CountShortest(patterns[i]));
  }
  // Random draws, from the index and from the block counts.
  for (int level : {-1, 2, 14, 15}) {
    Draws x(*full, level, 8);
    Draws y(*compact, level, 8, level != 14);
    Pattern P{};
    Pattern Q{};
    Answer ax{};
    Answer ay{};
    for (int i = 0; i < 500; i++) {
      x.Next(P, ax);
      y.Next(Q, ay);
      ASSERT_EQ(P, Q);
      ASSERT_EQ(std::string(ax.moves, ax.distance), std::string(ay.moves, ay.distance));
    }
  }
}

}  // namespace
}  // namespace solver
