#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "classic/code_build.h"
#include "levels/chunked_cells.h"
#include "levels/distance_table.h"
#include "levels/plan.h"
#include "pattern/result.h"
#include "pattern/shape.h"
#include "study/level_counts.h"
#include "study/study.h"
#include "study/table_file.h"

// The table of one shape and where it comes from: the classic move codes,
// built level by level for the dialogue; or the distances of any shape,
// read from their file (whole, or a chunk at a time as answers need them,
// and built again from a chunk found damaged), or built as the plan says
// and saved. It keeps each level's size and block counts, by which the
// draws find a level's ranks. The answers are read from its table
// (study.h); nothing of it reaches the faces.

namespace solver {

class TableStore {
 public:
  TableStore() = default;
  ~TableStore();
  TableStore(const TableStore&) = delete;
  TableStore& operator=(const TableStore&) = delete;
  TableStore(TableStore&&) = delete;
  TableStore& operator=(TableStore&&) = delete;

  // As Study's starts say (study.h).
  Outcome Start();
  Outcome StartCompactAt(Shape shape, const std::string& path, TableReport& report, const OnBuildStep& on_step,
                         int cell_bits);
  std::int64_t BuildLevel(const std::function<void()>& on_chunk);

  void ReadOnDemand(bool on_demand) { on_demand_ = on_demand; }
  void OnNote(std::function<void(const std::string& note)> note) { note_ = std::move(note); }
  void HoldAtMost(std::int64_t bytes) { hold_ = bytes; }
  void BuildOnCellsAlone(bool alone) { cells_alone_ = alone; }
  void BuildOnMirrorClasses(bool mirror) { mirror_asked_ = mirror; }
  // Whether the table's cells are of mirror classes.
  bool mirror_classes() const { return plan_.index == BuildIndex::kMirrorClasses; }
  std::int64_t chunks_read() const { return chunks_ ? chunks_->taken() : 0; }
  std::int64_t chunk_bytes_held() const { return chunks_ ? chunks_->held() * chunks_->chunk_bytes() : 0; }
  // Shares the chunks with the other answers in flight; where more are held
  // than HoldAtMost allows, lets go of every one first, once those answers
  // are done.
  std::shared_lock<std::shared_mutex> Reading() const;

  Shape shape() const { return shape_; }
  int next_level() const { return table_ ? levels_ + 1 : codes_.levels_built() + 1; }
  bool complete() const { return table_ != nullptr; }
  // The table every answer is read through, once complete.
  const DistanceTable& table() const { return *table_; }
  // The classic move codes as far as they are built.
  const CodeBuild& codes() const { return codes_; }
  std::int64_t level_size(int d) const { return d >= 0 && d <= levels_ ? level_size_[d] : 0; }
  const std::int64_t* level_sizes() const { return level_size_; }
  int levels() const { return levels_; }
  long long reachable() const;
  // The bytes of the distances' cells.
  std::uint64_t cell_bytes() const;

  // The ranks d moves from solved, 0 <= d <= levels(), in ascending order;
  // no ranks if the memory for them cannot be had, or if the shape has more
  // ranks than 32 bits hold.
  LevelIndex IndexLevel(int d) const;
  // The i-th rank of level d in ascending order, 0 <= i < level_size(d), as
  // IndexLevel(d).ranks[i], from counts a block of ranks instead: a block is
  // scanned for each. A level's counts are made by the first call for it,
  // from the file's counts of that level or else one pass over the cells;
  // later calls from any thread only read them.
  std::int64_t RankOfLevel(int d, std::int64_t i) const;
  // The i-th reachable rank, 0 <= i < reachable(), in the order of their
  // levels, then of their ranks.
  std::int64_t RankOfReachable(long long i) const;

 private:
  std::int64_t BlockRanks() const;
  std::int64_t Blocks() const;
  // What the table file keeps the distances of, and its cells' bytes.
  TableOf FileOf() const;
  std::size_t CellBytesHeld() const;
  // The distances read through the cells (filled by chunks where given).
  std::unique_ptr<DistanceTable> DistancesIn(const std::uint8_t* cells, const ChunkedCells* chunks) const;
  // Counts every level's ranks block by block, one pass, for the levels
  // not counted yet; throws std::bad_alloc if the memory cannot be had.
  void CountBlocks() const;
  // Level d's counts, made first if they are not.
  const LevelCounts::Level& BlocksOf(int d) const;
  // The cells of the compact table, all 0, held in built_; nullptr if the
  // memory cannot be had.
  std::uint8_t* ObtainCells(std::size_t bytes);
  // Reads the compact table from its file, noting in report why it is built
  // again or left alone; throws std::bad_alloc where the block counts cannot
  // be had.
  TableFound LoadCompact(const std::string& path, CellsOfTable kept, std::uint8_t* cells,
                         std::vector<std::uint32_t>& count, TableReport& report);
  // Builds the table by a search over the shape's patterns, in memory.
  Outcome SearchCompact(const OnBuildStep& on_step);
  // Builds the compact table into cells, in memory, on the bitmaps or the
  // cells alone as the plan says, and each level's block counts into count.
  Outcome BuildCompact(std::uint8_t* cells, std::vector<std::uint32_t>& count, const OnBuildStep& on_step);
  // Opens the file at path to be read on demand; false if it cannot be, and
  // the whole-file start then finds out why.
  bool OpenOnDemand(const std::string& path, CellsOfTable kept);
  // Whether the chunks held are more than HoldAtMost allows.
  bool HoldsTooMuch() const;
  // Lets go of every chunk, their memory to the system, when HoldsTooMuch;
  // while no answer is in flight.
  void LetGo() const;
  // Reads chunk c of the cells from the file; on a failed check, Recover.
  void FillChunk(std::int64_t c) const;
  // Builds the table again (the file with it) and fills every chunk not yet
  // read from it; throws std::bad_alloc if it cannot. Called while no other
  // chunk is being filled.
  void Recover() const;
  // Level d's block counts from a file read on demand; false if there are
  // none, or they cannot be used (the table is then built again).
  bool LevelCountsFromFile(int d) const;

  Shape shape_{};
  // How the table is built, and what its cells are: the index, their bits
  // and their blocks, as the plan chose them.
  BuildPlan plan_;
  bool cells_alone_ = false;   // asked for, to test the build on the cells alone
  bool mirror_asked_ = false;  // to test the table of mirror classes
  bool on_demand_ = false;
  std::function<void(const std::string&)> note_;
  // A file read on demand: its reader, its path, and the cells it fills.
  std::unique_ptr<TableReader> reader_;
  std::string path_;
  CellsOfTable kept_{};
  std::uint8_t* cells_ = nullptr;
  std::unique_ptr<ChunkedCells> chunks_;
  std::int64_t hold_ = 0;
  // Once the table is built again from a damaged file: nothing is let go,
  // as the file's chunks are not read again.
  mutable std::atomic<bool> recovered_{false};
  // Shared by the answers in flight, taken whole to let go of the chunks.
  mutable std::shared_mutex answering_;
  CodeBuild codes_;
  std::int64_t level_size_[kMostLevels + 1] = {};
  int levels_ = 0;
  // The table every answer is read through: the move codes once all levels
  // are built, or the distances, read from their file or built here.
  std::unique_ptr<DistanceTable> table_;
  std::unique_ptr<std::uint8_t[], LevelIndex::Free> built_;
  // Each level's block counts, made once a level for the tables of each
  // start.
  LevelCounts counts_;
};

}  // namespace solver
