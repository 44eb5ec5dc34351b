#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "levels/count.h"
#include "levels/distance_table.h"
#include "levels/distances.h"
#include "levels/level.h"
#include "levels/solution.h"
#include "levels/tables.h"
#include "pattern/apply.h"
#include "pattern/check.h"
#include "pattern/pattern.h"
#include "pattern/result.h"
#include "pattern/target.h"
#include "study/level_counts.h"
#include "study/table_file.h"

// The study layer: the finished tables of one run, for one shape, and every
// answer the faces give from them: the distance, the moves, every shortest
// string and their number, towards the solved pattern or any target, and
// random patterns (study/random.h). Making moves needs no tables: ApplyMoves
// (pattern/apply.h) is what every face uses for that. Faces read their
// input, ask here and word the result; none of them knows how the tables are
// laid out. Faults are values: a face words them (text/words.h) and says
// them its own way.

namespace solver {

// The memory the tables take: the full ones, and the compact table with the
// bitmaps it is built with.
constexpr std::size_t kStudyBytes = kTablesBytes;
constexpr std::size_t CompactBytes(Shape shape, int cell_bits) {
  return CellBytes(shape, cell_bits) + 3 * BitmapBytes(shape);
}
constexpr std::size_t CompactBytes(Shape shape) { return CompactBytes(shape, CellBitsOf(shape)); }
constexpr std::size_t kCompactBytes = CompactBytes(kClassic);

// The answer for a pattern: its distance and the moves that solve it, in the
// order to apply them; or, for numbers that are no reachable pattern, why
// not.
struct Answer {
  PatternFault fault;
  int distance = 0;
  MoveString moves = {};  // distance of them, as MoveChar writes them
};

// No classic pattern has more shortest move strings than this (measured
// over the complete list); other shapes can have far more, and a list of
// them is cut at this many.
constexpr int kMostShortest = 1264;

struct ShortestStrings {
  int count;
  int length;  // every string has the pattern's distance in moves
  bool more;   // there are more than kMostShortest
  MoveString moves[kMostShortest];
};

// The ranks of one level, in ascending order: for a shape of at most 2^32
// ranks (every shape of up to 13 pieces).
struct LevelIndex {
  struct Free {
    void operator()(void* block) const;
  };
  std::unique_ptr<std::uint32_t[], Free> ranks;
  std::int64_t size = 0;
};

// Where the compact table comes from, as a face's options say it: a file
// named, the cache (the default), or memory alone.
struct TableChoice {
  bool named = false;      // --tables FILE
  std::string path;        // its FILE
  bool no_cache = false;   // --no-cache
  bool on_demand = false;  // a file's chunks are read as answers need them
};

// The file of the shape's table as chosen: --tables FILE, else the cache's
// (study/table_file.h), or none ("") with --no-cache.
std::string ChosenTablePath(Shape shape, const TableChoice& choice);

// Whether the chosen table file of the shape is there to be read (or found
// damaged and built again).
bool TableKept(Shape shape, const TableChoice& choice);

// What became of the table file, for the face to tell: lines of its own
// words, each one fault.
struct TableReport {
  bool loaded = false;             // the file was read
  bool saved = false;              // the table built was written to the file
  std::vector<std::string> notes;  // why a file was built again, left alone or not written
};

// How far a compact build is: `done` of the `chunks` chunks of ranks of
// level `level` are scanned.
// Why a start ended when its on_step threw BuildStopped (levels/level.h).
inline constexpr const char* kBuildStopped = "the build was stopped";

struct BuildStep {
  int level;
  std::int64_t done;
  std::int64_t chunks;
};
using OnBuildStep = std::function<void(const BuildStep& step)>;

class Study {
 public:
  Study() = default;
  ~Study();
  Study(const Study&) = delete;
  Study& operator=(const Study&) = delete;
  Study(Study&&) = delete;
  Study& operator=(Study&&) = delete;

