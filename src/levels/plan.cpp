#include "levels/plan.h"

#include <algorithm>
#include <limits>

#include "levels/cell_format.h"
#include "levels/mirror.h"
#include "levels/search.h"
#include "levels/share.h"
#include "pattern/steps.h"

namespace solver {

namespace {

// The trades' buffers of a round (levels/share.h): a push's children of
// moves 1 and 2, two for each pattern it trades for, and a pull's questions
// and answers, going out and coming in.
constexpr std::uint64_t kTradeBytes = std::uint64_t{8} * static_cast<std::uint64_t>(kRoundRanks) * sizeof(std::int64_t);

// The levels whose block counts a build keeps room for, at most.
constexpr std::uint64_t kCountedLevels = 64;

// Bitmaps are indexed by int words (levels/tables.h): sixteen pieces and up
// are built on their cells.
bool BitmapsIndexed(Shape shape) { return RanksOf(shape) / 64 < std::numeric_limits<int>::max(); }

BuildPlan PlanShares(Shape shape, std::uint64_t limit, int bits, bool cells_alone, Shares shares) {
  BuildPlan plan{.shape = shape, .cell_bits = bits, .shares = shares};
  const auto share_bytes = [&](bool on_cells) {
    std::uint64_t most = 0;
    for (int p = 0; p < shares.parts; p++) most = std::max(most, ShareBuildBytes(shape, p, shares.parts, on_cells));
    return most;
  };
  const auto sharing = static_cast<std::uint64_t>(shares.on_one_machine);
  if (bits == 2 && (cells_alone || !BitmapsIndexed(shape) || (limit != 0 && share_bytes(false) * sharing > limit)))
    plan.way = BuildWay::kCellsAlone;
  plan.bytes = share_bytes(plan.way == BuildWay::kCellsAlone);
  plan.fits = limit == 0 || plan.bytes * sharing <= limit;
  return plan;
}

// The build on two-bit cells of mirror classes.
BuildPlan MirrorPlan(Shape shape, std::uint64_t limit) {
  const std::uint64_t bytes = MirrorBuildBytes(shape);
  return {.shape = shape,
          .way = BuildWay::kCellsAlone,
          .index = BuildIndex::kMirrorClasses,
          .cell_bits = 2,
          .bytes = bytes,
          .fits = limit == 0 || bytes <= limit};
}

// The build over the shape's own index.
BuildPlan PlanOfShape(Shape shape, std::uint64_t limit, PlanOptions options, Shares shares) {
  if (options.cell_bits == 0 && SearchesPatterns(shape))
    return {.shape = shape,
            .way = BuildWay::kPatterns,
            .shares = shares,
            .bytes = SearchBytes(shape),
            .fits = limit == 0 || SearchBytes(shape) <= limit};
  const int bits = options.cell_bits != 0 ? options.cell_bits : CellBitsOf(shape);
  if (shares.parts > 0) return PlanShares(shape, limit, bits, options.cells_alone, shares);
  BuildPlan plan{.shape = shape, .cell_bits = bits, .shares = shares, .bytes = BitmapBuildBytes(shape)};
  // Two-bit cells are built on the bitmaps where those fit beside them,
  // which takes about half the time (fourteen by sixes: 33 s against 59),
  // else on the cells alone.
  if (bits == 2 && (options.cells_alone || !BitmapsIndexed(shape) || (limit != 0 && BitmapBuildBytes(shape) > limit))) {
    plan.way = BuildWay::kCellsAlone;
    plan.bytes = CellsBuildBytes(shape);
  }
  plan.fits = limit == 0 || plan.bytes <= limit;
  return plan;
}

// The plan's kernels and blocks, which the rest of it makes.
BuildPlan Completed(BuildPlan plan) {
  const bool alone = plan.way == BuildWay::kCellsAlone;
  if (plan.way == BuildWay::kPatterns)
    plan.kernels = LevelKernels::kNone;
  else if (plan.index == BuildIndex::kMirrorClasses)
    plan.kernels = LevelKernels::kMirrorCells;
  else if (plan.shares.parts > 1)
    plan.kernels = alone ? LevelKernels::kShareCells : LevelKernels::kShareBitmaps;
  else
    plan.kernels = alone ? LevelKernels::kCells : LevelKernels::kBitmaps;
  // A search's draws from a level count its ranks in the blocks of the
  // cells the shape would keep; a shape past the index's pieces has none.
  if (plan.index == BuildIndex::kMirrorClasses || !Indexed(plan.shape))
    plan.block_ranks = 0;
  else
    plan.block_ranks = BlockRanksOf(plan.shape, plan.cell_bits != 0 ? plan.cell_bits : CellBitsOf(plan.shape));
  return plan;
}

BuildPlan Chosen(Shape shape, std::uint64_t limit, PlanOptions options, Shares shares) {
  if (options.mirror_classes) return MirrorPlan(shape, limit);
  const BuildPlan plan = PlanOfShape(shape, limit, options, shares);
  // A shape whose own index does not fit may fit in mirror classes, which a
  // build of one process makes.
  if (!plan.fits && plan.way != BuildWay::kPatterns && shares.parts == 0 && options.cell_bits == 0 &&
      MirrorClassesPay(shape)) {
    // Or, fitting in neither, says the least it would take.
    const BuildPlan mirror = MirrorPlan(shape, limit);
    if (mirror.fits || mirror.bytes < plan.bytes) return mirror;
  }
  return plan;
}

}  // namespace

BuildPlan Plan(Shape shape, std::uint64_t limit, PlanOptions options, Shares shares) {
  return Completed(Chosen(shape, limit, options, shares));
}

BuildPlan WithoutBitmaps(BuildPlan plan) {
  plan.way = BuildWay::kCellsAlone;
  return Completed(plan);
}

bool PullPays(std::int64_t frontier, std::int64_t unreached, bool every_move_has_deltas) {
  // A push costs six scattered claims per frontier pattern, a pull six
  // neighbour tests per unreached pattern, most of them a run at a time.
  // Measured with `make bench` (BM_Level, levels 9 to 13), push against
  // pull: level 10 61 against 242 ms, level 11 (frontier 5.0M, unreached
  // 33.1M) 139 against 279 ms, level 12 (frontier 12.4M, unreached 20.6M)
  // 262 against 233 ms, level 13 261 against 110 ms. The frontier's third
  // of the unreached patterns falls between levels 11 and 12.
  if (every_move_has_deltas) return 3 * frontier >= unreached;
  // A move without deltas makes its child in a pull for nearly every
  // unreached pattern that the next level will not hold, as in a push for
  // every frontier pattern: thirteen by tens' level 49 (frontier 28.5M,
  // unreached 82.2M) took 2.82 s to pull and 0.65 s to push, level 52
  // (frontier 16.3M, unreached 19.0M) 0.60 s against 0.42 s.
  return frontier >= unreached;
}

std::uint64_t BitmapBuildBytes(Shape shape) {
  return CellsBuildBytes(shape) + 3 * BitmapBytesOfRanks(static_cast<std::uint64_t>(RanksOf(shape)));
}

std::uint64_t CellsBuildBytes(Shape shape) {
  const auto ranks = static_cast<std::uint64_t>(RanksOf(shape));
  const int bits = CellBitsOf(shape);
  const std::uint64_t cells = CellBytesOfRanks(ranks, bits);
  // The block counts: 2^18 blocks at most, four bytes each, a level.
  const auto block = static_cast<std::uint64_t>(BlockRanksOf(shape, bits));
  const std::uint64_t counts = kCountedLevels * 4 * ((ranks + block - 1) / block);
  return cells + counts + ShapeSteps::DeltaBytes(shape);
}

std::uint64_t MirrorBuildBytes(Shape shape) {
  const auto classes = static_cast<std::uint64_t>(MirrorClassesOf(shape));
  // The classes of one pattern, a rank and a level each.
  const auto self = static_cast<std::uint64_t>(SelfMirrorOf(shape));
  const Shape shorter{shape.pieces - 2, shape.window};
  const std::uint64_t deltas = IsShape(shorter) ? ShapeSteps::DeltaBytes(shorter) : 0;
  return CellBytesOfRanks(classes, 2) + (self * (sizeof(std::int64_t) + 1)) + deltas;
}

std::uint64_t ShareBuildBytes(Shape shape, int part, int parts, bool on_cells) {
  const Share share = ShareOf(shape, part, parts);
  const int bits = CellBitsOf(shape);
  const auto ranks = static_cast<std::uint64_t>(share.ranks());
  const std::uint64_t cells = ranks * static_cast<std::uint64_t>(bits) / 8;
  const std::uint64_t bitmaps = on_cells ? 0 : 3 * ranks / 8;
  const auto block = static_cast<std::uint64_t>(BlockRanksOf(shape, bits));
  const auto all = static_cast<std::uint64_t>(RanksOf(shape));
  const std::uint64_t counts = (all + block - 1) / block * (kMostLevels + 1) * sizeof(std::uint32_t);
  return cells + bitmaps + counts + ShapeSteps::DeltaBytes(shape) + kTradeBytes;
}

}  // namespace solver
