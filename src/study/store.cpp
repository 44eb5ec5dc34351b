#include "study/store.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#include "classic/code_table.h"
#include "levels/plan.h"
#include "levels/search.h"
#include "study/memory.h"
#include "study/share_build.h"
#include "threads/threads.h"

// A study's table, had where it is chosen from. A level's counts and index
// are in level_counts.cpp.

namespace solver {

TableStore::~TableStore() { table_.reset(); }

namespace {

// The memory of the compact table with the bitmaps it is built with.
std::size_t CompactBytes(Shape shape, int cell_bits) { return CellBytes(shape, cell_bits) + 3 * BitmapBytes(shape); }
std::size_t CompactBytes(const BuildPlan& plan) {
  if (plan.index == BuildIndex::kMirrorClasses) return static_cast<std::size_t>(plan.bytes);
  return CompactBytes(plan.shape, plan.cell_bits);
}

Failure NoMemory(std::size_t bytes) {
  return Failure{"cannot obtain the " + std::to_string((bytes + 500000) / 1000000) + " MB of search tables"};
}

}  // namespace

Outcome TableStore::Start() {
  table_.reset();
  counts_.Reset();
  if (!codes_.Start()) return NoMemory(CodeBuild::kBytes);
  shape_ = CodeBuild::shape();
  plan_ = Plan(shape_, 0);
  level_size_[0] = 1;
  levels_ = 0;
  return Done{};
}

std::uint8_t* TableStore::ObtainCells(std::size_t bytes) {
  // Zeroed, on huge pages: the answers read it all over, and a miss of the
  // page tables costs as much as one of the table. The table starts at a
  // huge page's boundary inside a block two huge pages longer, so that every
  // page of it is a huge one: a file read into it faults ten times, not
  // thousands.
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  built_.reset(static_cast<std::uint8_t*>(static_cast<void*>(Zeroed((bytes + 2 * kHuge) / 8))));
  if (!built_) return nullptr;
  void* aligned = built_.get();
  std::size_t room = bytes + 2 * kHuge;
  return static_cast<std::uint8_t*>(std::align(kHuge, bytes, aligned, room));
}

TableFound TableStore::LoadCompact(const std::string& path, CellsOfTable kept, std::uint8_t* cells,
                                   std::vector<std::uint32_t>& count, TableReport& report) {
  const TableLoad load = LoadTable(path, FileOf(), kept, cells, count, level_size_, levels_);
  if (load.found == TableFound::Damaged)
    report.notes.push_back("the table file " + path + " cannot be used (" + load.why + "); it is built again");
  if (load.found == TableFound::Foreign)
    report.notes.push_back("the table file " + path + " is left as it is (" + load.why +
                           "); the answers come from memory");
  // A file read in part leaves bytes that the build must not find.
  if (load.found == TableFound::Damaged || load.found == TableFound::Foreign) std::memset(cells, 0, CellBytesHeld());
  return load.found;
}

Outcome TableStore::StartCompactAt(Shape shape, const std::string& path, TableReport& report,
                                   const OnBuildStep& on_step, int cell_bits) {
  report = TableReport{};
  table_.reset();
  chunks_.reset();
  reader_.reset();
  cells_ = nullptr;
  recovered_.store(false, std::memory_order_relaxed);
  counts_.Reset();
  shape_ = shape;
  // A shape too large for the machine is refused before anything is asked
  // for, not found out by running out of memory part of the way.
  if (Outcome fits = FitsMemory(shape, MachineBytes()); !fits) return fits;
  plan_ = Plan(shape, BuildLimit(MachineBytes()), {cell_bits, cells_alone_, mirror_asked_});
  if (plan_.way == BuildWay::kPatterns) return SearchCompact(on_step);
  assert(CellBitsFit(shape, plan_.cell_bits));
  const CellsOfTable kept = TableCellsOf(plan_);
  if (on_demand_ && !path.empty() && OpenOnDemand(path, kept)) {
    report.loaded = true;
    return Done{};
  }
  std::uint8_t* cells = ObtainCells(CellBytesHeld());
  if (!cells) return NoMemory(CompactBytes(plan_));
  // The counts of each level's ranks in each block are kept beside the
  // cells, in the file too: the draws from a level find their ranks through
  // them, and two-bit cells cannot tell a level's ranks on their own.
  cells_ = cells;
  std::vector<std::uint32_t> count;
  TableFound found = TableFound::Missing;
  bool no_memory = false;  // for the block counts
  try {
    if (!path.empty()) found = LoadCompact(path, kept, cells, count, report);
  } catch (const std::bad_alloc&) {
    no_memory = true;
  }
  if (found == TableFound::Loaded) {
    try {
      counts_.TakeAll(count, Blocks(), levels_);
      report.loaded = true;
    } catch (const std::bad_alloc&) {
      no_memory = true;
    }
  }
  if (no_memory) {
    built_.reset();
    cells_ = nullptr;
    return NoMemory(CompactBytes(plan_));
  }
  if (report.loaded) {
    table_ = DistancesIn(cells, nullptr);
    return Done{};
  }
  if (Outcome built = BuildCompact(cells, count, on_step); !built) {
    built_.reset();
    cells_ = nullptr;
    return built;
  }
  table_ = DistancesIn(cells, nullptr);
  // A table that cannot be written costs only the file.
  if (!path.empty() && found != TableFound::Foreign) {
    const Outcome saved = SaveTable(path, FileOf(), kept, cells, count, level_size_, levels_);
    report.saved = saved.ok();
    if (!saved)
      report.notes.push_back("cannot write the table file " + path + ": " + saved.why() +
                             "; the answers come from memory");
  }
  return Done{};
}

TableOf TableStore::FileOf() const {
  return mirror_classes() ? TableOf::MirrorClasses(shape_) : TableOf::Patterns(shape_);
}

std::size_t TableStore::CellBytesHeld() const {
  return static_cast<std::size_t>(CellBytesOfRanks(static_cast<std::uint64_t>(FileOf().ranks), plan_.cell_bits));
}

std::unique_ptr<DistanceTable> TableStore::DistancesIn(const std::uint8_t* cells, const ChunkedCells* chunks) const {
  if (mirror_classes()) return MirrorDistancesOf(shape_, cells, chunks);
  return CellTableOf(shape_, plan_.cell_bits, cells, chunks);
}

bool TableStore::OpenOnDemand(const std::string& path, CellsOfTable kept) {
  auto reader = std::make_unique<TableReader>();
  try {
    if (reader->Open(path, FileOf(), kept, level_size_, levels_).found != TableFound::Loaded) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Zeroed, on pages of 4 KB: a page is taken when its chunk is read, and
  // an answer or two reads a few chunks (a huge page would be 2 MB each).
  const std::size_t bytes = CellBytesHeld();
  const std::size_t room = (bytes + 2 * sizeof(std::uint64_t)) / sizeof(std::uint64_t);
  built_.reset(static_cast<std::uint8_t*>(std::calloc(room, sizeof(std::uint64_t))));
  if (!built_) return false;
#if defined(MADV_NOHUGEPAGE)
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGE_SIZE));
  void* inside = built_.get();
  std::size_t left = room * sizeof(std::uint64_t);
  if (std::align(page, page, inside, left)) madvise(inside, left / page * page, MADV_NOHUGEPAGE);
#endif
  reader_ = std::move(reader);
  path_ = path;
  kept_ = kept;
  cells_ = built_.get();
  chunks_ = std::make_unique<ChunkedCells>(static_cast<std::int64_t>(bytes), kChunkBytes,
                                           [this](std::int64_t c) { FillChunk(c); });
  table_ = DistancesIn(cells_, chunks_.get());
  return true;
}

