#include "study/study.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>

#include <sys/mman.h>
#include <unistd.h>

#include "levels/plan.h"
#include "levels/search.h"
#include "levels/threads.h"
#include "study/memory.h"

namespace solver {

void LevelIndex::Free::operator()(void* block) const { std::free(block); }

Study::~Study() {
  table_.reset();
  ReleaseTables(tables_);
}

namespace {

Failure NoMemory(std::size_t bytes) {
  return Failure{"cannot obtain the " + std::to_string((bytes + 500000) / 1000000) + " MB of search tables"};
}

// What a level's scan calls for each chunk: counts it into step and tells
// on_step, if there is one.
OnChunk CountingChunks(BuildStep& step, const OnBuildStep& on_step) {
  if (!on_step) return {};
  return [&step, &on_step] {
    step.done++;
    on_step(step);
  };
}

}  // namespace

Outcome Study::Start() {
  table_.reset();
  ForgetCounts();
  ReleaseTables(tables_);
  shape_ = kClassic;
  if (!ObtainTables(tables_)) return NoMemory(kStudyBytes);
  Seed(tables_, kSolved.data());
  level_size_[0] = 1;
  levels_ = 0;
  return Done{};
}

std::string ChosenTablePath(Shape shape, const TableChoice& choice) {
  if (choice.named) return choice.path;
  return choice.no_cache ? "" : DefaultTablePath(shape);
}

bool TableKept(Shape shape, const TableChoice& choice) {
  const std::string path = ChosenTablePath(shape, choice);
  return !path.empty() && access(path.c_str(), F_OK) == 0;
}

Outcome Study::StartCompact(Shape shape, const TableChoice& choice, TableReport& report, const OnBuildStep& on_step) {
  on_demand_ = choice.on_demand;
  return StartCompactAt(shape, ChosenTablePath(shape, choice), report, on_step);
}

std::uint8_t* Study::ObtainCells(std::size_t bytes) {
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

TableFound Study::LoadCompact(const std::string& path, CellsOfTable kept, std::uint8_t* cells,
                              std::vector<std::uint32_t>& count, TableReport& report) {
  const TableLoad load = LoadTable(path, shape_, kept, cells, count, level_size_, levels_);
  if (load.found == TableFound::Damaged)
    report.notes.push_back("the table file " + path + " cannot be used (" + load.why + "); it is built again");
  if (load.found == TableFound::Foreign)
    report.notes.push_back("the table file " + path + " is left as it is (" + load.why +
                           "); the answers come from memory");
  // A file read in part leaves bytes that the build must not find.
  if (load.found == TableFound::Damaged || load.found == TableFound::Foreign)
    std::memset(cells, 0, CellBytes(shape_, kept.bits));
  return load.found;
}

Outcome Study::StartCompactAt(Shape shape, const std::string& path, TableReport& report, const OnBuildStep& on_step,
                              int cell_bits) {
  report = TableReport{};
  table_.reset();
  chunks_.reset();
  reader_.reset();
  cells_ = nullptr;
  recovered_.store(false, std::memory_order_relaxed);
  ForgetCounts();
  shape_ = shape;
  // A shape too large for the machine is refused before anything is asked
  // for, not found out by running out of memory part of the way.
  if (Outcome fits = FitsMemory(shape, MachineBytes()); !fits) return fits;
  const BuildPlan plan = Plan(shape, BuildLimit(MachineBytes()), {cell_bits, cells_alone_});
  cell_bits_ = plan.cell_bits != 0 ? plan.cell_bits : CellBitsOf(shape);
  assert(CellBitsFit(shape, cell_bits_));
  on_cells_alone_ = plan.way == BuildWay::kCellsAlone;
  if (plan.way == BuildWay::kPatterns) return SearchCompact(on_step);
  const CellsOfTable kept{cell_bits_, BlockRanks()};
  if (on_demand_ && !path.empty() && OpenOnDemand(path, kept)) {
    report.loaded = true;
    return Done{};
  }
  std::uint8_t* cells = ObtainCells(CellBytes(shape, cell_bits_));
  if (!cells) return NoMemory(CompactBytes(shape, cell_bits_));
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
      TakeBlockCounts(count);
      report.loaded = true;
    } catch (const std::bad_alloc&) {
      no_memory = true;
    }
  }
  if (no_memory) {
    built_.reset();
    cells_ = nullptr;
    return NoMemory(CompactBytes(shape, cell_bits_));
  }
  if (report.loaded) {
    table_ = DistancesOf(shape, cell_bits_, cells);
    return Done{};
  }
  if (Outcome built = BuildCompact(cells, &count, on_step); !built) {
    built_.reset();
    cells_ = nullptr;
    return built;
  }
  table_ = DistancesOf(shape, cell_bits_, cells);
  // A table that cannot be written costs only the file.
  if (!path.empty() && found != TableFound::Foreign) {
    const Outcome saved = SaveTable(path, shape, kept, cells, count, level_size_, levels_);
    report.saved = saved.ok();
    if (!saved)
      report.notes.push_back("cannot write the table file " + path + ": " + saved.why() +
                             "; the answers come from memory");
  }
  return Done{};
}

