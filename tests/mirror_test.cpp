#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "levels/cell_format.h"
#include "levels/mirror.h"
#include "levels/share.h"

namespace solver {
namespace {

std::vector<std::uint8_t> Mirrored(const std::vector<std::uint8_t>& x) {
  const auto top = static_cast<int>(x.size()) - 1;
  std::vector<std::uint8_t> y(x.rbegin(), x.rend());
  for (std::uint8_t& v : y) v = static_cast<std::uint8_t>(top - v);
  return y;
}

// Every arrangement of up to nine pieces: its class's rank is below the
// classes' number, shared with its mirror image and no other, and unranks to
// one of the two; every rank is some class's; the classes of one pattern are
// those listed.
TEST(MirrorClasses, RankAndUnrankEveryClassOfUpToNinePieces) {
  for (int pieces = kFewestPieces; pieces <= 9; pieces++) {
    SCOPED_TRACE(pieces);
    const MirrorSteps steps(Shape{pieces, 2});
    const int n = pieces - 1;
    std::vector<std::uint8_t> x(static_cast<std::size_t>(n));
    std::iota(x.begin(), x.end(), 0);
    EXPECT_EQ(steps.Rank(x.data()), 0);  // solved
    std::vector<int> patterns_of(static_cast<std::size_t>(steps.ranks()), 0);
    std::vector<std::int64_t> self;
    std::int64_t arrangements = 0;
    do {
      arrangements++;
      const std::int64_t r = steps.Rank(x.data());
      ASSERT_GE(r, 0);
      ASSERT_LT(r, steps.ranks());
      const std::vector<std::uint8_t> y = Mirrored(x);
      ASSERT_EQ(steps.Rank(y.data()), r);
      std::vector<std::uint8_t> back(x.size());
      steps.Unrank(r, back.data());
      ASSERT_TRUE(back == x || back == y);
      ASSERT_EQ(steps.SelfMirror(x.data()), x == y);
      patterns_of[static_cast<std::size_t>(r)]++;
      if (x == y) self.push_back(r);
    } while (std::next_permutation(x.begin(), x.end()));
    EXPECT_EQ(arrangements, kFactorial[n]);
    for (std::size_t r = 0; r < patterns_of.size(); r++) {
      std::vector<std::uint8_t> y(x.size());
      steps.Unrank(static_cast<std::int64_t>(r), y.data());
      ASSERT_EQ(patterns_of[r], steps.SelfMirror(y.data()) ? 1 : 2) << r;
    }
    std::sort(self.begin(), self.end());
    EXPECT_EQ(steps.SelfMirrorRanks(), self);
    EXPECT_EQ(2 * steps.ranks() - static_cast<std::int64_t>(self.size()), kFactorial[n]);
  }
}

struct Built {
  int levels = 0;
  std::vector<std::int64_t> level_size = std::vector<std::int64_t>(kMostLevels + 1, 0);
};

// The levels of a build of one part on the two-bit cells alone, of the
// shape's own index or of its mirror classes.
Built BuildOnCells(Shape shape, const MirrorSteps* mirror) {
  const std::int64_t ranks = mirror ? mirror->ranks() : RanksOf(shape);
  std::vector<std::uint64_t> cells(static_cast<std::size_t>((ranks + 31) / 32), 0);
  ShareTables tables;
  tables.shape = shape;
  tables.mirror = mirror;
  tables.kernels = mirror ? LevelKernels::kMirrorCells : LevelKernels::kCells;
  tables.share = {0, ranks};
  tables.cells = static_cast<std::uint8_t*>(static_cast<void*>(cells.data()));
  SeedShare(tables);
  OnePart alone;
  Built built;
  built.levels = LevelLoop(tables, alone, built.level_size.data(), {}, {}, 4);
  return built;
}

// The levels counted in patterns from the classes are the index's own, on
// every shape of up to twelve pieces.
TEST(MirrorClasses, LevelSizesInPatternsAreThePlainIndexsOnEveryShapeOfUpToTwelvePieces) {
  for (int pieces = kFewestPieces; pieces <= 12; pieces++)
    for (int window = 2; window < pieces; window++) {
      const Shape shape{pieces, window};
      SCOPED_TRACE(ShapeText(shape));
      const MirrorSteps mirror(shape);
      const Built plain = BuildOnCells(shape, nullptr);
      const Built classes = BuildOnCells(shape, &mirror);
      EXPECT_EQ(classes.levels, plain.levels);
      EXPECT_EQ(classes.level_size, plain.level_size);
    }
}

}  // namespace
}  // namespace solver