  // The classic shape's full tables, the move codes: obtains them and seeds
  // the solved pattern; when the memory cannot be had, it holds nothing.
  Outcome Start();
  // Start, then every level.
  Outcome StartComplete();
  // The distances of a shape, from which every answer but the pending
  // search is read the same: from its file (the choice's, by default the
  // cache's file for the shape), or built and written there, or built in
  // memory. on_step is called as each level's scan goes on, on the calling
  // thread. The cells are of the bits CellBitsOf chooses for the shape.
  Outcome StartCompact(Shape shape, const TableChoice& choice, TableReport& report, const OnBuildStep& on_step = {});
  // The same from a path ("" for memory alone), in cells of cell_bits bits
  // (4 for the classic shape alone, 8 or 2 for any) where it is not 0.
  Outcome StartCompactAt(Shape shape, const std::string& path, TableReport& report, const OnBuildStep& on_step = {},
                         int cell_bits = 0);

  Shape shape() const { return shape_; }

  // Whether later starts from a file read only its header and index, and
  // each chunk of its cells when an answer first needs it (TableChoice's
  // on_demand), rather than all of it. A chunk that fails its check is
  // never used: the table is built again, the file with it, and the
  // answers go on from the table built.
  void ReadOnDemand(bool on_demand) { on_demand_ = on_demand; }
  // Where the notes go that come after the start: a file found damaged by
  // an answer that read it, and what became of it. Called on the thread of
  // that answer, one note at a time.
  void OnNote(std::function<void(const std::string& note)> note) { note_ = std::move(note); }
  // The chunks of the file read so far, since the start: for tests.
  std::int64_t chunks_read() const { return chunks_ ? chunks_->taken() : 0; }
  // Holds at most about `bytes` of the chunks read on demand (0, the
  // default, for no limit): past that, every chunk is let go before the
  // next answer, to be read again as answers need it. Every answer is then
  // asked within an Answering. A table built again from a damaged file is
  // held whole, from its build.
  void HoldAtMost(std::int64_t bytes) { hold_ = bytes; }
  // The bytes of the chunks held now.
  std::int64_t chunk_bytes_held() const { return chunks_ ? chunks_->held() * chunks_->chunk_bytes() : 0; }

  // While one lives, no chunk is let go. Made when the study holds more
  // than it may, it lets go of every chunk first, once the answers in
  // flight are done.
  class Answering {
   public:
    explicit Answering(const Study& study);

   private:
    std::shared_lock<std::shared_mutex> reading_;
  };

  // Whether later builds of two-bit cells go on the cells alone, even where
  // the bitmaps would fit beside them (what a machine too small for those
  // gets): for tests and benchmarks of that build.
  void BuildOnCellsAlone(bool alone) { cells_alone_ = alone; }

  // The next level to build, 1 to 16; complete once all 15 are built.
  int next_level() const { return table_ ? levels_ + 1 : tables_.levels_built + 1; }
  bool complete() const { return table_ != nullptr; }

  // Builds the next level of the full tables, calling on_chunk as its scan
  // goes on, and returns the number of patterns it reached first.
  std::int64_t BuildLevel(const OnChunk& on_chunk = {});
  void BuildAll();

  // The patterns first reached at level d, 0 to the newest level built.
  std::int64_t level_size(int d) const { return d >= 0 && d <= levels_ ? level_size_[d] : 0; }
  // The deepest level once complete: God's number for the shape.
  int levels() const { return levels_; }
  // How many patterns the moves reach, all levels together.
  long long reachable() const;
  bool every_rank_reached() const { return reachable() == RanksOf(shape_); }

  // The pending search: whether the level just built first reached P, a
  // reachable pattern, and then its answer.
  bool NewestLevelHas(const Pattern& P, Answer& answer) const;

  // What follows reads the complete list. A target other than the solved
  // pattern answers with the moves that take P to it. A pattern that the
  // moves never reach has the fault Unreachable.