bool Study::OpenOnDemand(const std::string& path, CellsOfTable kept) {
  auto reader = std::make_unique<TableReader>();
  try {
    if (reader->Open(path, shape_, kept, level_size_, levels_).found != TableFound::Loaded) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Zeroed, on pages of 4 KB: a page is taken when its chunk is read, and
  // an answer or two reads a few chunks (a huge page would be 2 MB each).
  const std::size_t bytes = CellBytes(shape_, kept.bits);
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
  table_ = DistancesOnDemand(shape_, cell_bits_, cells_, chunks_.get());
  return true;
}

bool Study::HoldsTooMuch() const {
  return hold_ > 0 && chunks_ && !recovered_.load(std::memory_order_acquire) && chunk_bytes_held() > hold_;
}

void Study::LetGo() const {
  if (!HoldsTooMuch()) return;  // another answer let go of them first
  chunks_->Forget();
  // The whole pages of the cells: a chunk on the pages at either end keeps
  // its bytes, and is read again over them all the same.
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGE_SIZE));
  void* inside = cells_;
  std::size_t left = CellBytes(shape_, cell_bits_);
  if (std::align(page, page, inside, left)) madvise(inside, left / page * page, MADV_DONTNEED);
}

Study::Answering::Answering(const Study& study) {
  if (study.HoldsTooMuch()) {
    const std::unique_lock<std::shared_mutex> alone(study.answering_);
    study.LetGo();
  }
  reading_ = std::shared_lock<std::shared_mutex>(study.answering_);
}

void Study::FillChunk(std::int64_t c) const {
  if (reader_->ReadCells(c, c + 1, cells_)) return;
  Recover();
}

void Study::Recover() const {
  // The start from the whole file names what is wrong with it, builds the
  // table and writes the file again; the cells it builds are those the file
  // should have held, and fill whatever chunks are not read yet.
  Study fresh;
  fresh.BuildOnCellsAlone(cells_alone_);
  TableReport report;
  const Outcome started = fresh.StartCompactAt(shape_, path_, report, {}, cell_bits_);
  if (!started || !fresh.cells_) throw std::bad_alloc();
  if (note_)
    for (const std::string& note : report.notes) note_(note);
  const std::int64_t chunk = chunks_->chunk_bytes();
  const auto bytes = static_cast<std::int64_t>(CellBytes(shape_, cell_bits_));
  for (std::int64_t k = 0; k < chunks_->chunks(); k++) {
    if (chunks_->IsFilled(k)) continue;
    const std::int64_t from = k * chunk;
    std::memcpy(cells_ + from, fresh.cells_ + from, static_cast<std::size_t>(std::min(chunk, bytes - from)));
    chunks_->Filled(k);
  }
  recovered_.store(true, std::memory_order_release);
}

bool Study::LevelCountsFromFile(int d) const {
  if (!reader_ || kept_.block_ranks == 0) return false;
  LevelBlocks& level = level_blocks_[d];
  std::size_t first = 0;
  // Level d's counts add up to its size, as the whole file's check finds,
  // or they are not used.
  if (reader_->ReadLevelCounts(d, level.room, first)) {
    level.count = level.room.data() + first;
    const auto blocks = static_cast<std::ptrdiff_t>(Blocks());
    if (std::accumulate(level.count, level.count + blocks, std::int64_t{0}) == level_size_[d]) {
      GroupCounts(d);
      return true;
    }
  }
  level.count = nullptr;
  level.room = {};
  // Built again, with every chunk: the scan then counts from the cells.
  chunks_->WhileNoneFills([this] { Recover(); });
  return false;
}

