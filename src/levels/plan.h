#pragma once

#include <cstdint>

#include "pattern/shape.h"

// How a shape's table is built, chosen here and nowhere else: every caller
// (the one-process build of `solve`, `levels` and the answers, the shares
// of the cluster, and the memory refusal) asks Plan, and does what it says.
//
// - A shape whose moves reach only a few of its index's ranks is searched
//   pattern by pattern (levels/search.h).
// - Every other shape's distances take a cell a rank (levels/cell_format.h),
//   marked level by level from the bitmaps of a level build (reached,
//   frontier, next), or, for two-bit cells whose bitmaps would not fit
//   beside them, found on the cells alone, each level by the residue of the
//   one before.
// - Each level is pushed from its frontier or pulled into the unreached
//   patterns, as PullPays says for the sizes at hand.
// - The plan names the level kernels too (LevelKernels), so that the level
//   loop, the store and the share build do what it says without choosing
//   again: the index, the cell width and the kernels have this one home.
//
// The dialogue's list of move codes is a build of its own, beside these; the
// distances of its shape are planned as any shape's.

namespace solver {

enum class BuildWay {
  kPatterns,    // a search over the patterns the moves reach
  kBitmaps,     // cells marked from a level build's bitmaps
  kCellsAlone,  // two-bit cells, each level found on the cells themselves
};

// The index whose ranks the cells are of: the shape's own (shape.h), or
// where that does not fit, its mirror classes (levels/mirror.h), half as
// many, built on two-bit cells alone in one process.
enum class BuildIndex {
  kShape,
  kMirrorClasses,
};

// The kernels a build's levels run, one process's or a share's: on the
// bitmaps (their first levels listed), or on two-bit cells alone, of the
// shape's own index, of its mirror classes, or of placements (a search's
// database, levels/placements.h, which plans its own). A share trades the
// children of moves 1 and 2 with the others (levels/share.h).
enum class LevelKernels {
  kNone,            // a search over patterns, no levels of cells
  kBitmaps,         // one process, on the bitmaps
  kCells,           // one process, on two-bit cells alone
  kMirrorCells,     // one process, on the two-bit cells of mirror classes
  kPlacementCells,  // one process, on the two-bit cells of placements
  kShareBitmaps,    // a share among others, on the bitmaps
  kShareCells,      // a share among others, on two-bit cells alone
};

// What a caller may force, for tests and checks: 0 and false leave the
// choice to the plan.
struct PlanOptions {
  int cell_bits = 0;            // 2 or 8 (4 where they fit); cells even where a search would do
  bool cells_alone = false;     // two-bit cells built on the cells alone
  bool mirror_classes = false;  // an index of mirror classes, even where the shape's own fits
};

// A build split into shares, a process each (the cluster): parts of them,
// the most on one machine on_one_machine. parts 0 is the build of one
// process over the whole index, in no shares.
struct Shares {
  int parts = 0;
  int on_one_machine = 1;
};

struct BuildPlan {
  Shape shape{};
  BuildWay way = BuildWay::kBitmaps;
  BuildIndex index = BuildIndex::kShape;
  int cell_bits = 0;  // of the cells the table keeps (none for a search)
  // The ranks of a block, whose counts of each level's ranks the table
  // keeps beside its cells for the draws from a level (for a search, those
  // its draws count); 0 for mirror classes, which keep none.
  std::int64_t block_ranks = 0;
  LevelKernels kernels = LevelKernels::kBitmaps;
  Shares shares{};
  std::uint64_t bytes = 0;  // what the build (of each share) takes at its peak
  // Whether the build fits: bytes (for each share of one machine) within
  // the limit given.
  bool fits = true;
};

// The plan of a build of the shape where a build may take `limit` bytes of
// a machine (0: no limit). Where the bitmaps would not fit beside two-bit
// cells, or cannot be indexed, the cells are built alone; where those do
// not fit either, a build of one process takes the mirror classes if they
// pay and fit; a plan that fits in no way has fits false, and bytes the
// least it would take.
BuildPlan Plan(Shape shape, std::uint64_t limit, PlanOptions options = {}, Shares shares = {});

// The plan on the cells alone, where its bitmaps could not be had after
// all: two-bit cells only (plan.cell_bits 2).
BuildPlan WithoutBitmaps(BuildPlan plan);

// Whether pulling the next level costs less than pushing it, for a frontier
// and a number of unreached patterns of these sizes, and moves that all have
// deltas or not.
bool PullPays(std::int64_t frontier, std::int64_t unreached, bool every_move_has_deltas);

// The peak of one process's build in each way, in 64 bits whatever the
// build's own word (the page's is 32-bit). On the bitmaps: the cells, the
// three bitmaps, the moves' deltas and, for two-bit cells, the block counts
// of up to 64 levels; on two-bit cells alone, the same without the bitmaps.
std::uint64_t BitmapBuildBytes(Shape shape);
std::uint64_t CellsBuildBytes(Shape shape);
// On the two-bit cells of mirror classes: the cells, the ranks of the
// classes of one pattern and the deltas of the shape two pieces shorter.
std::uint64_t MirrorBuildBytes(Shape shape);

// The peak of share `part` of `parts`: its part of the cells (and of the
// bitmaps), the moves' deltas, the block counts and the trades' buffers.
std::uint64_t ShareBuildBytes(Shape shape, int part, int parts, bool on_cells);

}  // namespace solver
