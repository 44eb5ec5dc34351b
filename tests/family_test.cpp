#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "levels/distance_table.h"
#include "levels/level.h"
#include "levels/plan.h"
#include "levels/search.h"
#include "pattern/reach.h"
#include "pattern/steps.h"
#include "study/random.h"
#include "study/study.h"
#include "study/table_file.h"
#include "support/studies.h"
#include "text/lines.h"

// Every shape of the puzzle, not only the classic one: answers against a
// plain breadth-first search for every shape of at most nine pieces, the
// closed forms of the swaps of two and of the widest window, patterns the
// moves never reach, and random draws.

namespace solver {
namespace {

// The shapes of 4 to `most` pieces, every window.
std::vector<Shape> ShapesUpTo(int most) {
  std::vector<Shape> shapes;
  for (int pieces = kFewestPieces; pieces <= most; pieces++)
    for (int window = 2; window < pieces; window++) shapes.push_back({pieces, window});
  return shapes;
}

// A pattern of the shape as a vector, for the plain search's map.
using Plain = std::vector<int>;

Plain PlainOf(Shape shape, const Pattern& P) { return Plain(P.begin(), P.begin() + shape.pieces); }

Plain Moved(Plain p, Shape shape, int m) {
  std::reverse(p.begin() + m, p.begin() + m + shape.window);
  return p;
}

// Breadth first from the solved pattern with patterns as plain vectors:
// every reachable pattern's distance, and how many shortest move strings
// lead from it to the solved one, independent of ranks and tables.
struct PlainSearch {
  std::map<Plain, int> distance;
  std::map<Plain, PathCount> paths;
  std::vector<long long> level_size;