bool TableStore::HoldsTooMuch() const {
  return hold_ > 0 && chunks_ && !recovered_.load(std::memory_order_acquire) && chunk_bytes_held() > hold_;
}

void TableStore::LetGo() const {
  if (!HoldsTooMuch()) return;  // another answer let go of them first
  chunks_->Forget();
  // The whole pages of the cells: a chunk on the pages at either end keeps
  // its bytes, and is read again over them all the same.
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGE_SIZE));
  void* inside = cells_;
  std::size_t left = CellBytesHeld();
  if (std::align(page, page, inside, left)) madvise(inside, left / page * page, MADV_DONTNEED);
}

std::shared_lock<std::shared_mutex> TableStore::Reading() const {
  if (HoldsTooMuch()) {
    const std::unique_lock<std::shared_mutex> alone(answering_);
    LetGo();
  }
  return std::shared_lock<std::shared_mutex>(answering_);
}

void TableStore::FillChunk(std::int64_t c) const {
  if (reader_->ReadCells(c, c + 1, cells_)) return;
  Recover();
}

void TableStore::Recover() const {
  // The start from the whole file names what is wrong with it, builds the
  // table and writes the file again; the cells it builds are those the file
  // should have held, and fill whatever chunks are not read yet.
  TableStore fresh;
  fresh.BuildOnCellsAlone(cells_alone_);
  fresh.BuildOnMirrorClasses(mirror_asked_ || mirror_classes());
  TableReport report;
  const Outcome started = fresh.StartCompactAt(shape_, path_, report, {}, plan_.cell_bits);
  if (!started || !fresh.cells_) throw std::bad_alloc();
  if (note_)
    for (const std::string& note : report.notes) note_(note);
  const std::int64_t chunk = chunks_->chunk_bytes();
  const auto bytes = static_cast<std::int64_t>(CellBytesHeld());
  for (std::int64_t k = 0; k < chunks_->chunks(); k++) {
    if (chunks_->IsFilled(k)) continue;
    const std::int64_t from = k * chunk;
    std::memcpy(cells_ + from, fresh.cells_ + from, static_cast<std::size_t>(std::min(chunk, bytes - from)));
    chunks_->Filled(k);
  }
  recovered_.store(true, std::memory_order_release);
}

