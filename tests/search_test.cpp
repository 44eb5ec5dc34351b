#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pattern/apply.h"
#include "pattern/reach.h"
#include "search/database.h"
#include "search/fast.h"
#include "search/ida.h"
#include "study/searched.h"
#include "study/study.h"
#include "support/studies.h"
#include "text/lines.h"

// The search past the enumeration against the tables it stands in for: its
// databases are the fewest moves that bring their pieces home, and its
// answers are shortest.

namespace solver {
namespace {

// A uniform draw from the shape's arrangements that the moves reach.
Pattern Draw(Shape shape, std::mt19937_64& random) {
  const MoveGroup& group = MoveGroupOf(shape);
  for (;;) {
    Pattern P = Solved(shape);
    std::shuffle(P.begin() + 1, P.begin() + shape.pieces, random);
    if (group.Reaches(P.data())) return P;
  }
}

// A placement's distance is the least of the distances of the patterns
// that place those pieces so: every arrangement of shapes up to eight
// pieces, for a database of two pieces and one of all but one.
TEST(Database, HoldsTheFewestMovesThatBringItsPiecesHome) {
  for (const Shape shape : {Shape{6, 2}, Shape{7, 3}, Shape{7, 4}, Shape{8, 3}, Shape{8, 5}, Shape{8, 6}}) {
    for (const std::vector<int>& pieces : {std::vector<int>{3, 5}, std::vector<int>{2, 3, 4, 5, 6}}) {
      SCOPED_TRACE(Name(shape) + " of " + std::to_string(pieces.size()));
      const Study& study = StudyOf(shape);
      Database database(shape, pieces);
      database.Build();
      std::map<std::int64_t, int> fewest;
      Pattern P = Solved(shape);
      do {
        const Answer answer = study.Solve(P);
        if (answer.fault.fault != Fault::None) continue;
        int at[kMostPlaced];
        for (std::size_t i = 0; i < pieces.size(); i++)
          at[i] = static_cast<int>(std::find(P.begin(), P.end(), pieces[i]) - P.begin());
        const std::int64_t r = database.steps().Rank(at);
        auto [entry, fresh] = fewest.emplace(r, answer.distance);
        if (!fresh) entry->second = std::min(entry->second, answer.distance);
      } while (std::next_permutation(P.begin() + 1, P.begin() + shape.pieces));
      for (std::int64_t r = 0; r < database.steps().ranks(); r++) {
        const auto found = fewest.find(r);
        if (found == fewest.end()) {
          ASSERT_EQ(database.Cell(r), 0) << r;
          continue;
        }
        ASSERT_EQ(database.Cell(r), (found->second % 3) + 1) << r;
        ASSERT_EQ(database.Distance(r), found->second) << r;
      }
    }
  }
}

// Whole distances, kept for the dual lookups, are the distances the two-bit
// cells walk down to, 15 for those past it: twelve by twos' placements of
// six pieces reach 15 and more, thirteen by sixes' do not, and there they
// make the same two-bit cells as the build (1320 placements of three: a
// last word of cells part full).
TEST(Database, WholeDistancesAreTheWalkedOnes) {
  for (const auto& [shape, pieces] : std::vector<std::pair<Shape, std::vector<int>>>{
           {Shape{12, 2}, {2, 3, 4, 5, 6, 7}}, {Shape{13, 6}, {2, 3, 4, 5, 6, 7}}, {Shape{13, 6}, {2, 3, 4}}}) {
    SCOPED_TRACE(Name(shape) + " of " + std::to_string(pieces.size()));
    Database database(shape, pieces);
    database.KeepWhole();
    database.Build();
    ASSERT_TRUE(database.whole());
    EXPECT_EQ(database.levels() > Database::kMostWhole, shape.window == 2);
    for (std::int64_t r = 0; r < database.steps().ranks(); r += 5) {
      if (database.Cell(r) == 0) continue;
      ASSERT_EQ(database.Whole(r), std::min(database.Distance(r), Database::kMostWhole)) << r;
    }
    // Within a nibble's levels, the two-bit cells made from them are the built ones.
    if (database.levels() > Database::kMostWhole) continue;
    const std::vector<std::uint8_t> built(database.cells(), database.cells() + database.bytes());
    std::fill(database.cells(), database.cells() + database.bytes(), 0);
    database.CellsFromWhole();
    EXPECT_TRUE(std::equal(built.begin(), built.end(), database.cells()));
  }
}

// Ranks and placements round trip, and a child is the move made.
TEST(Database, PlacementsRankInOrderAndStepAsTheMoves) {
  for (const Shape shape : {Shape{10, 4}, Shape{11, 5}, Shape{16, 6}, Shape{20, 7}}) {
    SCOPED_TRACE(Name(shape));
    const PlacementSteps steps(shape, {2, 3, 5, 8});
    EXPECT_EQ(steps.Rank(std::vector<int>{1, 2, 4, 7}.data()), 0);
    std::mt19937_64 random(7);
    for (int k = 0; k < 2000; k++) {
      const std::int64_t r = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(steps.ranks()));
      int at[kMostPlaced];
      steps.Unrank(r, at);
      ASSERT_EQ(steps.Rank(at), r);
      const int m = 1 + static_cast<int>(random() % static_cast<std::uint64_t>(shape.moves()));
      for (int i = 0; i < 4; i++)
        if (at[i] >= m && at[i] < m + shape.window) at[i] = (2 * m) + shape.window - 1 - at[i];
      ASSERT_EQ(steps.Child(r, m), steps.Rank(at));
    }
  }
}

// Every searched answer is as long as the table's and solves the pattern;
// random reachable patterns of every shape of 5 to 11 pieces.
TEST(Search, AnswersAreShortest) {
  std::mt19937_64 random(42);
  for (int pieces = 5; pieces <= 11; pieces++)
    for (int window = 2; window < pieces; window++) {
      const Shape shape{pieces, window};
      SCOPED_TRACE(Name(shape));
      const Study& study = StudyOf(shape);
      const Searcher searcher(shape);
      for (int k = 0; k < 12; k++) {
        const Pattern P = Draw(shape, random);
        const Searched found = searcher.Solve(P);
        ASSERT_FALSE(found.stopped);
        ASSERT_EQ(found.distance, study.Solve(P).distance) << PatternString(P, pieces);
        Pattern Q = P;
        ASSERT_EQ(ApplyMoves(shape, Q, found.moves, found.distance), found.distance);
        ASSERT_EQ(Q, Solved(shape)) << PatternString(P, pieces);
      }
    }
}

// Of the shortest strings, the first in move order, whatever the search
// prunes and however its threads share the tree: against the first of
// every shortest string of patterns of 9 pieces (searched on one thread)
// and of 11 (deep enough to be shared).
TEST(Search, AnswersTheFirstShortestString) {
  std::mt19937_64 random(3);
  for (const Shape shape : {Shape{9, 3}, Shape{9, 4}, Shape{9, 5}, Shape{11, 3}, Shape{11, 4}, Shape{11, 6}}) {
    SCOPED_TRACE(Name(shape));
    const Study& study = StudyOf(shape);
    const Searcher searcher(shape);
    for (int k = 0; k < 30; k++) {
      const Pattern P = Draw(shape, random);
      std::string first;
      study.EachShortest(P, Target(shape), [&](const char* moves, int length) {
        first.assign(moves, static_cast<std::size_t>(length));
        return false;
      });
      const Searched found = searcher.Solve(P);
      EXPECT_EQ(std::string(found.moves, static_cast<std::size_t>(found.distance)), first)
          << PatternString(P, shape.pieces);
    }
  }
}

// Near the solved pattern too: every pattern one or two moves out, searched
// over databases of two pieces each, which bound two moves that commute as
// one; the last move, found without them, must leave the next bound to try.
TEST(Search, AnswersPatternsNearTheSolvedOne) {
  for (const Shape shape : {Shape{11, 3}, Shape{12, 4}}) {
    SCOPED_TRACE(Name(shape));
    const Study& study = StudyOf(shape);
    const Searcher searcher(shape, {{2, 3}});
    for (int a = 1; a <= shape.moves(); a++)
      for (int b = 0; b <= shape.moves(); b++) {
        Pattern P = Solved(shape);
        const char moves[] = {MoveChar(a), MoveChar(b)};
        ASSERT_EQ(ApplyMoves(shape, P, moves, b == 0 ? 1 : 2), b == 0 ? 1 : 2);
        const Searched found = searcher.Solve(P);
        ASSERT_FALSE(found.stopped) << PatternString(P, shape.pieces);
        ASSERT_EQ(found.distance, study.Solve(P).distance) << PatternString(P, shape.pieces);
      }
  }
}

// Databases of more pieces bound closer and answer the same: databases of
// four, seven and nine pieces of thirteen by sixes, and two groups, against
// the table on uniform patterns, 15 to 18 moves out. A search given too few
// nodes says so, and leaves no answer.
TEST(Search, LargerDatabasesAnswerAsTheSmallOnes) {
  const Shape shape{13, 6};
  const Study& study = StudyOf(shape);
  const std::vector<std::vector<std::vector<int>>> choices = {
      {{2, 3, 4, 5}}, {{2, 3, 4, 5, 6, 7, 8}}, {{2, 3, 4, 5, 6, 7, 8, 9, 10}}, {{2, 3, 4, 5, 6}, {7, 8, 9, 10, 11}}};
  std::vector<std::unique_ptr<Searcher>> searchers;
  for (const auto& groups : choices) searchers.push_back(std::make_unique<Searcher>(shape, groups));
  std::mt19937_64 random(5);
  for (int k = 0; k < 6; k++) {
    const Pattern P = Draw(shape, random);
    const int distance = study.Solve(P).distance;
    for (const auto& searcher : searchers) {
      const Searched found = searcher->Solve(P);
      ASSERT_EQ(found.distance, distance) << PatternString(P, shape.pieces);
      Pattern Q = P;
      ASSERT_EQ(ApplyMoves(shape, Q, found.moves, found.distance), found.distance);
      ASSERT_EQ(Q, Solved(shape));
    }
    const Searched spent = searchers[0]->Solve(P, nullptr, {}, false, 1);
    EXPECT_TRUE(spent.spent && spent.stopped) << PatternString(P, shape.pieces);
  }
}

// The inverse pattern's lookups bound closer and answer the same: the same
// first shortest string as the search without them, through no more nodes
// (on one thread),
// on uniform patterns of thirteen by sixes against the table, and of eleven
// by fours and twelve by fives over small databases, whose bounds the dual
// ones pass most often.
TEST(Search, DualLookupsAnswerAsWithout) {
  std::mt19937_64 random(11);
  for (const auto& [shape, pieces] : std::vector<std::pair<Shape, std::vector<int>>>{
           {Shape{13, 6}, {2, 3, 4, 5, 6, 7, 8}}, {Shape{11, 4}, {2, 3, 4}}, {Shape{12, 5}, {2, 3, 4, 5, 6}}}) {
    SCOPED_TRACE(Name(shape));
    const Study& study = StudyOf(shape);
    const Searcher primary(shape, {pieces});
    const Searcher dual(shape, {pieces}, {}, true);
    for (int k = 0; k < 8; k++) {
      const Pattern P = Draw(shape, random);
      // On one thread, whose nodes do not depend on how threads share them.
      const Searched without = primary.Solve(P, nullptr, {}, false, 0, 1);
      const Searched with = dual.Solve(P, nullptr, {}, false, 0, 1);
      ASSERT_EQ(with.distance, study.Solve(P).distance) << PatternString(P, shape.pieces);
      EXPECT_EQ(std::string(with.moves, static_cast<std::size_t>(with.distance)),
                std::string(without.moves, static_cast<std::size_t>(without.distance)))
          << PatternString(P, shape.pieces);
      EXPECT_LE(with.nodes, without.nodes) << PatternString(P, shape.pieces);
    }
  }
}

// Every database a search may build fits one block of its file (at most
// 2^32 placements), for every window of the shapes that have deep ones.
TEST(Search, EveryDatabaseFitsItsFile) {
  for (int pieces = 16; pieces <= 23; pieces++)
    for (int window = 2; window < pieces; window++) {
      const Shape shape{pieces, window};
      std::vector<std::vector<int>> groups = DatabasePieces(shape);
      for (const std::vector<int>& deep : DeepDatabasePieces(shape)) groups.push_back(deep);
      for (const std::vector<int>& placed : groups)
        ASSERT_LE(PlacementSteps(shape, placed).ranks(), std::int64_t{UINT32_MAX}) << Name(shape);
    }
}

// The databases are kept beside the table file, read back whole, and
// built again, with the table file's note, where a byte of one is changed.
TEST(Search, DatabasesGoThroughTheirFiles) {
  const Shape shape{12, 4};
  TableChoice choice;
  choice.named = true;
  choice.path = testing::TempDir() + "search-12-4";
  const std::vector<int> pieces = DatabasePieces(shape)[0];
  const std::string path = SearchedStudy::DatabasePath(choice.path, pieces);
  std::remove(path.c_str());
  Pattern P = Solved(shape);
  std::reverse(P.begin() + 1, P.begin() + shape.pieces);
  const int distance = StudyOf(shape).Solve(P).distance;
  auto answer = [&](const SearchedStudy& searched) {
    bool stopped = false;
    return searched.Solve(P, Target(shape), nullptr, stopped).distance;
  };
  TableReport report;
  SearchedStudy built;
  ASSERT_TRUE(built.Start(shape, choice, report));
  EXPECT_TRUE(report.saved);
  EXPECT_FALSE(report.loaded);
  EXPECT_EQ(answer(built), distance);
  SearchedStudy read;
  ASSERT_TRUE(read.Start(shape, choice, report));
  EXPECT_TRUE(report.loaded);
  EXPECT_TRUE(report.notes.empty());
  EXPECT_EQ(answer(read), distance);
  // A byte of the cells, past the header and the index.
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  std::fseek(file, -100, SEEK_END);
  const int byte = std::fgetc(file);
  std::fseek(file, -100, SEEK_END);
  std::fputc(byte ^ 4, file);
  std::fclose(file);
  SearchedStudy again;
  ASSERT_TRUE(again.Start(shape, choice, report));
  EXPECT_FALSE(report.loaded);
  EXPECT_TRUE(report.saved);
  ASSERT_EQ(report.notes.size(), 1U);
  EXPECT_NE(report.notes[0].find("the table file " + path + " cannot be used ("), std::string::npos) << report.notes[0];
  EXPECT_NE(report.notes[0].find("it is built again"), std::string::npos);
  EXPECT_EQ(answer(again), distance);
  std::remove(path.c_str());
}

// Several patterns searched at once answer as each alone, in their places;
// a stop answers none.
TEST(Search, ManyAtOnceAnswerAsEachAlone) {
  const Shape shape{12, 4};
  TableChoice choice;
  choice.no_cache = true;
  TableReport report;
  SearchedStudy searched;
  ASSERT_TRUE(searched.Start(shape, choice, report));
  std::mt19937_64 random(8);
  std::vector<Pattern> P;
  for (int k = 0; k < 40; k++) P.push_back(Draw(shape, random));
  P[7] = Solved(shape);
  std::vector<Answer> answers(P.size());
  const auto count = static_cast<int>(P.size());
  ASSERT_EQ(searched.SolveMany(P.data(), count, answers.data(), Target(shape), nullptr), count);
  for (std::size_t i = 0; i < P.size(); i++) {
    bool stopped = false;
    const Answer alone = searched.Solve(P[i], Target(shape), nullptr, stopped);
    ASSERT_EQ(answers[i].distance, alone.distance) << PatternString(P[i], shape.pieces);
    ASSERT_EQ(std::string(answers[i].moves, static_cast<std::size_t>(answers[i].distance)),
              std::string(alone.moves, static_cast<std::size_t>(alone.distance)));
  }
  const std::atomic<bool> stop{true};
  EXPECT_EQ(searched.SolveMany(P.data(), count, answers.data(), Target(shape), &stop), 0);
}

// Draws from the group the moves generate reach every reachable pattern
// about as often, and nothing else: shapes whose groups are their whole
// index, a sixth of it (10 by sevens) and a handful (two moves).
TEST(Search, DrawsAreUniformOverTheReachablePatterns) {
  for (const Shape shape : {Shape{7, 3}, Shape{10, 7}, Shape{9, 7}}) {
    SCOPED_TRACE(Name(shape));
    const MoveGroup& group = MoveGroupOf(shape);
    const long long reachable = StudyOf(shape).reachable();
    std::mt19937_64 random(11);
    std::map<Pattern, int> seen;
    const long long draws = 200 * reachable;
    for (long long k = 0; k < draws; k++) {
      Pattern P{};
      group.Draw([&](std::size_t n) { return static_cast<std::size_t>(random() % n); }, P.data());
      ASSERT_EQ(StudyOf(shape).FaultOf(P).fault, Fault::None) << PatternString(P, shape.pieces);
      seen[P]++;
    }
    EXPECT_EQ(static_cast<long long>(seen.size()), reachable);
    for (const auto& [P, times] : seen) {
      EXPECT_GT(times, 120) << PatternString(P, shape.pieces);
      EXPECT_LT(times, 280) << PatternString(P, shape.pieces);
    }
  }
}

// A stop asked for before the search ends it at once.
TEST(Search, StopsWhenAsked) {
  const Shape shape{11, 3};
  const Searcher searcher(shape);
  const std::atomic<bool> stop{true};
  Pattern P = Solved(shape);
  std::reverse(P.begin() + 1, P.begin() + shape.pieces);
  const Searched found = searcher.Solve(P, &stop);
  EXPECT_TRUE(found.stopped);
}

// The fast answer solves the pattern, in no fewer moves than the table's
// distance, which its bound does not pass: beams narrow enough to miss the
// shortest and to run out of patterns (then widened), with no time for the
// exact search; and with time for it, which then ends with the shortest.
TEST(Fast, AnswersSolveAndBoundsHold) {
  std::mt19937_64 random(5);
  for (const Shape shape :
       {Shape{5, 2}, Shape{7, 4}, Shape{8, 3}, Shape{9, 5}, Shape{10, 4}, Shape{11, 6}, Shape{12, 6}, Shape{12, 7}}) {
    SCOPED_TRACE(Name(shape));
    const Study& study = StudyOf(shape);
    const Searcher searcher(shape);
    for (const FastLimits limits : {FastLimits{2, 0}, FastLimits{64, 0}, FastLimits{64, 60}}) {
      for (int k = 0; k < 8; k++) {
        const Pattern P = Draw(shape, random);
        const int distance = study.Solve(P).distance;
        const FastSearched found = SolveFast(searcher, P, limits);
        const std::string text = PatternString(P, shape.pieces);
        ASSERT_FALSE(found.stopped);
        ASSERT_GE(found.length, distance) << text;
        ASSERT_LE(found.bound, distance) << text;
        Pattern Q = P;
        ASSERT_EQ(ApplyMoves(shape, Q, found.moves, found.length), found.length) << text;
        ASSERT_EQ(Q, Solved(shape)) << text;
        if (limits.seconds > 0) {
          EXPECT_EQ(found.length, distance) << text;
          EXPECT_EQ(found.bound, distance) << text;
        }
      }
    }
  }
}

TEST(Fast, StopsWhenAsked) {
  const Shape shape{11, 3};
  const Searcher searcher(shape);
  const std::atomic<bool> stop{true};
  Pattern P = Solved(shape);
  std::reverse(P.begin() + 1, P.begin() + shape.pieces);
  EXPECT_TRUE(SolveFast(searcher, P, {}, &stop).stopped);
}

}  // namespace
}  // namespace solver