  explicit PlainSearch(Shape shape) {
    Plain solved(static_cast<std::size_t>(shape.pieces));
    for (int i = 0; i < shape.pieces; i++) solved[static_cast<std::size_t>(i)] = i + 1;
    distance[solved] = 0;
    paths[solved] = PathCount::Of(1);
    std::vector<Plain> layer = {solved};
    for (int d = 1; !layer.empty(); d++) {
      level_size.push_back(static_cast<long long>(layer.size()));
      std::vector<Plain> next;
      for (const Plain& p : layer)
        for (int m = 1; m <= shape.moves(); m++) {
          const Plain q = Moved(p, shape, m);
          const auto [at, fresh] = distance.emplace(q, d);
          if (fresh) next.push_back(q);
          // Every move is its own inverse: q's strings through p are p's.
          if (at->second == d) paths[q] += paths[p];
        }
      layer = next;
    }
  }
};

// The moves solve P in the given number of moves.
bool Solves(Shape shape, Pattern P, const char* moves, int length) {
  return ApplyMoves(shape, P, moves, length) == length && P == Solved(shape);
}

TEST(Family, EveryAnswerOfEveryShapeUpToNinePiecesIsThePlainSearchs) {
  for (const Shape shape : ShapesUpTo(9)) {
    SCOPED_TRACE(Name(shape));
    const PlainSearch plain(shape);
    const Study& study = StudyOf(shape);
    ASSERT_EQ(study.levels() + 1, static_cast<int>(plain.level_size.size()));
    for (int d = 0; d <= study.levels(); d++)
      EXPECT_EQ(study.level_size(d), plain.level_size[static_cast<std::size_t>(d)]);
    EXPECT_EQ(study.reachable(), static_cast<long long>(plain.distance.size()));
    // Every pattern with 1 first, in rank order.
    Pattern P = Solved(shape);
    int listed = 0;  // patterns whose every string is checked
    do {
      const std::string name = PatternString(P, shape.pieces);
      const auto found = plain.distance.find(PlainOf(shape, P));
      if (found == plain.distance.end()) {
        ASSERT_EQ(study.FaultOf(P).fault, Fault::Unreachable) << name;
        ASSERT_EQ(study.Solve(P).fault.fault, Fault::Unreachable) << name;
        continue;
      }
      const int d = found->second;
      const Answer answer = study.Solve(P);
      ASSERT_EQ(answer.fault.fault, Fault::None);
      ASSERT_EQ(answer.distance, d) << name;
      ASSERT_TRUE(Solves(shape, P, answer.moves, d)) << name;
      const PathCount count = plain.paths.at(PlainOf(shape, P));
      ASSERT_EQ(study.CountShortest(P), count) << name;
      // The strings themselves where they are few: as many as counted,
      // ascending, each solving it, the answer among them.
      if (!count.FitsIn64() || count.word[0] > 200 || listed++ % 7 != 0) continue;
      std::vector<std::string> strings;
      study.EachShortest(P, Target(shape), [&](const char* moves, int length) {
        strings.emplace_back(moves, static_cast<std::size_t>(length));
        return true;
      });
      ASSERT_EQ(strings.size(), count.word[0]);
      ASSERT_TRUE(std::is_sorted(strings.begin(), strings.end()));
      ASSERT_EQ(std::adjacent_find(strings.begin(), strings.end()), strings.end());
      for (const std::string& s : strings) ASSERT_TRUE(Solves(shape, P, s.data(), d)) << s;
      ASSERT_NE(std::find(strings.begin(), strings.end(), std::string(answer.moves, static_cast<std::size_t>(d))),
                strings.end());
    } while (NextInRankOrder(shape, P.data()) >= 0);
    // The list of every reachable pattern, in rank order, with its answer.
    long long seen = 0;
    Pattern last{};
    study.EachPattern(-1, [&](const Pattern& Q, int changed, const Answer& answer) {
      EXPECT_EQ(answer.distance, plain.distance.at(PlainOf(shape, Q)));
      EXPECT_TRUE(seen == 0 || std::equal(Q.begin(), Q.begin() + changed, last.begin()));
      EXPECT_TRUE(seen == 0 || last < Q);
      last = Q;
      seen++;
      return true;
    });
    EXPECT_EQ(seen, study.reachable());
  }
}

// Swaps of two neighbours: a pattern's distance is its number of
// inversions, God's number is (N - 1)(N - 2) / 2 and the level sizes are
// the Mahonian numbers of N - 1 pieces.
TEST(Family, SwapsOfTwoCountInversions) {
  for (int pieces : {5, 8, 10, 12}) {
    const Shape shape{pieces, 2};
    SCOPED_TRACE(Name(shape));
    const Study& study = StudyOf(shape);
    const int n = pieces - 1;
    ASSERT_EQ(study.levels(), n * (n - 1) / 2);
    // Mahonian numbers: permutations of n by their inversions.
    std::vector<long long> mahonian = {1};
    for (int k = 2; k <= n; k++) {
      std::vector<long long> next(mahonian.size() + static_cast<std::size_t>(k - 1), 0);
      for (std::size_t i = 0; i < mahonian.size(); i++)
        for (int j = 0; j < k; j++) next[i + static_cast<std::size_t>(j)] += mahonian[i];
      mahonian = next;
    }
    for (int d = 0; d <= study.levels(); d++)
      EXPECT_EQ(study.level_size(d), mahonian[static_cast<std::size_t>(d)]) << d;
    std::mt19937 random(static_cast<unsigned>(pieces));
    for (int k = 0; k < 5000; k++) {
      Pattern P = Solved(shape);
      std::shuffle(P.begin() + 1, P.begin() + pieces, random);
      int inversions = 0;
      for (int i = 0; i < pieces; i++)
        for (int j = i + 1; j < pieces; j++)
          inversions += P[static_cast<std::size_t>(i)] > P[static_cast<std::size_t>(j)];
      ASSERT_EQ(study.Solve(P).distance, inversions) << PatternString(P, pieces);
    }
  }
}

TEST(Family, TheWidestWindowReachesOnePatternBesideSolved) {
  for (int pieces : {4, 7, 11, 12}) {
    const Study& study = StudyOf({pieces, pieces - 1});
    EXPECT_EQ(study.reachable(), 2) << pieces;
    EXPECT_EQ(study.levels(), 1) << pieces;
  }
}

TEST(Family, PatternsTheMovesNeverReachAreRefused) {
  struct Case {
    Shape shape;
    Pattern P;
  };
  const Case cases[] = {
      // Moves of 4 are even: one swap is out of reach.
      {{8, 4}, {1, 2, 3, 4, 5, 6, 8, 7}},
      // Moves of 3 keep every piece on the positions of its parity.
      {{10, 3}, {1, 3, 2, 4, 5, 6, 7, 8, 9, 10}},
      // 11 pieces by moves of 5: 7200 of 10! patterns.
      {{11, 5}, {1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.shape));
    const Study& study = StudyOf(c.shape);
    EXPECT_EQ(study.FaultOf(c.P).fault, Fault::Unreachable);
    const Answer answer = study.Solve(c.P);
    EXPECT_EQ(answer.fault.fault, Fault::Unreachable);
    ShortestStrings found;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled by Shortest
    EXPECT_EQ(study.Shortest(c.P, found).fault, Fault::Unreachable);
    EXPECT_EQ(found.count, 0);
    EXPECT_EQ(study.CountShortest(c.P), PathCount{});
    // A pattern on the way, moved once from solved, is reached.
    Pattern one = Solved(c.shape);
    Reverse(c.shape, one.data(), 1);
    EXPECT_EQ(study.Solve(one).distance, 1);
  }
  EXPECT_EQ(StudyOf({10, 3}).reachable(), 2880);
  EXPECT_EQ(StudyOf({11, 5}).reachable(), 7200);
  EXPECT_EQ(StudyOf({8, 4}).reachable(), 2520);
}

// The group the moves generate tells every arrangement the levels reach
// from those they never do, without a table: every arrangement of every
// shape of up to ten pieces, and how many are reached for eleven and twelve.
TEST(Family, TheMoveGroupReachesWhatTheLevelsReach) {
  for (const Shape shape : ShapesUpTo(12)) {
    SCOPED_TRACE(Name(shape));
    const MoveGroup& group = MoveGroupOf(shape);
    const Study& study = StudyOf(shape);
    EXPECT_EQ(group.Order(), static_cast<double>(study.reachable()));
    if (shape.pieces > 10) continue;
    Pattern P = Solved(shape);
    do {
      ASSERT_EQ(group.Reaches(P.data()), study.FaultOf(P).fault != Fault::Unreachable)
          << PatternString(P, shape.pieces);
    } while (std::next_permutation(P.begin() + 1, P.begin() + shape.pieces));
  }
}

// Draws over a shape where every rank is reachable and over one where few
// are: every reachable pattern about as often, none other ever.
TEST(Family, RandomDrawsAreUniformOverTheReachablePatterns) {
  for (const Shape shape : {Shape{6, 2}, Shape{8, 3}, Shape{7, 4}}) {
    SCOPED_TRACE(Name(shape));
    const Study& study = StudyOf(shape);
    const long long reachable = study.reachable();
    constexpr int kPerPattern = 100;
    std::map<Pattern, int> seen;
    Draws draws(study, -1, 17);
    Pattern P{};
    Answer answer{};
    for (long long i = 0; i < reachable * kPerPattern; i++) {
      draws.Next(P, answer);
      ASSERT_EQ(study.FaultOf(P).fault, Fault::None);
      ASSERT_TRUE(Solves(shape, P, answer.moves, answer.distance));
      seen[P]++;
    }
    ASSERT_EQ(static_cast<long long>(seen.size()), reachable);
    double chi_square = 0;
    for (const auto& [pattern, times] : seen) chi_square += std::pow(times - kPerPattern, 2) / kPerPattern;
    // The 0.9999 quantile of chi-square with k - 1 degrees of freedom is
    // below k - 1 + 4.9 sqrt(2 (k - 1)) for these k.
    const double dof = static_cast<double>(reachable - 1);
    EXPECT_LT(chi_square, dof + 4.9 * std::sqrt(2 * dof)) << reachable;
  }
}

// A study started again for another shape draws from that shape's levels,
// not from the counts made for the first.
TEST(Family, DrawsFollowAStudyStartedAgain) {
  Study study;
  TableReport report;
  for (const Shape shape : {Shape{8, 3}, Shape{10, 4}, Shape{9, 3}}) {
    SCOPED_TRACE(Name(shape));
    ASSERT_TRUE(study.StartCompactAt(shape, "", report));
    for (int level = 0; level <= study.levels(); level++) {
      Draws draws(study, level, 5, false);
      Pattern P{};
      Answer answer{};
      for (int i = 0; i < 20; i++) {
        draws.Next(P, answer);
        ASSERT_EQ(answer.distance, level);
        ASSERT_EQ(study.Solve(P).distance, level);
        ASSERT_TRUE(Solves(shape, P, answer.moves, answer.distance));
      }
    }
  }
}

// The two ways of finding a level agree on every shape of eleven pieces,
// whose levels are large enough for runs, batches and both threads.
TEST(Family, PushAndPullAgreeForElevenPieces) {
  for (int window = 2; window < 11; window++) {
    const Shape shape{11, window};
    SCOPED_TRACE(Name(shape));
    Tables push{};
    Tables pull{};
    ASSERT_TRUE(ObtainBitmaps(push, shape));
    ASSERT_TRUE(ObtainBitmaps(pull, shape));
    Seed(push, Solved(shape).data());
    Seed(pull, Solved(shape).data());
    for (int n = 1;; n++) {
      const std::int64_t pushed = Level(n, push, {}, 2, Expand::Push);
      const std::int64_t pulled = Level(n, pull, {}, 2, Expand::Pull);
      ASSERT_EQ(pushed, pulled) << n;
      ASSERT_TRUE(std::equal(push.frontier, push.frontier + push.words, pull.frontier)) << n;
      if (pushed == 0) break;
    }
    ReleaseTables(push);
    ReleaseTables(pull);
  }
}

// The child by move m of rank r as the level build steps to it: from the
// blocks of r's word, of the kind the steps are.
template <bool kWide, bool kHalf>
std::int64_t InWord(const ShapeSteps& steps, std::int64_t r, int m) {
  ShapeSteps::WordWindows word{};
  const std::int64_t first = r / 64 * 64;
  steps.StartWord<kWide, kHalf>(first, word);
  return steps.ChildInWord<kWide, kHalf>(r, steps.At<kHalf>(r, static_cast<int>(r - first)), m, word);
}

std::int64_t ChildInItsWord(const ShapeSteps& steps, std::int64_t r, int m) {
  if (steps.half()) return steps.wide() ? InWord<true, true>(steps, r, m) : InWord<false, true>(steps, r, m);
  return steps.wide() ? InWord<true, false>(steps, r, m) : InWord<false, false>(steps, r, m);
}

// The children by move m of the ranks, as the level build steps through a
// word: one word's blocks for all its ranks, taken in ascending order, so
// that a move without deltas steps its digits from one rank to the next.
template <bool kWide, bool kHalf>
std::vector<std::int64_t> ThroughWords(const ShapeSteps& steps, const std::vector<std::int64_t>& ranks, int m) {
  std::vector<std::int64_t> children;
  ShapeSteps::WordWindows word{};
  std::int64_t first = -1;
  for (const std::int64_t r : ranks) {
    if (r / 64 * 64 != first) {
      first = r / 64 * 64;
      steps.StartWord<kWide, kHalf>(first, word);
    }
    children.push_back(steps.ChildInWord<kWide, kHalf>(r, steps.At<kHalf>(r, static_cast<int>(r - first)), m, word));
  }
  return children;
}

std::vector<std::int64_t> ChildrenThroughWords(const ShapeSteps& steps, const std::vector<std::int64_t>& ranks, int m) {
  if (steps.half())
    return steps.wide() ? ThroughWords<true, true>(steps, ranks, m) : ThroughWords<false, true>(steps, ranks, m);
  return steps.wide() ? ThroughWords<true, false>(steps, ranks, m) : ThroughWords<false, false>(steps, ranks, m);
}

// Each rank's pattern ranks back to it, and each of its child steps, by
// Child, within its word alone and stepped to from the ranks before it in
// its word, is the rank of the move made.
void ExpectStepsAreTheMoves(Shape shape, const std::vector<std::int64_t>& ranks) {
  SCOPED_TRACE(ShapeText(shape));
  const ShapeSteps steps(shape);
  int failures = 0;
  std::vector<std::vector<std::int64_t>> stepped(static_cast<std::size_t>(shape.moves()) + 1);
  for (int m = 1; m <= shape.moves(); m++) stepped[static_cast<std::size_t>(m)] = ChildrenThroughWords(steps, ranks, m);
  for (std::size_t i = 0; i < ranks.size(); i++) {
    const std::int64_t r = ranks[i];
    Pattern P{};
    Unrank(shape, r, P.data());
    ASSERT_EQ(P[0], 1) << r;
    ASSERT_EQ(Rank(shape, P.data()), r);
    for (int m = 1; m <= shape.moves() && failures < 10; m++) {
      Pattern child = P;
      Reverse(shape, child.data(), m);
      const std::int64_t expected = Rank(shape, child.data());
      if (steps.Child(r, m) != expected || ChildInItsWord(steps, r, m) != expected ||
          stepped[static_cast<std::size_t>(m)][i] != expected) {
        ADD_FAILURE() << "rank " << r << " move " << m;
        failures++;
      }
    }
  }
}

// 14 pieces have 13! ranks, past 32 bits: the rank and its pattern, and
// every child step (by the deltas, within a word, and for a wide window by
// making the move), against making the move, on ranks spread over all 13!,
// the last among them. The level build and the answers go through these.
TEST(Family, FourteenPiecesRankAndStepPast32Bits) {
  std::vector<std::int64_t> ranks;
  const std::int64_t all = kFactorial[13];
  for (std::int64_t r = 0; r < all; r += 48611 * 997) ranks.push_back(r);  // both prime
  for (std::int64_t r = all - 64; r < all; r++) ranks.push_back(r);
  ranks.push_back((std::int64_t{1} << 32) - 1);
  ranks.push_back(std::int64_t{1} << 32);
  for (const Shape shape : {Shape{14, 2}, Shape{14, 6}, Shape{14, 4}}) {
    // Fourteen by fours ranks the even half: the same spread, halved.
    std::vector<std::int64_t> own = ranks;
    if (HalfIndex(shape))
      for (std::int64_t& r : own) r /= 2;
    ExpectStepsAreTheMoves(shape, own);
  }
}

// Every child step of a shape's index (by its deltas, within a word, or by
// making the move where it has none) is the move made: over every rank of
// every shape of up to 10 pieces, whose deltas are those of each index
// (every arrangement, the parity classes, the even half of either), and
// over ranks spread through shapes past 14 pieces, the last ones among
// them: fifteen by fours and eights (14!/2 ranks, their digit ranks past
// 2^36), odd windows to eighteen (9! 8! ranks, half that by fives and
// nines), and wide windows whose first move has no deltas, of each kind of
// index: fourteen by twelves, thirteen by tens, seventeen by thirteens and
// by elevens.
TEST(Family, EveryChildStepIsTheMoveMade) {
  struct Case {
    Shape shape;
    std::int64_t stride;
  };
  std::vector<Case> cases;
  for (const Shape shape : ShapesUpTo(10)) cases.push_back({shape, 1});
  for (const Shape shape : {Shape{15, 4}, Shape{15, 3}, Shape{15, 8}, Shape{17, 3}, Shape{17, 5}, Shape{18, 3},
                            Shape{18, 9}, Shape{14, 12}, Shape{13, 10}, Shape{17, 13}, Shape{17, 11}})
    cases.push_back({shape, RanksOf(shape) / 20011});
  for (const Shape shape : {Shape{14, 12}, Shape{13, 10}, Shape{17, 13}, Shape{17, 11}})
    EXPECT_FALSE(ShapeSteps(shape).HasDeltas(1)) << ShapeText(shape);
  for (const Case& c : cases) {
    std::vector<std::int64_t> ranks;
    for (std::int64_t r = 0; r < RanksOf(c.shape); r += c.stride) ranks.push_back(r);
    // And words taken in steps of 1 to 64 ranks, the carries of every digit
    // among them, the last word too.
    for (std::int64_t r = std::max<std::int64_t>(0, RanksOf(c.shape) - 64); r < RanksOf(c.shape); r++)
      ranks.push_back(r);
    for (std::int64_t w = 1; w < 64 && c.stride > 1; w++)
      for (std::int64_t r = (RanksOf(c.shape) / 64 * w / 64 * 64), b = 0; b < 64 && r + b < RanksOf(c.shape); b += w)
        ranks.push_back(r + b);
    std::sort(ranks.begin(), ranks.end());
    ExpectStepsAreTheMoves(c.shape, ranks);
  }
}

// Past fifteen pieces a lexicographic rank is unranked without the fields
// of four bits: ranks spread over 19! go and come back.
TEST(Family, TwentyPiecesRankAndUnrank) {
  const Shape shape{20, 2};
  for (std::int64_t r = 0; r < RanksOf(shape) - RanksOf(shape) / 9973; r += RanksOf(shape) / 9973) {
    for (const std::int64_t rank : {r, RanksOf(shape) - 1 - r}) {
      Pattern P{};
      Unrank(shape, rank, P.data());
      ASSERT_EQ(P[0], 1);
      ASSERT_EQ(Rank(shape, P.data()), rank);
    }
  }
}

// The division the steps make by a number fixed at run time, for numbers
// up to 2^40 and divisors past 2^32, against the division itself.
TEST(Family, DivisionByANumberFixedAtRunTime) {
  std::mt19937_64 draw(7);
  const std::uint64_t divisors[] = {1, 2, 3, 7, 720, 39916800, 479001600, 2147483647, 2147483648, 6227020800};
  for (const std::uint64_t d : divisors) {
    const Divisor divisor(d);
    std::vector<std::uint64_t> numbers = {0, 1, d - 1, d, d + 1, (1ULL << 31) - 1, 1ULL << 31, (1ULL << 40) - 1};
    for (int i = 0; i < 1000; i++) numbers.push_back(draw() >> 24);
    for (const std::uint64_t n : numbers) {
      ASSERT_EQ(divisor.OfRank(n), n / d) << n << " / " << d;
      ASSERT_EQ(divisor.RestOfRank(n), n % d) << n << " % " << d;
      if (n < (1ULL << 31) && d < (1ULL << 31)) {
        ASSERT_EQ(divisor.Of(static_cast<unsigned>(n)), n / d);
      }
    }
  }
}

TEST(Family, MoveCharactersReadBack) {
  const Shape ten{12, 2};
  for (int m = 1; m <= ten.moves(); m++) EXPECT_EQ(MoveOfChar(ten, MoveChar(m)), m);
  EXPECT_EQ(std::string({MoveChar(9), MoveChar(10)}), "9a");
  EXPECT_EQ(MoveOfChar(ten, 'A'), 10);
  EXPECT_EQ(MoveOfChar(ten, 'b'), 0);  // 11 moves are 13 pieces' by 2
  EXPECT_EQ(MoveOfChar(ten, '0'), 0);
  EXPECT_EQ(MoveOfChar(kClassic, '7'), 0);
}

}  // namespace
}  // namespace solver

