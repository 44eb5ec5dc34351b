#include "study/searched.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "pattern/reach.h"
#include "search/fast.h"
#include "search/ida.h"
#include "study/memory.h"
#include "study/table_file.h"
#include "threads/threads.h"

namespace solver {

std::string SearchedStudy::DatabasePath(const std::string& path, const std::vector<int>& pieces) {
  std::string name = path + ".placed";
  for (const int piece : pieces) name.append("-").append(std::to_string(piece));
  return name;
}

namespace {

// The cells of a database kept in one file: its two-bit ones, or its whole
// distances (a nibble each, counted as one block of its level sizes).
struct DatabaseFile {
  std::string path;
  CellsOfTable kept;
  std::uint8_t* cells;
};

// What the database's files hold: those of its two-bit cells, then, where
// it keeps them, of its whole distances beside them (PATH.whole).
std::vector<DatabaseFile> FilesOf(Database& database, const std::string& path) {
  const std::int64_t ranks = database.steps().ranks();
  std::vector<DatabaseFile> files{{path, {2, ranks}, database.cells()}};
  if (database.whole()) files.push_back({path + ".whole", {4, ranks}, database.whole_cells()});
  return files;
}

// Reads whole distances from their file on every core, each thread its run
// of chunks, each chunk checked against its checksum as LoadTable does, and
// the counts against the level sizes.
TableLoad LoadWhole(const DatabaseFile& file, const TableOf& of, std::int64_t* level_size, int& levels) {
  TableReader reader;
  std::int64_t sizes[kMostLevels + 1] = {};
  TableLoad load = reader.Open(file.path, of, file.kept, sizes, levels);
  if (load.found != TableFound::Loaded) return load;
  std::vector<std::uint32_t> count;
  if (Outcome read = reader.ReadCounts(count); !read) return {TableFound::Damaged, read.why()};
  for (int d = 0; d <= levels; d++)
    if (count.size() <= static_cast<std::size_t>(d) || count[static_cast<std::size_t>(d)] != sizes[d])
      return {TableFound::Damaged, "its distances do not agree with its level sizes"};
  std::mutex failing;
  std::string why;
  OnRuns(reader.CellChunks(), LevelThreads(), [&](int /*t*/, std::int64_t low, std::int64_t high) {
    if (Outcome read = reader.ReadCells(low, high, file.cells); !read) {
      const std::lock_guard<std::mutex> lock(failing);
      why = read.why();
    }
  });
  if (!why.empty()) return {TableFound::Damaged, why};
  std::copy(std::begin(sizes), std::end(sizes), level_size);
  return load;
}

// Reads the database from its files, or builds it and writes them there;
// tells in report what became of the files, as a table's is told.
void ObtainDatabase(Database& database, const std::string& path, const OnChunk& on_chunk, TableReport& report) {
  const PlacementSteps& steps = database.steps();
  const TableOf of{steps.shape(), database.PiecesBits(), steps.ranks()};
  // Each file is one block of all the placements: its counts are the level
  // sizes, which the two-bit cells of each residue are checked against.
  const std::vector<DatabaseFile> files = path.empty() ? std::vector<DatabaseFile>{} : FilesOf(database, path);
  // Whole distances of no more than a nibble's levels tell the two-bit
  // cells too: those are made from them, not read (a third less to read).
  if (files.size() == 2) {
    int levels = 0;
    const TableLoad load = LoadWhole(files[1], of, database.level_sizes(), levels);
    if (load.found == TableFound::Loaded && levels <= Database::kMostWhole) {
      database.CellsFromWhole();
      database.Read(levels);
      report.loaded = true;
      return;
    }
  }
  std::vector<bool> writable(files.size(), true);
  bool loaded = !files.empty();
  int levels = 0;
  for (std::size_t f = 0; f < files.size(); f++) {
    std::vector<std::uint32_t> count;
    const TableLoad load =
        LoadTable(files[f].path, of, files[f].kept, files[f].cells, count, database.level_sizes(), levels);
    if (load.found == TableFound::Loaded) continue;
    loaded = false;
    if (load.found == TableFound::Damaged)
      report.notes.push_back("the table file " + files[f].path + " cannot be used (" + load.why +
                             "); it is built again");
    if (load.found == TableFound::Foreign) {
      writable[f] = false;
      report.notes.push_back("the table file " + files[f].path + " is left as it is (" + load.why +
                             "); the answers come from memory");
    }
  }
  if (loaded) {
    database.Read(levels);
    report.loaded = true;
    return;
  }
  database.Build(on_chunk);
  std::vector<std::uint32_t> count(static_cast<std::size_t>(database.levels()) + 1);
  for (std::size_t d = 0; d < count.size(); d++)
    count[d] = static_cast<std::uint32_t>(database.level_size(static_cast<int>(d)));
  std::int64_t level_size[kMostLevels + 1] = {};
  for (int d = 0; d <= database.levels(); d++) level_size[d] = database.level_size(d);
  for (std::size_t f = 0; f < files.size(); f++) {
    if (!writable[f]) continue;
    const Outcome saved =
        SaveTable(files[f].path, of, files[f].kept, files[f].cells, count, level_size, database.levels());
    report.saved = saved.ok();
    if (!saved)
      report.notes.push_back("cannot write the table file " + files[f].path + ": " + saved.why() +
                             "; the answers come from memory");
  }
}

}  // namespace

Outcome SearchedStudy::Start(Shape shape, const TableChoice& choice, TableReport& report, const OnBuildStep& on_step) {
  report = TableReport{};
  std::string table = ChosenTablePath(shape, choice);
  // Nothing is written beside a device, a FIFO or a folder: the databases
  // are then kept in memory, as a table is where such a thing stands.
  if (const std::string there = table.empty() ? "" : NoFileAt(table); !there.empty()) {
    report.notes.push_back("the table file " + table + " is left as it is (" + there +
                           "); the answers come from memory");
    table.clear();
  }
  // Each database's levels, told as one build's: its chunks scanned, a
  // level at a time.
  BuildStep step{1, 0, 0};
  OnChunk on_chunk;
  std::vector<std::unique_ptr<Database>> databases;
  try {
    for (const std::vector<int>& pieces : DatabasePieces(shape)) {
      databases.push_back(std::make_unique<Database>(shape, pieces));
      const std::int64_t chunks = (databases.back()->steps().ranks() + kRanksPerDot - 1) / kRanksPerDot;
      std::int64_t scanned = 0;
      if (on_step)
        on_chunk = [&] {
          scanned++;
          step = {static_cast<int>(1 + (scanned / chunks)), scanned % chunks, chunks};
          on_step(step);
        };
      ObtainDatabase(*databases.back(), table.empty() ? "" : DatabasePath(table, pieces), on_chunk, report);
    }
  } catch (const std::bad_alloc&) {
    return Failure{"cannot obtain the memory of the search's pattern databases"};
  } catch (const BuildStopped&) {
    return Failure{kBuildStopped};
  }
  searcher_ = std::make_unique<Searcher>(shape, std::move(databases));
  table_ = table;
  return Done{};
}

namespace {

// The deep databases' bytes and whether each one's file is there.
struct DeepFiles {
  std::uint64_t bytes = 0;
  std::int64_t ranks = 0;
  bool kept = true;
};
DeepFiles FindDeep(Shape shape, const std::string& table) {
  DeepFiles deep;
  for (const std::vector<int>& pieces : DeepDatabasePieces(shape)) {
    const std::int64_t ranks = PlacementSteps(shape, pieces).ranks();
    deep.ranks += ranks;
    // Two-bit cells and whole distances.
    deep.bytes += static_cast<std::uint64_t>((ranks / 4) + (ranks / 2));
    std::error_code error;
    const std::string path = SearchedStudy::DatabasePath(table, pieces);
    if (table.empty() || !std::filesystem::exists(path, error) || !std::filesystem::exists(path + ".whole", error))
      deep.kept = false;
  }
  return deep;
}

}  // namespace

// Which databases answer is a rent-or-buy choice made as the search goes:
// where the deep ones' files are kept, reading them takes about as long as
// a search of ranks / 256 nodes (twenty by sixes' 1.5 GB of whole
// distances, read on every core, in one to two seconds on a loaded
// machine), and where they are not, building them about as long as a
// search of half their ranks (twenty by sixes' 3.05G in minutes). A search
// that passes that many nodes on the quick ones is started again on the
// deep ones, so that no pattern takes much more than twice what it would
// with the better choice made at once, and a one-off pattern that the
// quick ones answer soon reads nothing more. A budget of ranks / 128 made
// twenty by sixes' median process slower, and reading the whole distances
// on one thread barely so.
std::int64_t SearchedStudy::QuickNodes() const {
  const DeepFiles deep = FindDeep(searcher_->shape(), table_);
  if (deep.ranks == 0) return 0;
  const std::uint64_t machine = MachineBytes();
  if (machine != 0 && deep.bytes > BuildLimit(machine)) return 0;
  return deep.kept ? deep.ranks / 256 : deep.ranks / 2;
}

const Searcher* SearchedStudy::Deep(const std::atomic<bool>* stop, const OnSearchProgress& on_step) const {
  const std::lock_guard<std::mutex> lock(deep_state_);
  if (deep_ || deep_failed_) return deep_.get();
  const Shape of = searcher_->shape();
  const std::vector<std::vector<int>> groups = DeepDatabasePieces(of);
  // Each database's levels told as a table's build is: its chunks
  // scanned, a level at a time.
  SearchProgress progress;
  progress.databases = static_cast<int>(groups.size());
  std::int64_t chunks = 1;
  std::int64_t scanned = 0;
  const OnChunk on_chunk = [&] {
    if (stop && stop->load(std::memory_order_relaxed)) throw BuildStopped{};
    if (!on_step) return;
    scanned++;
    progress.built = {static_cast<int>(1 + (scanned / chunks)), scanned % chunks, chunks};
    on_step(progress);
  };
  std::vector<std::unique_ptr<Database>> databases;
  try {
    for (const std::vector<int>& pieces : groups) {
      databases.push_back(std::make_unique<Database>(of, pieces));
      // Their whole distances serve the dual lookups.
      databases.back()->KeepWhole();
      chunks = (databases.back()->steps().ranks() + kRanksPerDot - 1) / kRanksPerDot;
      scanned = 0;
      progress.database = static_cast<int>(databases.size());
      TableReport report;
      ObtainDatabase(*databases.back(), table_.empty() ? "" : DatabasePath(table_, pieces), on_chunk, report);
    }
  } catch (const std::bad_alloc&) {
    deep_failed_ = true;
    return nullptr;
  } catch (const BuildStopped&) {
    return nullptr;
  }
  deep_ = std::make_unique<Searcher>(of, std::move(databases));
  return deep_.get();
}

SearchedStudy::SearchedStudy() = default;

SearchedStudy::~SearchedStudy() = default;

Shape SearchedStudy::shape() const { return searcher_->shape(); }

namespace {

// The fault of P for the shape, towards the target, Unreachable included;
// else none, and the pattern relabelled towards the target.
PatternFault SearchedFault(Shape of, const Pattern& P, const Target& target, Pattern& relabelled) {
  if (const PatternFault fault = FindFault(of, P.data()); fault.fault != Fault::None) return fault;
  relabelled = target.Relabel(P);
  if (!MoveGroupOf(of).Reaches(relabelled.data())) return UnreachableFault(of);
  return {};
}

}  // namespace

FastAnswer SearchedStudy::SolveFast(const Pattern& P, const Target& target, const std::atomic<bool>* stop,
                                    bool& stopped) const {
  FastAnswer fast;
  stopped = false;
  Pattern relabelled{};
  fast.answer.fault = SearchedFault(searcher_->shape(), P, target, relabelled);
  if (fast.answer.fault.fault != Fault::None) return fast;
  // The deep databases where an exact search has had them obtained: they
  // are not read for a fast answer, which would take longer than it.
  const Searcher* deep = nullptr;
  {
    const std::lock_guard<std::mutex> lock(deep_state_);
    deep = deep_.get();
  }
  const FastSearched found = solver::SolveFast(deep ? *deep : *searcher_, relabelled, {}, stop);
  stopped = found.stopped;
  fast.answer.distance = found.length;
  fast.bound = found.bound;
  std::copy(found.moves, found.moves + found.length, fast.answer.moves);
  return fast;
}

Answer SearchedStudy::Solve(const Pattern& P, const Target& target, const std::atomic<bool>* stop, bool& stopped,
                            const OnSearchProgress& on_step, const std::atomic<int>* share) const {
  return SolveOn(P, target, stop, stopped, on_step, 0, share);
}

int SearchedStudy::SolveMany(const Pattern* P, int count, Answer* answers, const Target& target,
                             const std::atomic<bool>* stop) const {
  const int cores = LevelThreads();
  const int searches = std::min(count, cores);
  std::atomic<int> next{0};
  std::atomic<int> first_stopped{count};
  OnThreads(searches, [&](int /*part*/) {
    for (int i = next.fetch_add(1); i < count && i < first_stopped.load(); i = next.fetch_add(1)) {
      bool stopped = false;
      answers[i] = SolveOn(P[i], target, stop, stopped, {}, std::max(1, cores / count));
      if (!stopped) continue;
      for (int at = first_stopped.load(); i < at && !first_stopped.compare_exchange_weak(at, i);) {
      }
    }
  });
  return first_stopped.load();
}

Answer SearchedStudy::SolveOn(const Pattern& P, const Target& target, const std::atomic<bool>* stop, bool& stopped,
                              const OnSearchProgress& on_step, int threads, const std::atomic<int>* share) const {
  const Shape of = searcher_->shape();
  Answer answer;
  stopped = false;
  if (const PatternFault fault = FindFault(of, P.data()); fault.fault != Fault::None) {
    answer.fault = fault;
    return answer;
  }
  const Pattern relabelled = target.Relabel(P);
  if (!MoveGroupOf(of).Reaches(relabelled.data())) {
    answer.fault = UnreachableFault(of);
    return answer;
  }
  OnSearchStep step;
  if (on_step)
    step = [&on_step](const SearchStep& at) {
      SearchProgress progress;
      progress.bound = at.bound;
      progress.nodes = at.nodes;
      on_step(progress);
    };
  const Searcher* deep = nullptr;
  {
    const std::lock_guard<std::mutex> lock(deep_state_);
    deep = deep_.get();
  }
  Searched found;
  if (!deep) {
    const std::int64_t quick_nodes = QuickNodes();
    found = searcher_->Solve(relabelled, stop, step, false, quick_nodes, threads, share);
    if (found.spent) deep = Deep(stop, on_step);
    if (found.spent && !deep && !(stop && stop->load()))
      found = searcher_->Solve(relabelled, stop, step, false, 0, threads, share);
  }
  if (deep) found = deep->Solve(relabelled, stop, step, false, 0, threads, share);
  stopped = found.stopped;
  answer.distance = found.distance;
  std::copy(found.moves, found.moves + found.distance, answer.moves);
  return answer;
}

}  // namespace solver
