#include "study/share_build.h"

#include <algorithm>
#include <new>
#include <optional>

#include "levels/distance_table.h"
#include "levels/mirror.h"
#include "levels/plan.h"
#include "pattern/steps.h"
#include "study/memory.h"

namespace solver {

namespace {

// A byte of the distances, of that many ranks in all, as cells of this
// many bits; a share's ranks begin and end on whole words, and so on whole
// bytes.
std::size_t ByteOfRank(std::int64_t ranks, int bits, std::int64_t r) {
  if (r == ranks) return static_cast<std::size_t>(CellBytesOfRanks(static_cast<std::uint64_t>(ranks), bits));
  return static_cast<std::size_t>(r) * static_cast<std::size_t>(bits) / 8;
}

Failure NoMemory(std::uint64_t bytes) { return Failure{"cannot obtain the " + MemoryText(bytes) + " of its share"}; }

// Level n's cells marked from the bitmaps' frontier, and its ranks counted
// in their blocks (where the share holds them); on the cells alone,
// counted in the cells of its residue less those of every third level
// before it.
void CountLevel(ShareBuild& build, const ShareTables& tables, int n, int threads) {
  const Shape shape = build.shape;
  const Share share = build.share;
  const CellsOfTable kept = TableCellsOf(build.plan);
  if (kept.block_ranks == 0) return;
  const auto blocks = static_cast<std::size_t>(kept.Blocks(shape));
  build.count.resize(blocks * (static_cast<std::size_t>(n) + 1));
  std::uint32_t* in_block = blocks ? build.count.data() + (blocks * static_cast<std::size_t>(n)) : nullptr;
  if (tables.listed) {
    MarkAndCountRanks(shape, build.bits(), tables.bitmaps.frontier, n, build.cells, kept.block_ranks, in_block,
                      tables.newest.data(), tables.newest.size());
    return;
  }
  if (!tables.cells) {
    MarkAndCountWords(shape, build.bits(), tables.bitmaps.frontier, n, build.cells, kept.block_ranks, in_block,
                      static_cast<int>(share.low / 64), static_cast<int>((share.high + 63) / 64), threads);
    return;
  }
  CountInBlocksOf(shape, build.cells, ResidueMark(n), kept.block_ranks, in_block, share.low, share.high, threads);
  for (int d = n - 3; d >= 0; d -= 3)
    for (std::size_t b = 0; b < blocks; b++) in_block[b] -= build.count[(blocks * static_cast<std::size_t>(d)) + b];
}

}  // namespace

ShareBuild::~ShareBuild() {
  if (owns_cells) Unreserve(cells, CellBytes(shape, bits()));
}

std::int64_t ShareBuild::ranks() const {
  return plan.index == BuildIndex::kMirrorClasses ? MirrorClassesOf(shape) : RanksOf(shape);
}

int ShareBuild::bits() const { return plan.cell_bits; }
std::size_t ShareBuild::FirstByte() const { return ByteOfRank(ranks(), bits(), share.low); }
std::size_t ShareBuild::EndByte() const { return ByteOfRank(ranks(), bits(), share.high); }

CellsOfTable TableCellsOf(const BuildPlan& plan) { return {plan.cell_bits, plan.block_ranks}; }

BuildPlan PlanShares(Shape shape, int parts, int sharing, std::uint64_t machine) {
  return Plan(shape, BuildLimit(machine), {}, Shares{parts, sharing});
}

void BuildLevels(ShareBuild& build, Exchange& exchange, int threads, const OnBuildStep& on_step) {
  const Shape shape = build.shape;
  ShareTables tables;
  tables.shape = shape;
  tables.round_ranks = build.round_ranks;
  std::optional<MirrorSteps> mirror;
  if (build.plan.index == BuildIndex::kMirrorClasses) {
    // Its own steps, and the shorter shape's, which it makes.
    mirror.emplace(shape);
    tables.mirror = &*mirror;
    tables.share = build.share = Share{0, mirror->ranks()};
  } else {
    tables.share = build.share = ShareOf(shape, exchange.part(), exchange.parts());
    // The child steps too, which the build's bytes count, before the level
    // build's threads take their room.
    StepsOf(shape);
  }
  // Every part takes the same way, before the first trade: on the cells
  // alone where the bitmaps cannot be had by all, if the cells are two-bit.
  if (build.plan.way == BuildWay::kBitmaps && exchange.Sum(ReserveBitmaps(tables) ? 0 : 1) != 0) {
    ReleaseShare(tables);
    if (build.bits() != 2) throw std::bad_alloc();
    build.plan = WithoutBitmaps(build.plan);
  }
  tables.kernels = build.plan.kernels;
  if (build.plan.way == BuildWay::kCellsAlone) tables.cells = build.cells;
  TakePages(build.cells, build.FirstByte(), build.EndByte(), threads);
  TakeSharePages(tables, threads);
  SeedShare(tables);
  BuildStep step{1, 0, (build.share.ranks() + kRanksPerDot - 1) / kRanksPerDot};
  const OnChunk on_chunk = [&] {
    step.done++;
    on_step(step);
  };
  // The next level's start is told as the level ends, after its trades,
  // which may go on beside its scan's chunks.
  const AfterLevel counted = [&](int n) {
    CountLevel(build, tables, n, threads);
    step = {n + 1, 0, step.chunks};
    if (on_step) on_step(step);
  };
  try {
    build.levels = LevelLoop(tables, exchange, build.level_size, counted, on_step ? on_chunk : OnChunk{}, threads);
  } catch (...) {
    ReleaseShare(tables);
    throw;
  }
  ReleaseShare(tables);
  if (build.plan.block_ranks != 0) exchange.SumEach(build.count);
}

Outcome BuildShare(ShareBuild& build, Exchange& exchange, int threads, const OnBuildStep& on_step) {
  const Shape shape = build.shape;
  const std::uint64_t need =
      ShareBuildBytes(shape, exchange.part(), exchange.parts(), build.plan.way == BuildWay::kCellsAlone);
  build.cells = static_cast<std::uint8_t*>(Reserve(CellBytes(shape, build.bits())));
  build.owns_cells = build.cells != nullptr;
  // Every part stops together, before the first trade, if any cannot go on.
  if (exchange.Sum(build.cells ? 0 : 1) != 0) return NoMemory(need);
  try {
    BuildLevels(build, exchange, threads, on_step);
  } catch (const std::bad_alloc&) {
    return NoMemory(need);
  }
  return Done{};
}

}  // namespace solver