namespace solver {
namespace {

// Two studies of one shape, in byte cells and in two-bit cells, answer the
// same: the level sizes, the moves, the number of shortest strings and the
// first of them, for spread ranks and the last ones; draws from a level with
// a seed; and the patterns of a level listed.
void ExpectTheSameAnswers(Shape shape, const Study& bytes, const Study& pairs, bool list) {
  ASSERT_EQ(pairs.levels(), bytes.levels());
  for (int d = 0; d <= bytes.levels(); d++) ASSERT_EQ(pairs.level_size(d), bytes.level_size(d)) << d;
  const std::int64_t ranks = RanksOf(shape);
  constexpr int kSpread = 400;
  for (int i = 0; i < kSpread + 3; i++) {
    const std::int64_t r = i < kSpread ? ranks / kSpread * i : ranks - 1 - (i - kSpread);
    if (r < 0) continue;  // a shape of fewer ranks
    Pattern P{};
    Unrank(shape, r, P.data());
    const Answer by_bytes = bytes.Solve(P);
    const Answer by_pairs = pairs.Solve(P);
    ASSERT_EQ(by_pairs.fault.fault, by_bytes.fault.fault) << r;
    ASSERT_EQ(by_pairs.distance, by_bytes.distance) << r;
    ASSERT_EQ(std::string(by_pairs.moves, 0, static_cast<std::size_t>(by_pairs.distance)),
              std::string(by_bytes.moves, 0, static_cast<std::size_t>(by_bytes.distance)));
    // Counting the strings of far patterns takes long: every eighth near one.
    if (i % 8 == 0 && by_bytes.distance <= 20) {
      ASSERT_EQ(pairs.CountShortest(P), bytes.CountShortest(P)) << r;
    }
    std::vector<std::string> strings[2];
    for (int k = 0; k < 2; k++)
      (k == 0 ? bytes : pairs).EachShortest(P, Target(shape), [&](const char* moves, int length) {
        strings[k].emplace_back(moves, static_cast<std::size_t>(length));
        return strings[k].size() < 5;
      });
    ASSERT_EQ(strings[1], strings[0]) << r;
  }
  // Many answers at once walk side by side.
  std::vector<Pattern> many(300);
  for (std::size_t i = 0; i < many.size(); i++)
    Unrank(shape, static_cast<std::int64_t>(i) * (ranks / 300), many[i].data());
  std::vector<Answer> by_bytes(many.size()), by_pairs(many.size());
  bytes.SolveMany(many.data(), 300, by_bytes.data(), Target(shape));
  pairs.SolveMany(many.data(), 300, by_pairs.data(), Target(shape));
  for (std::size_t i = 0; i < many.size(); i++) {
    ASSERT_EQ(by_pairs[i].distance, by_bytes[i].distance) << i;
    ASSERT_EQ(std::memcmp(by_pairs[i].moves, by_bytes[i].moves, static_cast<std::size_t>(by_bytes[i].distance)), 0);
  }
  for (const int level : {1, bytes.levels() / 2, bytes.levels()}) {
    Draws from_bytes(bytes, level, 99, false);
    Draws from_pairs(pairs, level, 99, false);
    for (int i = 0; i < 20; i++) {
      Pattern P{}, Q{};
      Answer a{}, b{};
      from_bytes.Next(P, a);
      from_pairs.Next(Q, b);
      ASSERT_EQ(Q, P) << level;
      ASSERT_EQ(b.distance, level);
    }
  }
  // Draws from all the patterns, a few or many: a few draw the first of
  // the many, answered the same.
  for (const std::uint64_t few : {1U, 3U, 7U}) {
    Draws unbounded(bytes, -1, 5);
    Draws some(pairs, -1, 5, true, few);
    for (std::uint64_t i = 0; i < few; i++) {
      Pattern P{}, Q{};
      Answer a{}, b{};
      unbounded.Next(P, a);
      some.Next(Q, b);
      ASSERT_EQ(Q, P) << few;
      ASSERT_EQ(b.distance, a.distance);
      ASSERT_EQ(std::memcmp(b.moves, a.moves, static_cast<std::size_t>(a.distance)), 0);
    }
  }
  if (!list) return;
  for (const int level : {2, bytes.levels()}) {
    std::vector<std::string> listed[2];
    for (int k = 0; k < 2; k++)
      (k == 0 ? bytes : pairs).EachPattern(level, [&](const Pattern& P, int, const Answer& answer) {
        listed[k].push_back(PatternString(P, shape.pieces) + " " +
                            std::string(answer.moves, static_cast<std::size_t>(answer.distance)));
        return true;
      });
    ASSERT_EQ(listed[1], listed[0]) << level;
  }
}

// Every plan a shape can get answers as byte cells do: two-bit cells built
// on the bitmaps and on the cells alone, and the shape's own plan (a search
// over its patterns, the classic shape's four-bit cells).
TEST(Family, EveryPlanAnswersAsByteCellsDo) {
  for (const Shape shape : ShapesUpTo(12)) {
    SCOPED_TRACE(Name(shape));
    Study bytes;
    TableReport report;
    ASSERT_TRUE(bytes.StartCompactAt(shape, "", report, {}, 8));
    if (Plan(shape, 0).cell_bits != 8) {
      SCOPED_TRACE("its own plan");
      Study own;
      ASSERT_TRUE(own.StartCompactAt(shape, "", report));
      ExpectTheSameAnswers(shape, bytes, own, shape.pieces <= 10);
    }
    for (const bool alone : {false, true}) {
      SCOPED_TRACE(alone ? "on the cells alone" : "on the bitmaps");
      Study pairs;
      pairs.BuildOnCellsAlone(alone);
      ASSERT_TRUE(pairs.StartCompactAt(shape, "", report, {}, 2));
      ExpectTheSameAnswers(shape, bytes, pairs, shape.pieces <= 10);
    }
  }
}

// The shapes whose moves reach few patterns are searched over those
// patterns, not built in cells a rank: the search answers as cells do, and
// reaches no more patterns than it makes room for.
TEST(Family, SearchOverPatternsAnswersAsCellsDo) {
  std::vector<Shape> searched;
  for (const Shape shape : ShapesUpTo(12))
    if (SearchesPatterns(shape)) searched.push_back(shape);
  searched.push_back({13, 11});
  searched.push_back({14, 11});
  for (const Shape shape : searched) {
    SCOPED_TRACE(Name(shape));
    ASSERT_TRUE(SearchesPatterns(shape));
    Study bytes;
    Study found;
    TableReport report;
    ASSERT_TRUE(bytes.StartCompactAt(shape, "", report, {}, 8));
    ASSERT_TRUE(found.StartCompactAt(shape, "", report));
    EXPECT_LE(found.reachable(), SearchBound(shape));
    ExpectTheSameAnswers(shape, bytes, found, true);
  }
}

}  // namespace
}  // namespace solver