  Answer Solve(const Pattern& P, const Target& target) const;
  Answer Solve(const Pattern& P) const { return Solve(P, Target(shape_)); }
  // Answers P[0..count), fetching their cells together so that the scattered
  // reads overlap: what a stream of patterns wants. Many are answered on
  // every core, for a table read whole.
  void SolveMany(const Pattern* P, int count, Answer* answers, const Target& target) const;
  // Every shortest move string of P, in ascending order, at most
  // kMostShortest of them; the fault of P if it is no reachable pattern
  // (then found is empty).
  PatternFault Shortest(const Pattern& P, ShortestStrings& found, const Target& target) const;
  PatternFault Shortest(const Pattern& P, ShortestStrings& found) const { return Shortest(P, found, Target(shape_)); }
  // Every one of them in turn, however many, until each returns false.
  PatternFault EachShortest(const Pattern& P, const Target& target, const EachString& each) const;
  // How many shortest move strings P has (0 for a fault, told by Solve).
  PathCount CountShortest(const Pattern& P, const Target& target) const;
  PathCount CountShortest(const Pattern& P) const { return CountShortest(P, Target(shape_)); }

  // The fault of P for this shape, Unreachable included.
  PatternFault FaultOf(const Pattern& P) const;

  // Every pattern the moves reach, in rank order, or those `level` moves
  // from solved (-1 for all): each(P, changed, answer), where the positions
  // before `changed` hold what they held in the pattern given before; until
  // each returns false.
  using EachListed = std::function<bool(const Pattern& P, int changed, const Answer& answer)>;
  void EachPattern(int level, const EachListed& each) const;
  // The same for a part of them, `part` of `parts` by rank, in rank order:
  // the parts in turn list what EachPattern lists, and each may be listed
  // on a thread of its own. Where the table keeps a list of its ranks (a
  // search over patterns), part 0 lists them all and the others nothing.
  void EachPatternOfPart(int level, int part, int parts, const EachListed& each) const;
  // How many parts of about `ranks` ranks each the listing takes: one where
  // the table keeps a list of its ranks.
  int ListingParts(std::int64_t ranks) const;

 private:
  // Ranks stay in here and in the draws, which are made from them.
  friend class Draws;

  // The answer of the pattern of rank r, 0 <= r < the shape's ranks, and of
  // count ranks at once.
  void AnswerRank(std::int64_t r, Answer& answer) const;
  void AnswerRanks(const std::int64_t* r, int count, Answer* answers) const;
  // SolveMany's work for one run of the patterns, on the calling thread.
  void SolveRun(const Pattern* P, int count, Answer* answers, const Target& target) const;
  // EachPattern over a table that keeps a list of its ranks, in that order.
  void EachListedRank(const std::int64_t* rank, std::int64_t listed, int level, const EachListed& each) const;
  // Asks for the table entry of rank r ahead of AnswerRank.
  void Prefetch(std::int64_t r) const { table_->Prefetch(r); }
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
  // The moves of the pattern of rank r; returns their number.
  int Moves(std::int64_t r, char* moves) const { return table_->Moves(r, moves); }
  // The pattern of rank r and the rank of a pattern, for this shape.
  void PatternOf(std::int64_t r, Pattern& P) const;
  // -1 for a pattern outside the shape's index, which the moves never reach.
  std::int64_t RankOf(const Pattern& P) const;
  bool ReachedRank(std::int64_t r) const { return r >= 0 && table_->Reached(r); }

  void Decode(std::int64_t r, Answer& answer) const;
  // Ranks the patterns P[start..end) towards target into rank[], their
  // places into good[], giving the others their fault; returns how many
  // are ranked.
  int RankPatterns(const Pattern* P, int start, int end, const Target& target, std::int64_t* rank, int* good,
                   Answer* answers) const;
  // Keeps of rank[0..count) (the answers' good[k]) those the moves reach,
  // giving the others their fault; returns how many are kept.
  int DropUnreachable(std::int64_t* rank, int* good, int count, Answer* answers) const;
  std::int64_t BlockRanks() const { return BlockRanksOf(shape_, cell_bits_); }
  std::int64_t Blocks() const { return (RanksOf(shape_) + BlockRanks() - 1) / BlockRanks(); }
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
  int cell_bits_ = 4;
  bool cells_alone_ = false;     // asked for, to test the build on the cells alone
  bool on_cells_alone_ = false;  // as the build's plan says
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
  Tables tables_{};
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
