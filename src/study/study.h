#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "pattern/apply.h"
#include "pattern/check.h"
#include "pattern/pattern.h"
#include "pattern/result.h"
#include "pattern/strings.h"
#include "pattern/target.h"

// The study layer: the finished tables of one run, for one shape, and every
// answer the faces give from them: the distance, the moves, every shortest
// string and their number, towards the solved pattern or any target, and
// random patterns (study/random.h). Making moves needs no tables: ApplyMoves
// (pattern/apply.h) is what every face uses for that. Faces read their
// input, ask here and word the result; none of them knows how the tables are
// laid out: the table and where it comes from are the store's
// (study/store.h), which no face sees. Faults are values: a face words them
// (text/words.h) and says them its own way.

namespace solver {

// The answer for a pattern: its distance and the moves that solve it, in the
// order to apply them; or, for numbers that are no reachable pattern, why
// not.
struct Answer {
  PatternFault fault;
  int distance = 0;
  MoveString moves = {};  // distance of them, as MoveChar writes them
};

// A short answer at once, not always shortest: its moves (distance of
// them) and the fewest moves that any string of P can have, as proven.
struct FastAnswer {
  Answer answer;
  int bound = 0;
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

// What a build's on_step (or on_chunk) throws to stop it: the build ends at
// once, its tables let go, and the start fails with kBuildStopped.
struct BuildStopped {};
inline constexpr const char* kBuildStopped = "the build was stopped";

// How far a compact build is: `done` of the `chunks` chunks of ranks of
// level `level` are scanned.
struct BuildStep {
  int level;
  std::int64_t done;
  std::int64_t chunks;
};
using OnBuildStep = std::function<void(const BuildStep& step)>;

// How far a search is: its bound and the nodes so far; or, while the deep
// databases it asked for are built (database not 0), which of them, from
// 1, and how far its build is.
struct SearchProgress {
  int bound = 0;
  std::int64_t nodes = 0;
  int database = 0;
  int databases = 0;
  BuildStep built{0, 0, 0};
};
using OnSearchProgress = std::function<void(const SearchProgress& progress)>;

class TableStore;

class Study {
 public:
  Study();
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
  // thread. The cells are of the bits the build's plan chooses.
  Outcome StartCompact(Shape shape, const TableChoice& choice, TableReport& report, const OnBuildStep& on_step = {});
  // The same from a path ("" for memory alone), in cells of cell_bits bits
  // (4 where the shape's known depth fits them, 8 or 2 for any) where it is
  // not 0.
  Outcome StartCompactAt(Shape shape, const std::string& path, TableReport& report, const OnBuildStep& on_step = {},
                         int cell_bits = 0);

  Shape shape() const;

  // Whether later starts from a file read only its header and index, and
  // each chunk of its cells when an answer first needs it (TableChoice's
  // on_demand), rather than all of it. A chunk that fails its check is
  // never used: the table is built again, the file with it, and the
  // answers go on from the table built.
  void ReadOnDemand(bool on_demand);
  // Where the notes go that come after the start: a file found damaged by
  // an answer that read it, and what became of it. Called on the thread of
  // that answer, one note at a time.
  void OnNote(std::function<void(const std::string& note)> note);
  // The chunks of the file read so far, since the start: for tests.
  std::int64_t chunks_read() const;
  // Holds at most about `bytes` of the chunks read on demand (0, the
  // default, for no limit): past that, every chunk is let go before the
  // next answer, to be read again as answers need it. Every answer is then
  // asked within an Answering. A table built again from a damaged file is
  // held whole, from its build.
  void HoldAtMost(std::int64_t bytes);
  // The bytes of the chunks held now.
  std::int64_t chunk_bytes_held() const;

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
  void BuildOnCellsAlone(bool alone);
  // For tests: the next start keeps its distances in cells of mirror
  // classes (levels/mirror.h), as the plan chooses where the shape's own
  // index does not fit, and reads and writes its file so.
  void BuildOnMirrorClasses(bool mirror);

  // The next level to build, 1 to 16; complete once all 15 are built.
  int next_level() const;
  bool complete() const;

  // Builds the next level of the full tables, calling on_chunk as its scan
  // goes on, and returns the number of patterns it reached first.
  std::int64_t BuildLevel(const std::function<void()>& on_chunk = {});
  void BuildAll();

  // The patterns first reached at level d, 0 to the newest level built.
  std::int64_t level_size(int d) const;
  // The deepest level once complete: God's number for the shape.
  int levels() const;
  // How many patterns the moves reach, all levels together.
  long long reachable() const;
  bool every_rank_reached() const;

  // The pending search: whether the level just built first reached P, a
  // reachable pattern, and then its answer.
  bool NewestLevelHas(const Pattern& P, Answer& answer) const;

  // What follows reads the complete list. A target other than the solved
  // pattern answers with the moves that take P to it. A pattern that the
  // moves never reach has the fault Unreachable.

  Answer Solve(const Pattern& P, const Target& target) const;
  Answer Solve(const Pattern& P) const { return Solve(P, Target(shape())); }
  // Answers P[0..count), fetching their cells together so that the scattered
  // reads overlap: what a stream of patterns wants. Many are answered on
  // every core, for a table read whole.
  void SolveMany(const Pattern* P, int count, Answer* answers, const Target& target) const;
  // Every shortest move string of P, in ascending order, at most
  // kMostShortest of them; the fault of P if it is no reachable pattern
  // (then found is empty).
  PatternFault Shortest(const Pattern& P, ShortestStrings& found, const Target& target) const;
  PatternFault Shortest(const Pattern& P, ShortestStrings& found) const { return Shortest(P, found, Target(shape())); }
  // Every one of them in turn, however many, until each returns false.
  PatternFault EachShortest(const Pattern& P, const Target& target, const EachString& each) const;
  // How many shortest move strings P has (0 for a fault, told by Solve).
  PathCount CountShortest(const Pattern& P, const Target& target) const;
  PathCount CountShortest(const Pattern& P) const { return CountShortest(P, Target(shape())); }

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
  void Prefetch(std::int64_t r) const;
  // The pattern of rank r and the rank of a pattern, for this shape.
  void PatternOf(std::int64_t r, Pattern& P) const;
  // -1 for a pattern outside the shape's index, which the moves never reach.
  std::int64_t RankOf(const Pattern& P) const;
  bool ReachedRank(std::int64_t r) const;
  // Ranks the patterns P[start..end) towards target into rank[], their
  // places into good[], giving the others their fault; returns how many
  // are ranked.
  int RankPatterns(const Pattern* P, int start, int end, const Target& target, std::int64_t* rank, int* good,
                   Answer* answers) const;
  // Keeps of rank[0..count) (the answers' good[k]) those the moves reach,
  // giving the others their fault; returns how many are kept.
  int DropUnreachable(std::int64_t* rank, int* good, int count, Answer* answers) const;

  // The table and where it comes from.
  std::unique_ptr<TableStore> store_;
};

}  // namespace solver