namespace solver {
namespace {

// A file of two-bit cells keeps its block counts: loaded, it answers as the
// build did; a byte of it changed, it is built again; a file of byte cells
// is not read as one of two bits.
TEST(Family, TwoBitCellsGoThroughTheirFile) {
  const Shape shape{10, 4};
  const std::string path = testing::TempDir() + "two-bit-10-4";
  std::remove(path.c_str());
  Study bytes;
  Study pairs;
  TableReport report;
  ASSERT_TRUE(bytes.StartCompactAt(shape, "", report, {}, 8));
  ASSERT_TRUE(pairs.StartCompactAt(shape, path, report, {}, 2));
  ASSERT_TRUE(report.saved) << (report.notes.empty() ? "" : report.notes[0]);
  ASSERT_TRUE(pairs.StartCompactAt(shape, path, report, {}, 2));
  ASSERT_TRUE(report.loaded);
  ExpectTheSameAnswers(shape, bytes, pairs, true);
  // The header (kHeaderBytes), the checksum of the index's one page, the
  // page (4096 bytes, the body's four chunks' checksums and room for more),
  // then a chunk of block counts and three of cells: the page's checksum, a
  // checksum in the page, a count of the first block and the last cell.
  constexpr long kHead = static_cast<long>(kHeaderBytes);
  const struct {
    long at;
    const char* why;
  } spoilt[] = {
      {kHead + 4, "its checksum does not match"},
      {kHead + 8 + 4, "its checksum does not match"},
      {kHead + 8 + 4096 + 4, "its chunk 0 does not match its checksum"},
      {-1, "its chunk 3 does not match its checksum"},
  };
  for (const auto& spoil : spoilt) {
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fseek(file, spoil.at, spoil.at < 0 ? SEEK_END : SEEK_SET);
    const long at = std::ftell(file);
    const int byte = std::fgetc(file);
    std::fseek(file, at, SEEK_SET);
    std::fputc(byte ^ 1, file);
    std::fclose(file);
    ASSERT_TRUE(pairs.StartCompactAt(shape, path, report, {}, 2));
    EXPECT_FALSE(report.loaded);
    ASSERT_EQ(report.notes.size(), 1U);
    EXPECT_NE(report.notes[0].find(std::string("cannot be used (") + spoil.why + ")"), std::string::npos)
        << report.notes[0];
    EXPECT_TRUE(report.saved);
    ExpectTheSameAnswers(shape, bytes, pairs, false);
    // The file built again is sound: what the damaged file held is in none
    // of it, the block counts included.
    ASSERT_TRUE(pairs.StartCompactAt(shape, path, report, {}, 2));
    EXPECT_TRUE(report.loaded) << (report.notes.empty() ? "" : report.notes[0]);
  }
  // Read on demand, every answer is the same, the draws' counts read from
  // the file.
  Study on_demand;
  on_demand.ReadOnDemand(true);
  ASSERT_TRUE(on_demand.StartCompactAt(shape, path, report, {}, 2));
  ASSERT_TRUE(report.loaded);
  EXPECT_EQ(on_demand.chunks_read(), 0);
  ExpectTheSameAnswers(shape, bytes, on_demand, true);
  // A count spoilt, read on demand by the first draw from a level: the file
  // is named and built again, and the draws are those of the sound table.
  {
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fseek(file, static_cast<long>(kHeaderBytes) + 8 + 4096 + 4, SEEK_SET);
    const int byte = std::fgetc(file);
    std::fseek(file, static_cast<long>(kHeaderBytes) + 8 + 4096 + 4, SEEK_SET);
    std::fputc(byte ^ 1, file);
    std::fclose(file);
  }
  std::vector<std::string> notes;
  Study with_bad_count;
  with_bad_count.ReadOnDemand(true);
  with_bad_count.OnNote([&notes](const std::string& note) { notes.push_back(note); });
  ASSERT_TRUE(with_bad_count.StartCompactAt(shape, path, report, {}, 2));
  ASSERT_TRUE(report.loaded);
  Draws from_bytes(bytes, 3, 17, false);
  Draws from_spoilt(with_bad_count, 3, 17, false);
  for (int i = 0; i < 5; i++) {
    Pattern P{}, Q{};
    Answer a{}, b{};
    from_bytes.Next(P, a);
    from_spoilt.Next(Q, b);
    ASSERT_EQ(Q, P);
  }
  ASSERT_EQ(notes.size(), 1U);
  EXPECT_NE(notes[0].find("cannot be used (its chunk 0 does not match its checksum); it is built again"),
            std::string::npos)
      << notes[0];
  ASSERT_TRUE(pairs.StartCompactAt(shape, path, report, {}, 2));
  EXPECT_TRUE(report.loaded);
  ASSERT_TRUE(bytes.StartCompactAt(shape, path, report, {}, 8));
  ASSERT_EQ(report.notes.size(), 1U);
  EXPECT_NE(report.notes[0].find("cells of 2 bits, not 8"), std::string::npos) << report.notes[0];
  std::remove(path.c_str());
}

// Flips a byte of the file, where is counts back from its end.
void FlipFromEnd(const std::string& path, long where) {
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  std::fseek(file, -where, SEEK_END);
  const int byte = std::fgetc(file);
  std::fseek(file, -where, SEEK_END);
  std::fputc(byte ^ 0x11, file);
  std::fclose(file);
}

std::string FileBytes(const std::string& path) {
  std::string bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) bytes.push_back(static_cast<char>(c));
  std::fclose(file);
  return bytes;
}

// A file read on demand: an answer reads a few of its 1229 chunks, and
// never one it does not need, damaged or not. An answer that needs a
// damaged chunk is still right: the file is named, built again and written,
// and the answers go on from the table built.
TEST(Family, OnDemandAnswersReadOnlyTheChunksTheyNeed) {
  const std::string path = testing::TempDir() + "on-demand-12-6";
  std::remove(path.c_str());
  Study whole;
  TableReport report;
  ASSERT_TRUE(whole.StartCompactAt(kClassic, path, report));
  ASSERT_TRUE(report.saved);
  const Pattern near = {1, 2, 3, 9, 8, 11, 10, 4, 5, 6, 7, 12};
  // Of the last rank, in the last chunk.
  const Pattern far = {1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  const auto expect_answer = [&](const Study& study, const Pattern& P) {
    const Answer want = whole.Solve(P);
    const Answer got = study.Solve(P);
    ASSERT_EQ(got.fault.fault, Fault::None);
    ASSERT_EQ(got.distance, want.distance);
    EXPECT_EQ(std::memcmp(got.moves, want.moves, static_cast<std::size_t>(want.distance)), 0);
  };
  std::vector<std::string> notes;
  const auto start = [&](Study& study) {
    study.ReadOnDemand(true);
    study.OnNote([&notes](const std::string& note) { notes.push_back(note); });
    ASSERT_TRUE(study.StartCompactAt(kClassic, path, report));
    ASSERT_TRUE(report.loaded);
    ASSERT_TRUE(report.notes.empty());
  };
  {
    Study study;
    start(study);
    expect_answer(study, near);
    const std::int64_t for_near = study.chunks_read();
    EXPECT_GE(for_near, 1);
    EXPECT_LE(for_near, 16);
    expect_answer(study, far);
    EXPECT_LE(study.chunks_read() - for_near, 32);
    EXPECT_TRUE(notes.empty());
  }
  // The last chunk spoilt: the near answer never reads it, and leaves the
  // file as it is.
  FlipFromEnd(path, 100);
  const std::string spoilt = FileBytes(path);
  {
    Study study;
    start(study);
    expect_answer(study, near);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(FileBytes(path), spoilt);
    expect_answer(study, far);
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_NE(notes[0].find("cannot be used (its chunk 1228 does not match its checksum); it is built again"),
              std::string::npos)
        << notes[0];
    // The rest of the answers come from the table built.
    ExpectTheSameAnswers(kClassic, whole, study, false);
  }
  Study again;
  ASSERT_TRUE(again.StartCompactAt(kClassic, path, report));
  EXPECT_TRUE(report.loaded) << (report.notes.empty() ? "" : report.notes[0]);
  std::remove(path.c_str());
}

// Answers from a file read on demand by a study that holds at most 1 MiB of
// it, on four threads at once: every answer and draw is the whole table's,
// the chunks held stay within the bound, and the chunks let go are read
// again. A damaged chunk is named once: the table built then is held whole,
// and the damaged file is not read again.
TEST(Family, OnDemandHoldsAtMostWhatItIsAllowed) {
  const std::string path = testing::TempDir() + "held-12-6";
  std::remove(path.c_str());
  Study whole;
  TableReport report;
  ASSERT_TRUE(whole.StartCompactAt(kClassic, path, report));
  constexpr std::int64_t kHold = std::int64_t{1} << 20;
  // Four answers in flight, each of at most 48 chunks of 16 KiB.
  constexpr std::int64_t kBeyond = 4 * 48 * 16384;
  std::vector<std::string> notes;
  std::mutex noting;
  const auto answer_on_threads = [&](Study& study) {
    std::atomic<std::int64_t> most_held{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
      threads.emplace_back([&, t] {
        std::mt19937_64 draw(static_cast<std::uint64_t>(t));
        Draws from_whole(whole, 10 + t, static_cast<std::uint64_t>(t), false, 50);
        Draws from_held(study, 10 + t, static_cast<std::uint64_t>(t), false, 50);
        for (int i = 0; i < 300; i++) {
          Pattern P{};
          Unrank(kClassic, static_cast<std::int64_t>(draw() % static_cast<std::uint64_t>(RanksOf(kClassic))), P.data());
          const Answer want = whole.Solve(P);
          Pattern Q{}, R{};
          Answer drawn{}, drawn_here{};
          if (i < 50) from_whole.Next(Q, drawn);
          {
            const Study::Answering answering(study);
            const Answer got = study.Solve(P);
            if (got.distance != want.distance || std::memcmp(got.moves, want.moves, 16) != 0) wrong++;
            if (i < 50) {
              from_held.Next(R, drawn_here);
              if (R != Q || drawn_here.distance != drawn.distance) wrong++;
            }
          }
          std::int64_t held = study.chunk_bytes_held();
          for (std::int64_t most = most_held.load(); held > most && !most_held.compare_exchange_weak(most, held);) {
          }
        }
      });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    return most_held.load();
  };
  const auto start = [&](Study& study) {
    study.ReadOnDemand(true);
    study.HoldAtMost(kHold);
    study.OnNote([&](const std::string& note) {
      const std::lock_guard<std::mutex> lock(noting);
      notes.push_back(note);
    });
    ASSERT_TRUE(study.StartCompactAt(kClassic, path, report));
    ASSERT_TRUE(report.loaded);
  };
  {
    Study study;
    start(study);
    EXPECT_LE(answer_on_threads(study), kHold + kBeyond);
    // 1200 answers of some tens of chunks each, from 1219 chunks of cells.
    EXPECT_GT(study.chunks_read(), 2 * 1219);
    EXPECT_TRUE(notes.empty());
  }
  FlipFromEnd(path, 100);
  {
    Study study;
    start(study);
    {
      const Study::Answering answering(study);
      EXPECT_EQ(study.Solve(Pattern{1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}).distance, 13);
    }
    ASSERT_EQ(notes.size(), 1U);
    const std::int64_t whole_table = study.chunk_bytes_held();
    EXPECT_EQ(whole_table, 1219 * 16384);
    answer_on_threads(study);
    EXPECT_EQ(study.chunk_bytes_held(), whole_table);
    ExpectTheSameAnswers(kClassic, whole, study, false);
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_NE(notes[0].find("its chunk 1228 does not match its checksum"), std::string::npos) << notes[0];
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace solver

namespace solver {
namespace {

// Every shape's index, against every arrangement of up to ten pieces in
// lexicographic order: the arrangements in it are those whose pieces keep
// their classes (odd windows) or all of them, the even ones alone where
// every move is even, ranked 0, 1, 2, ... in that
// order; unranking gives them back, and the next in rank order is the next.
TEST(Family, EveryIndexRanksItsArrangementsInOrder) {
  for (const Shape shape : ShapesUpTo(10)) {
    SCOPED_TRACE(Name(shape));
    Pattern P = Solved(shape);
    Pattern next = P;
    std::int64_t r = 0;
    do {
      if (!InIndex(shape, P.data())) continue;
      ASSERT_EQ(Rank(shape, P.data()), r) << PatternString(P, shape.pieces);
      Pattern back{};
      Unrank(shape, r, back.data());
      ASSERT_EQ(back, P) << r;
      if (r > 0) {
        ASSERT_EQ(next, P) << r;
      }
      next = P;
      const int changed = NextInRankOrder(shape, next.data());
      if (changed >= 0) {
        ASSERT_TRUE(std::equal(P.begin(), P.begin() + changed, next.begin())) << r;
        ASSERT_NE(P[static_cast<std::size_t>(changed)], next[static_cast<std::size_t>(changed)]) << r;
      }
      r++;
    } while (std::next_permutation(P.begin() + 1, P.begin() + shape.pieces));
    EXPECT_EQ(r, RanksOf(shape));
    EXPECT_EQ(NextInRankOrder(shape, next.data()), -1);
  }
}

// Fourteen pieces by odd windows: ranks spread over the index and its last
// ones go and come back, and every one keeps the pieces' classes.
TEST(Family, TheIndexOfParityClassesRoundTripsForFourteenPieces) {
  const Shape shape{14, 3};
  ASSERT_EQ(RanksOf(shape), 5040 * 720);
  std::vector<std::int64_t> ranks;
  for (std::int64_t r = 0; r < RanksOf(shape); r += 7919) ranks.push_back(r);
  for (std::int64_t r = RanksOf(shape) - 100; r < RanksOf(shape); r++) ranks.push_back(r);
  Pattern last{};
  for (const std::int64_t r : ranks) {
    Pattern P{};
    Unrank(shape, r, P.data());
    ASSERT_TRUE(InIndex(shape, P.data())) << r;
    ASSERT_EQ(Rank(shape, P.data()), r);
    if (r > 0) {
      ASSERT_TRUE(std::lexicographical_compare(last.begin(), last.end(), P.begin(), P.end())) << r;
    }
    last = P;
  }
  // The last is the largest of each class in the order from largest down.
  EXPECT_EQ(PatternString(last, shape.pieces), "1 14 13 12 11 10 9 8 7 6 5 4 3 2");
}

}  // namespace
}  // namespace solver

namespace solver {
namespace {

// A level marked in two-bit cells and counted in blocks that end inside
// bitmap words (as fourteen pieces' blocks of 23,754 ranks do), by as many
// threads as the build takes: every cell and every count as a plain pass
// over the ranks makes them.
TEST(Family, MarkingCountsALevelInBlocksThatSplitWords) {
  const Shape shape{12, 4};
  const std::int64_t ranks = RanksOf(shape);
  std::vector<std::uint64_t> level(static_cast<std::size_t>(WordsOf(shape)));
  std::mt19937_64 generator(7);
  for (std::uint64_t& word : level) word = generator() & generator();
  const std::int64_t block = 23754;
  const std::int64_t blocks = (ranks + block - 1) / block;
  std::vector<std::uint32_t> count(static_cast<std::size_t>(blocks));
  std::vector<std::uint8_t> cells(CellBytes(shape, 2));
  MarkAndCount(shape, 2, level.data(), 4, cells.data(), block, count.data());
  std::vector<std::uint32_t> plain(static_cast<std::size_t>(blocks));
  for (std::int64_t r = 0; r < ranks; r++) {
    const bool in = (level[static_cast<std::size_t>(r >> 6)] >> (r & 63)) & 1;
    plain[static_cast<std::size_t>(r / block)] += in ? 1 : 0;
    const int cell = (cells[static_cast<std::size_t>(r >> 2)] >> (2 * (r & 3))) & 3;
    ASSERT_EQ(cell, in ? ResidueMark(4) : 0) << r;
  }
  EXPECT_EQ(count, plain);
}

}  // namespace
}  // namespace solver

namespace solver {
namespace {

// The distances kept in cells of mirror classes answer as the shape's own
// index does, built, read from their file whole or a chunk at a time, on
// random patterns; the file says which index its cells are of.
TEST(Family, MirrorClassesAnswerAsTheShapesOwnIndex) {
  for (const Shape shape : {Shape{12, 6}, Shape{13, 6}}) {
    SCOPED_TRACE(Name(shape));
    const std::string path = testing::TempDir() + "mirror-" + TableFileName(shape);
    std::remove(path.c_str());
    TableReport report;
    Study own;
    ASSERT_TRUE(own.StartCompactAt(shape, "", report));
    Study built, loaded, on_demand;
    for (Study* mirror : {&built, &loaded, &on_demand}) mirror->BuildOnMirrorClasses(true);
    on_demand.ReadOnDemand(true);
    ASSERT_TRUE(built.StartCompactAt(shape, path, report));
    ASSERT_TRUE(report.saved) << (report.notes.empty() ? "" : report.notes[0]);
    for (Study* read : {&loaded, &on_demand}) {
      ASSERT_TRUE(read->StartCompactAt(shape, path, report));
      ASSERT_TRUE(report.loaded) << (report.notes.empty() ? "" : report.notes[0]);
    }
    std::mt19937_64 draw(shape.pieces);
    std::vector<Pattern> many(256);
    for (Pattern& P : many) Unrank(shape, static_cast<std::int64_t>(draw() % RanksOf(shape)), P.data());
    std::vector<Answer> by_own(many.size()), by_mirror(many.size());
    own.SolveMany(many.data(), static_cast<int>(many.size()), by_own.data(), Target(shape));
    for (Study* mirror : {&built, &loaded, &on_demand}) {
      ASSERT_EQ(mirror->levels(), own.levels());
      for (int d = 0; d <= own.levels(); d++) ASSERT_EQ(mirror->level_size(d), own.level_size(d)) << d;
      mirror->SolveMany(many.data(), static_cast<int>(many.size()), by_mirror.data(), Target(shape));
      for (std::size_t i = 0; i < many.size(); i++) {
        ASSERT_EQ(by_mirror[i].distance, by_own[i].distance) << i;
        ASSERT_EQ(std::memcmp(by_mirror[i].moves, by_own[i].moves, static_cast<std::size_t>(by_own[i].distance)), 0);
      }
      for (std::size_t i = 0; i < many.size(); i += 16) {
        std::vector<std::string> strings[2];
        for (int k = 0; k < 2; k++)
          (k == 0 ? own : *mirror).EachShortest(many[i], Target(shape), [&](const char* moves, int length) {
            strings[k].emplace_back(moves, static_cast<std::size_t>(length));
            return strings[k].size() < 5;
          });
        ASSERT_EQ(strings[1], strings[0]) << i;
      }
    }
    if (shape.pieces == 12) {
      // The shape's own index does not read the file as its own.
      Study plain;
      ASSERT_TRUE(plain.StartCompactAt(shape, path, report));
      EXPECT_FALSE(report.loaded);
      ASSERT_EQ(report.notes.size(), 1U);
      EXPECT_NE(report.notes[0].find("its cells are of mirror classes"), std::string::npos) << report.notes[0];
    }
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace solver
