#include "classic/solution.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "classic/child.h"
#include "classic/code_table.h"
#include "classic/move_code.h"
#include "command/command.h"
#include "levels/distance_table.h"
#include "study/study.h"
#include "support.h"

// Reading solutions out of the complete list: the moves and distance of a
// code, every shortest move string, and the list command.

namespace solver {
namespace {

// The distance of a code, decoded the plain way, move by move.
int PlainDistance(std::uint64_t code) {
  int moves = 0;
  for (; code > 1; code = ParentCode(code)) moves++;
  return moves;
}

bool Solves(Pattern p, const char* moves, int length) {
  for (int i = 0; i < length; i++) move(p.data(), moves[i] - '0');
  return p == kSolved;
}

class CompleteList : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    seeded = std::make_unique<SeededTables>();
    for (int n = 1; n <= kLevels; n++) Level(n, seeded->tables);
    tables = seeded->tables;
  }
  static void TearDownTestSuite() { seeded.reset(); }

  // The number of shortest move strings from rank r, d moves from solved,
  // counted through Pat, move and Num.
  static int PlainCount(int r, int d) {
    if (d == 0) return r == 0 ? 1 : 0;
    Pattern p{};
    int count = 0;
    for (int m = 1; m <= kMoves; m++) {
      Pat(r, p.data());
      move(p.data(), m);
      const int q = Num(p.data());
      if (PlainDistance(tables.PatternA[q]) == d - 1) count += PlainCount(q, d - 1);
    }
    return count;
  }

  static std::unique_ptr<SeededTables> seeded;
  static CodeTables tables;
};

std::unique_ptr<SeededTables> CompleteList::seeded;
CodeTables CompleteList::tables{};

TEST(MoveDigits, DigitsAndDistanceOfCodes) {
  const std::pair<std::uint64_t, const char*> cases[] = {{0, ""},    {1, ""},    {2, "1"},    {7, "6"},    {8, "11"},
                                                         {24, "53"}, {43, "66"}, {44, "111"}, {241, "636"}};
  for (const auto& [code, expected] : cases) {
    char digits[kLevels];
    const int moves = MoveDigits(code, digits);
    EXPECT_EQ(std::string(digits, static_cast<std::size_t>(moves)), expected) << code;
    EXPECT_EQ(Distance(code), PlainDistance(code)) << code;
  }
  // Around the first code of every distance, all moves 1, and the last, all
  // moves 6: where the distance changes.
  std::uint64_t first = 1;
  std::uint64_t last = 1;
  for (int d = 1; d <= kLevels; d++) {
    first = ChildCode(first, 1);
    last = ChildCode(last, 6);
    for (std::uint64_t code : {first - 1, first, first + 1, last - 1, last, last + 1})
      EXPECT_EQ(Distance(code), std::min(PlainDistance(code), kLevels)) << code;
  }
  // Fifteen moves of 6, the largest code there can be, and one move less.
  std::uint64_t code = 1;
  for (int i = 0; i < kLevels; i++) code = ChildCode(code, 6);
  EXPECT_EQ(Distance(code), kLevels);
  EXPECT_EQ(Distance(ParentCode(code)), kLevels - 1);
}

// Every shortest string of rank r, read through the move codes' table.
std::vector<std::string> ShortestOf(const CodeTables& tables, int r) {
  std::vector<std::string> found;
  CodeTableOf(tables)->EachShortest(r, [&](const char* moves, int length) {
    found.emplace_back(moves, static_cast<std::size_t>(length));
    return true;
  });
  return found;
}

TEST_F(CompleteList, ShortestStringsOfTheTieBreakPattern) {
  const auto found = ShortestOf(tables, Num(Pattern{1, 2, 3, 10, 11, 12, 7, 8, 9, 4, 5, 6}.data()));
  EXPECT_EQ(found, (std::vector<std::string>{"363", "636"}));
}

// For patterns of many distances: as many strings as a plain count finds,
// in strictly ascending order, each solving the pattern in its distance, and
// the one answer of solve among them.
TEST_F(CompleteList, ShortestStringsAgreeWithAPlainCount) {
  std::vector<int> ranks = {0, Num(Pattern{1, 2, 3, 9, 8, 11, 10, 4, 5, 6, 7, 12}.data()),
                            Num(Pattern{1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}.data()),
                            Num(Pattern{1, 12, 2, 4, 3, 5, 7, 6, 8, 10, 9, 11}.data())};
  for (int i = 1; i <= 12; i++) ranks.push_back(static_cast<int>(i * 3326399LL % kRanks));
  for (int r : ranks) {
    SCOPED_TRACE("rank " + std::to_string(r));
    const auto found = ShortestOf(tables, r);
    const int d = PlainDistance(tables.PatternA[r]);
    EXPECT_EQ(static_cast<int>(found.size()), PlainCount(r, d));
    Pattern p{};
    Pat(r, p.data());
    char answer[kLevels];
    MoveDigits(tables.PatternA[r], answer);
    bool answer_found = false;
    for (std::size_t i = 0; i < found.size(); i++) {
      EXPECT_EQ(found[i].size(), static_cast<std::size_t>(d));
      EXPECT_TRUE(Solves(p, found[i].data(), d)) << found[i];
      if (i > 0) {
        EXPECT_LT(found[i - 1], found[i]);
      }
      answer_found |= found[i] == std::string(answer, static_cast<std::size_t>(d));
    }
    EXPECT_TRUE(answer_found);
  }
}

// Counting the shortest strings of every pattern, level by level: no pattern
// has more than kMostShortest, so a list of the classic shape is never cut
// short, and one has exactly that many.
TEST_F(CompleteList, NoPatternHasMoreShortestStringsThanRoomForThem) {
  auto distance = std::make_unique<std::int8_t[]>(kRanks);
  for (int r = 0; r < kRanks; r++) distance[r] = static_cast<std::int8_t>(PlainDistance(tables.PatternA[r]));
  auto count = std::make_unique<std::uint16_t[]>(kRanks);
  count[0] = 1;
  const ChildSteps& steps = Steps();
  int most = 0;
  for (int d = 1; d <= kLevels; d++) {
    for (int r = 0; r < kRanks; r++) {
      if (distance[r] != d) continue;
      int neighbour[kMoves];
      Children(steps, r, neighbour);
      int paths = 0;
      for (int q : neighbour)
        if (distance[q] == d - 1) paths += count[q];
      count[r] = static_cast<std::uint16_t>(std::min(paths, 65535));
      most = std::max(most, paths);
    }
  }
  EXPECT_EQ(most, kMostShortest);
}

TEST(ListCommand, LevelFifteenIsSeventyThreePatternsSolvedInFifteenMoves) {
  const char* const args[] = {"list", "--level", "15"};
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(RunCommand(3, args, in, out, err, false, false), 0) << err.str();
  std::istringstream lines(out.str());
  std::string line;
  int count = 0;
  int last_rank = -1;
  while (std::getline(lines, line)) {
    count++;
    std::istringstream fields(line);
    Pattern p{};
    for (int i = 0; i < kPositions; i++) fields >> p[static_cast<std::size_t>(i)];
    int distance = 0;
    std::string moves;
    fields >> distance >> moves;
    EXPECT_EQ(distance, kLevels) << line;
    EXPECT_TRUE(moves.size() == kLevels && Solves(p, moves.data(), kLevels)) << line;
    EXPECT_GT(Num(p.data()), last_rank) << "ascending rank order: " << line;
    last_rank = Num(p.data());
  }
  EXPECT_EQ(count, 73);
}

}  // namespace
}  // namespace solver