Outcome Study::SearchCompact(const OnBuildStep& on_step) {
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

Outcome Study::BuildOnCells(std::uint8_t* cells, std::vector<std::uint32_t>& count, const OnBuildStep& on_step) {
  // Built breadth first on the cells alone, the solved pattern first. Each
  // level's ranks in each block are the cells of its residue there less
  // those of every third level before it.
  const auto blocks = static_cast<std::size_t>(Blocks());
  BuildStep step{1, 0, LevelChunks(shape_)};
  const OnChunk on_chunk = CountingChunks(step, on_step);
  try {
    count.assign(blocks, 0);
    count[0] = 1;
    levels_ = LevelsOnCells(
        shape_, cells, level_size_,
        [&](int n) {
          step = {n + 1, 0, step.chunks};
          count.resize(blocks * static_cast<std::size_t>(n + 1));
          std::uint32_t* in_block = count.data() + (blocks * static_cast<std::size_t>(n));
          CountInBlocks(shape_, cells, ResidueMark(n), BlockRanks(), in_block);
          for (int d = n - 3; d >= 0; d -= 3)
            for (std::size_t b = 0; b < blocks; b++) in_block[b] -= count[(blocks * static_cast<std::size_t>(d)) + b];
        },
        on_chunk, LevelThreads());
  } catch (const std::bad_alloc&) {
    return NoMemory(CompactBytes(shape_, cell_bits_));
  } catch (const BuildStopped&) {
    return Failure{kBuildStopped};
  }
  try {
    TakeBlockCounts(count);
  } catch (const std::bad_alloc&) {
    return NoMemory(CompactBytes(shape_, cell_bits_));
  }
  return Done{};
}

Outcome Study::BuildCompact(std::uint8_t* cells, std::vector<std::uint32_t>* count, const OnBuildStep& on_step) {
  // What a damaged file's counts left there is not added to.
  if (count) count->clear();
  // On the cells alone where the plan says so; else on the bitmaps, and if
  // those cannot be had after all, two-bit cells on their own.
  if (on_cells_alone_) return BuildOnCells(cells, *count, on_step);
  // Built breadth first with the bitmaps alone, each level's ranks marked
  // with its distance as it is found, and counted block by block where the
  // counts are kept.
  // The child steps too, which the table's bytes count, before the level
  // build's threads take their room.
  try {
    StepsOf(shape_);
  } catch (const std::bad_alloc&) {
    return NoMemory(CompactBytes(shape_, cell_bits_));
  }
  Tables bitmaps{};
  if (!ObtainBitmaps(bitmaps, shape_)) {
    if (cell_bits_ == 2) return BuildOnCells(cells, *count, on_step);
    return NoMemory(CompactBytes(shape_, cell_bits_));
  }
  Seed(bitmaps, Solved(shape_).data());
  const auto blocks = static_cast<std::size_t>(Blocks());
  // Marks level n's cells, and counts its ranks in each block where the
  // counts are kept.
  const auto mark_level = [&](int n) {
    std::uint32_t* in_block = nullptr;
    if (count) {
      try {
        count->resize(blocks * static_cast<std::size_t>(n + 1));
      } catch (const std::bad_alloc&) {
        return false;
      }
      in_block = count->data() + blocks * static_cast<std::size_t>(n);
    }
    MarkAndCount(shape_, cell_bits_, bitmaps.frontier, n, cells, BlockRanks(), in_block);
    return true;
  };
  BuildStep step{0, 0, LevelChunks(shape_)};
  const OnChunk on_chunk = CountingChunks(step, on_step);
  bool counted = mark_level(0);
  level_size_[0] = 1;
  levels_ = 0;
  const int most = MostLevelsOf(shape_);
  try {
    for (int n = 1; n <= most && counted; n++) {
      step = {n, 0, step.chunks};
      const std::int64_t found = Level(n, bitmaps, on_chunk);
      if (found == 0) break;
      level_size_[n] = found;
      levels_ = n;
      counted = mark_level(n);
    }
  } catch (const BuildStopped&) {
    ReleaseTables(bitmaps);
    return Failure{kBuildStopped};
  } catch (const std::bad_alloc&) {
    ReleaseTables(bitmaps);
    return NoMemory(CompactBytes(shape_, cell_bits_));
  }
  ReleaseTables(bitmaps);
  try {
    if (!counted) throw std::bad_alloc();
    if (count) TakeBlockCounts(*count);
  } catch (const std::bad_alloc&) {
    return NoMemory(CompactBytes(shape_, cell_bits_));
  }
  return Done{};
}

Outcome Study::StartComplete() {
  Outcome started = Start();
  if (started) BuildAll();
  return started;
}

std::int64_t Study::BuildLevel(const OnChunk& on_chunk) {
  const int n = next_level();
  level_size_[n] = Level(n, tables_, on_chunk);
  levels_ = n;
  if (n == kLevels) table_ = CodeTableOf(tables_);
  return level_size_[n];
}

void Study::BuildAll() {
  while (!complete()) BuildLevel();
}

long long Study::reachable() const {
  long long total = 0;
  for (int d = 0; d <= levels_; d++) total += level_size_[d];
  return total;
}

void Study::PatternOf(std::int64_t r, Pattern& P) const {
  P = Pattern{};
  Unrank(shape_, r, P.data());
}

std::int64_t Study::RankOf(const Pattern& P) const { return InIndex(shape_, P.data()) ? Rank(shape_, P.data()) : -1; }

bool Study::NewestLevelHas(const Pattern& P, Answer& answer) const {
  answer.fault = FindFault(kClassic, P.data());
  if (answer.fault.fault != Fault::None) return false;
  const int r = Num(P.data());
  if (PatternB(tables_, r) == 0) return false;
  answer.distance = MoveDigits(tables_.PatternA[r], answer.moves);
  return true;
}

PatternFault Study::FaultOf(const Pattern& P) const {
  const PatternFault fault = FindFault(shape_, P.data());
  if (fault.fault != Fault::None) return fault;
  if (!ReachedRank(RankOf(P))) return UnreachableFault(shape_);
  return fault;
}

void Study::Decode(std::int64_t r, Answer& answer) const {
  answer.fault = kNoFault;
  answer.distance = Moves(r, answer.moves);
}

int Study::DropUnreachable(std::int64_t* rank, int* good, int count, Answer* answers) const {
  // A pattern the moves never reach is told apart by its cell.
  int reached = 0;
  for (int k = 0; k < count; k++) {
    if (!table_->Reached(rank[k])) {
      answers[good[k]].fault = UnreachableFault(shape_);
      continue;
    }
    rank[reached] = rank[k];
    good[reached++] = good[k];
  }
  return reached;
}

Answer Study::Solve(const Pattern& P, const Target& target) const {
  Answer answer{};
  SolveMany(&P, 1, &answer, target);
  return answer;
}

int Study::RankPatterns(const Pattern* P, int start, int end, const Target& target, std::int64_t* rank, int* good,
                        Answer* answers) const {
  const bool relabel = !target.solved();
  int goods = 0;
  for (int i = start; i < end; i++) {
    answers[i].fault = FindFault(shape_, P[i].data());
    answers[i].distance = 0;
    if (answers[i].fault.fault != Fault::None) continue;
    const std::int64_t r = RankOf(relabel ? target.Relabel(P[i]) : P[i]);
    if (r < 0) {
      answers[i].fault = UnreachableFault(shape_);
      continue;
    }
    rank[goods] = r;
    good[goods++] = i;
  }
  return goods;
}

void Study::SolveMany(const Pattern* P, int count, Answer* answers, const Target& target) const {
  // Many are answered on every core, a run of at least kRunPatterns a thread.
  constexpr int kRunPatterns = 1024;
  OnRuns(count, ThreadsFor(count, kRunPatterns), [&](int /*t*/, std::int64_t low, std::int64_t high) {
    SolveRun(P + low, static_cast<int>(high - low), answers + low, target);
  });
}

void Study::SolveRun(const Pattern* P, int count, Answer* answers, const Target& target) const {
  assert(complete());
  // So few answers are read without the child-step tables, which take longer
  // to make than the answers take.
  constexpr int kFew = 8;
  constexpr int kBatch = 256;
  std::int64_t rank[kBatch];
  int good[kBatch];
  const bool relabel = !target.solved();
  const bool all_reached = every_rank_reached();
  for (int start = 0; start < count; start += kBatch) {
    const int end = std::min(start + kBatch, count);
    const int goods = RankPatterns(P, start, end, target, rank, good, answers);
    const int reached = all_reached ? goods : DropUnreachable(rank, good, goods, answers);
    if (count < kFew) {
      for (int k = 0; k < reached; k++) {
        const Pattern& p = P[good[k]];
        answers[good[k]].distance = table_->MovesOfPattern(relabel ? target.Relabel(p) : p, answers[good[k]].moves);
      }
      continue;
    }
    static thread_local MoveString moves[kBatch];
    int length[kBatch];
    table_->MovesMany(rank, reached, moves, length);
    for (int k = 0; k < reached; k++) {
      Answer& answer = answers[good[k]];
      answer.distance = length[k];
      std::memcpy(answer.moves, moves[k], static_cast<std::size_t>(length[k]));
    }
  }
}

PatternFault Study::EachShortest(const Pattern& P, const Target& target, const EachString& each) const {
  assert(complete());
  const PatternFault fault = FindFault(shape_, P.data());
  if (fault.fault != Fault::None) return fault;
  const std::int64_t r = RankOf(target.Relabel(P));
  if (!ReachedRank(r)) return UnreachableFault(shape_);
  table_->EachShortest(r, each);
  return fault;
}

PatternFault Study::Shortest(const Pattern& P, ShortestStrings& found, const Target& target) const {
  found.count = 0;
  found.length = 0;
  found.more = false;
  return EachShortest(P, target, [&](const char* moves, int length) {
    if (found.count == kMostShortest) {
      found.more = true;
      return false;
    }
    std::memcpy(found.moves[found.count++], moves, static_cast<std::size_t>(length));
    found.length = length;
    return true;
  });
}

PathCount Study::CountShortest(const Pattern& P, const Target& target) const {
  assert(complete());
  if (FindFault(shape_, P.data()).fault != Fault::None) return {};
  const std::int64_t r = RankOf(target.Relabel(P));
  if (!ReachedRank(r)) return {};
  // Within what a build may take of the machine, beside the table itself.
  const std::uint64_t limit = BuildLimit(MachineBytes());
  const std::uint64_t table = CellBytes(shape_, cell_bits_);
  const CountBudget budget{limit == 0 ? UINT64_MAX : limit > table ? limit - table : 0, level_size_};
  return table_->CountShortest(r, budget);
}

void Study::AnswerRanks(const std::int64_t* r, int count, Answer* answers) const {
  assert(complete());
  // So few are answered by making their moves, as SolveMany does.
  constexpr int kFew = 8;
  if (count < kFew) {
    for (int i = 0; i < count; i++) {
      Pattern P{};
      PatternOf(r[i], P);
      answers[i].fault = kNoFault;
      answers[i].distance = table_->MovesOfPattern(P, answers[i].moves);
    }
    return;
  }
  constexpr int kBatch = 256;
  static thread_local MoveString moves[kBatch];
  int length[kBatch];
  for (int start = 0; start < count; start += kBatch) {
    const int n = std::min(kBatch, count - start);
    table_->MovesMany(r + start, n, moves, length);
    for (int i = 0; i < n; i++) {
      Answer& answer = answers[start + i];
      answer.fault = kNoFault;
      answer.distance = length[i];
      std::memcpy(answer.moves, moves[i], static_cast<std::size_t>(length[i]));
    }
  }
}

void Study::AnswerRank(std::int64_t r, Answer& answer) const {
  assert(complete() && r >= 0 && r < RanksOf(shape_));
  Decode(r, answer);
}

LevelIndex Study::IndexLevel(int d) const {
  assert(complete() && d >= 0 && d <= levels_);
  LevelIndex index;
  if (RanksOf(shape_) > (std::int64_t{1} << 32)) return index;
  // Huge pages: the draws read it all over.
  const auto words = (static_cast<std::size_t>(level_size_[d]) + 2) / 2;
  index.ranks.reset(static_cast<std::uint32_t*>(static_cast<void*>(Zeroed(words))));
  if (!index.ranks) return index;
  // In parts of whole blocks on every core, each part's ranks from where
  // the counts of the blocks before it end.
  constexpr std::int64_t kPartBlocks = 16;
  const std::int64_t blocks = Blocks();
  const int parts = ThreadsFor(blocks, kPartBlocks);
  std::vector<std::int64_t> first(static_cast<std::size_t>(parts) + 1, 0);
  try {
    const LevelBlocks& level = BlocksOf(d);
    for (int p = 0; p < parts; p++) {
      std::int64_t in_part = 0;
      for (std::int64_t b = blocks * p / parts; b < blocks * (p + 1) / parts; b++) in_part += level.count[b];
      first[static_cast<std::size_t>(p) + 1] = first[static_cast<std::size_t>(p)] + in_part;
    }
  } catch (const std::bad_alloc&) {
    first.back() = -1;
  }
  // Without counts, or counts of a file that do not add up to the level (a
  // file read on demand has its chunks checked, not their sums), in one
  // pass, within the level's room whatever the counts say.
  if (first.back() != level_size_[d]) {
    index.size = table_->RanksAt(d, 0, RanksOf(shape_), level_size_[d], index.ranks.get());
    assert(index.size == level_size_[d]);
    return index;
  }
  std::vector<std::int64_t> found(static_cast<std::size_t>(parts), 0);
  OnThreads(parts, [&](int p) {
    const auto at = static_cast<std::size_t>(p);
    found[at] = table_->RanksAt(d, blocks * p / parts * BlockRanks(), blocks * (p + 1) / parts * BlockRanks(),
                                first[at + 1] - first[at], index.ranks.get() + first[at]);
  });
  index.size = std::accumulate(found.begin(), found.end(), std::int64_t{0});
  assert(index.size == level_size_[d]);
  return index;
}

void Study::ForgetCounts() {
  for (int d = 0; d <= kMostLevels; d++) {
    level_blocks_[d] = {};
    level_counted_[d].store(false, std::memory_order_relaxed);
  }
  counts_ = {};
}

void Study::CountBlocks() const {
  const std::int64_t blocks = Blocks();
  const std::int64_t block_ranks = BlockRanks();
  const std::int64_t ranks = RanksOf(shape_);
  const auto stride = static_cast<std::size_t>(blocks);
  counts_.assign(static_cast<std::size_t>(levels_ + 1) * stride, 0);
  std::vector<std::int64_t> in_block(static_cast<std::size_t>(levels_ + 1));
  for (std::int64_t b = 0; b < blocks; b++) {
    std::fill(in_block.begin(), in_block.end(), 0);
    table_->CountLevels(b * block_ranks, std::min(ranks, (b + 1) * block_ranks), in_block.data());
    for (int d = 0; d <= levels_; d++)
      counts_[static_cast<std::size_t>(d) * stride + static_cast<std::size_t>(b)] =
          static_cast<std::uint32_t>(in_block[static_cast<std::size_t>(d)]);
  }
  // The levels counted before are being read: they stay as they are.
  for (int d = 0; d <= levels_; d++) {
    if (level_counted_[d].load(std::memory_order_relaxed)) continue;
    level_blocks_[d].count = counts_.data() + static_cast<std::size_t>(d) * stride;
    GroupCounts(d);
  }
}

void Study::TakeBlockCounts(const std::vector<std::uint32_t>& count) const {
  const auto blocks = static_cast<std::size_t>(Blocks());
  counts_ = count;
  for (int d = 0; d <= levels_; d++) {
    level_blocks_[d].count = counts_.data() + static_cast<std::size_t>(d) * blocks;
    GroupCounts(d);
  }
}

void Study::GroupCounts(int d) const {
  const std::int64_t blocks = Blocks();
  LevelBlocks& level = level_blocks_[d];
  level.before.assign(static_cast<std::size_t>((blocks + kGroupBlocks - 1) / kGroupBlocks), 0);
  std::int64_t before = 0;
  for (std::int64_t b = 0; b < blocks; b++) {
    if (b % kGroupBlocks == 0) level.before[static_cast<std::size_t>(b / kGroupBlocks)] = before;
    before += level.count[b];
  }
  level_counted_[d].store(true, std::memory_order_release);
}

const Study::LevelBlocks& Study::BlocksOf(int d) const {
  if (!level_counted_[d].load(std::memory_order_acquire)) {
    const std::lock_guard<std::mutex> counting(counting_);
    if (!level_counted_[d].load(std::memory_order_relaxed) && !LevelCountsFromFile(d)) CountBlocks();
  }
  return level_blocks_[d];
}

std::int64_t Study::RankOfLevel(int d, std::int64_t i) const {
  assert(complete() && d >= 0 && d <= levels_ && i >= 0 && i < level_size_[d]);
  const LevelBlocks& level = BlocksOf(d);
  // The last group whose ranks before it are at most i holds it, then the
  // block in the group; every count is within the level's size, whose sum
  // they are, so the block is within the ranks.
  const auto after = std::upper_bound(level.before.begin(), level.before.end(), i);
  const std::int64_t group = static_cast<std::int64_t>(after - level.before.begin()) - 1;
  std::int64_t b = group * kGroupBlocks;
  std::int64_t left = i - level.before[static_cast<std::size_t>(group)];
  const std::int64_t last = std::min(Blocks(), b + kGroupBlocks) - 1;
  while (b < last && left >= level.count[b]) left -= level.count[b++];
  return table_->NthAt(d, b * BlockRanks(), left);
}

void Study::EachPattern(int level, const EachListed& each) const { EachPatternOfPart(level, 0, 1, each); }

int Study::ListingParts(std::int64_t ranks) const {
  std::int64_t listed = 0;
  if (table_->ListedRanks(listed)) return 1;
  return static_cast<int>(std::max<std::int64_t>(1, (RanksOf(shape_) + ranks - 1) / ranks));
}

void Study::EachListedRank(const std::int64_t* rank, std::int64_t listed, int level, const EachListed& each) const {
  Pattern P{};
  Answer answer{};
  bool first = true;
  for (std::int64_t i = 0; i < listed; i++) {
    if (level >= 0 && !table_->IsAt(rank[i], level)) continue;
    Pattern Q{};
    PatternOf(rank[i], Q);
    const int changed = first ? 0 : static_cast<int>(std::mismatch(P.begin(), P.end(), Q.begin()).first - P.begin());
    first = false;
    P = Q;
    answer.distance = Moves(rank[i], answer.moves);
    if (!each(P, changed, answer)) return;
  }
}

void Study::EachPatternOfPart(int level, int part, int parts, const EachListed& each) const {
  assert(complete() && part >= 0 && part < parts);
  const std::int64_t ranks = RanksOf(shape_);
  int changed = 0;  // the first position changed since the last pattern given
  Answer answer{};
  std::int64_t listed = 0;
  if (const std::int64_t* rank = table_->ListedRanks(listed)) {
    if (part == 0) EachListedRank(rank, listed, level, each);
    return;
  }
  const std::int64_t begin = ranks / parts * part + std::min<std::int64_t>(part, ranks % parts);
  const std::int64_t end = begin + (ranks / parts) + (part < ranks % parts ? 1 : 0);
  if (begin == end) return;
  Pattern P{};
  PatternOf(begin, P);
  for (std::int64_t r = begin; r < end; r++) {
    if (level < 0 ? table_->Reached(r) : table_->IsAt(r, level)) {
      answer.distance = Moves(r, answer.moves);
      if (!each(P, changed, answer)) return;
      changed = shape_.pieces;
    }
    if (r + 1 < end) changed = std::min(changed, NextInRankOrder(shape_, P.data()));
  }
}

std::int64_t Study::RankOfReachable(long long i) const {
  int d = 0;
  while (i >= level_size_[d]) i -= level_size_[d++];
  return RankOfLevel(d, i);
}

}  // namespace solver