Outcome TableStore::SearchCompact(const OnBuildStep& on_step) {
  try {
    FoundPatterns found = SearchPatterns(shape_, [&](int n) {
      if (on_step) on_step({n, 1, 1});
    });
    std::copy(std::begin(found.level_size), std::end(found.level_size), std::begin(level_size_));
    levels_ = found.levels;
    table_ = FoundTableOf(shape_, std::move(found));
  } catch (const std::bad_alloc&) {
    return NoMemory(SearchBytes(shape_));
  } catch (const BuildStopped&) {
    return Failure{kBuildStopped};
  }
  return Done{};
}

Outcome TableStore::BuildCompact(std::uint8_t* cells, std::vector<std::uint32_t>& count, const OnBuildStep& on_step) {
  // A build of one part, the whole index, into the study's cells.
  ShareBuild build;
  build.shape = shape_;
  build.plan = plan_;
  build.cells = cells;
  OnePart alone;
  try {
    BuildLevels(build, alone, LevelThreads(), on_step);
    std::copy(std::begin(build.level_size), std::end(build.level_size), std::begin(level_size_));
    levels_ = build.levels;
    // What a damaged file's counts left there is not kept.
    count = std::move(build.count);
    counts_.TakeAll(count, Blocks(), levels_);
  } catch (const std::bad_alloc&) {
    return NoMemory(mirror_classes() ? CellBytesHeld() : CompactBytes(shape_, plan_.cell_bits));
  } catch (const BuildStopped&) {
    return Failure{kBuildStopped};
  }
  return Done{};
}

std::int64_t TableStore::BuildLevel(const std::function<void()>& on_chunk) {
  const int n = next_level();
  level_size_[n] = codes_.BuildLevel(on_chunk);
  levels_ = n;
  if (codes_.complete()) table_ = codes_.Table();
  return level_size_[n];
}

long long TableStore::reachable() const {
  long long total = 0;
  for (int d = 0; d <= levels_; d++) total += level_size_[d];
  return total;
}

// A search's table keeps no cells.
std::uint64_t TableStore::cell_bytes() const { return plan_.cell_bits == 0 ? 0 : CellBytesHeld(); }

// Mirror classes keep no block counts: a draw from a level scans the ranks.
std::int64_t TableStore::BlockRanks() const { return plan_.block_ranks != 0 ? plan_.block_ranks : RanksOf(shape_); }

std::int64_t TableStore::Blocks() const {
  if (plan_.block_ranks == 0) return 0;
  return (RanksOf(shape_) + BlockRanks() - 1) / BlockRanks();
}

}  // namespace solver
