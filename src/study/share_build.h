#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "levels/plan.h"
#include "levels/share.h"
#include "pattern/result.h"
#include "pattern/shape.h"
#include "study/study.h"
#include "study/table_file.h"

// One share's part of a build that several processes make together (the
// cluster, levels/share.h): the same levels, distances and block counts as
// a study's build, each process holding its share's cells alone, and the
// table file of the whole, written by the part that holds share 0 as the
// others send it their cells.

namespace solver {

struct ShareBuild {
  ShareBuild() = default;
  ~ShareBuild();
  ShareBuild(const ShareBuild&) = delete;
  ShareBuild& operator=(const ShareBuild&) = delete;
  ShareBuild(ShareBuild&&) = delete;
  ShareBuild& operator=(ShareBuild&&) = delete;

  Shape shape{};
  // The build's plan (levels/plan.h): the index, the cells' bits, the way
  // and the kernels, which the build follows; on the cells alone where the
  // bitmaps it planned cannot be had.
  BuildPlan plan;
  Share share;
  std::uint8_t* cells = nullptr;                  // over the whole index; the share's alone written
  bool owns_cells = false;                        // reserved by BuildShare, given back with the build
  std::int64_t level_size[kMostLevels + 1] = {};  // over every share
  int levels = 0;
  std::vector<std::uint32_t> count;        // the block counts (two-bit cells), summed over every share
  std::int64_t round_ranks = kRoundRanks;  // of a trade's round; fewer in tests, for many rounds

  // The bytes of the distances that this share's cells are: from first to
  // end - 1 (the last share's take the padding of the last word too).
  std::size_t FirstByte() const;
  std::size_t EndByte() const;
  int bits() const;
  // The ranks of the index the cells are of.
  std::int64_t ranks() const;
};

// What a file of the plan's table keeps: its cells and their block counts
// (none for mirror classes).
CellsOfTable TableCellsOf(const BuildPlan& plan);

// The plan of a build in `parts` shares, a process each, on machines of
// `machine` bytes with `sharing` of the processes at most on one: a
// search over patterns (which the first process makes alone, as one
// process would), or the cells of every share, on the bitmaps or alone,
// and whether each fits within the part of its machine a build may take.
BuildPlan PlanShares(Shape shape, int parts, int sharing, std::uint64_t machine);

// The level loop of every build of a shape's cells, the one process's
// (a build of one part, OnePart) and the cluster's: builds every level of
// this part's share into build.cells, in step with the other parts, with
// the kernels of build.plan, on the cells alone where the bitmaps cannot be
// had beside two-bit cells; each level's ranks are counted in
// build.count's blocks where the table keeps them. on_step is called as
// each level's scan of the share goes on. Throws std::bad_alloc where
// memory runs out, and what on_step throws; nothing is held then.
void BuildLevels(ShareBuild& build, Exchange& exchange, int threads, const OnBuildStep& on_step);

// BuildLevels for a process of the cluster, into cells it reserves for
// the whole index, of which its share's alone take memory.
Outcome BuildShare(ShareBuild& build, Exchange& exchange, int threads, const OnBuildStep& on_step);

}  // namespace solver
