#include "levels/share.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>

#include "levels/internal/expand.h"
#include "levels/internal/scheduler.h"
#include "levels/internal/spread.h"
#include "levels/mirror.h"
#include "levels/placements.h"
#include "levels/plan.h"
#include "threads/threads.h"

namespace solver {

std::int64_t ShareUnit(Shape shape) { return std::lcm(OwnedRanks(shape), std::int64_t{64}); }

namespace {

std::int64_t Units(Shape shape) { return (RanksOf(shape) + ShareUnit(shape) - 1) / ShareUnit(shape); }

}  // namespace

Share ShareOf(Shape shape, int part, int parts) {
  const std::int64_t units = Units(shape);
  const std::int64_t unit = ShareUnit(shape);
  const std::int64_t ranks = RanksOf(shape);
  return {std::min(ranks, units * part / parts * unit), std::min(ranks, units * (part + 1) / parts * unit)};
}

Partition::Partition(Shape shape, int parts) {
  for (int p = 0; p < parts; p++) high_.push_back(ShareOf(shape, p, parts).high);
}

void Exchange::TradeLists(std::vector<std::vector<std::vector<std::int64_t>>>& lists,
                          std::vector<std::vector<std::int64_t>>& in) {
  std::vector<std::vector<std::int64_t>> out(static_cast<std::size_t>(parts()));
  for (std::vector<std::vector<std::int64_t>>& of_thread : lists)
    for (std::size_t p = 0; p < out.size(); p++) {
      out[p].insert(out[p].end(), of_thread[p].begin(), of_thread[p].end());
      of_thread[p].clear();
    }
  Trade(out, in);
}

void* Reserve(std::size_t bytes) {
  // MAP_NORESERVE: the address space of the whole index (163 GB for a
  // bitmap of sixteen pieces) is no claim on memory; the share's pages are.
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return nullptr;
#if defined(MADV_HUGEPAGE)
  // Huge pages, as for the tables of one process (Zeroed): a level's claims
  // land all over the share, and a TLB miss a claim costs more than the
  // level.
  madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return block;
}

void Unreserve(void* block, std::size_t bytes) {
  if (block) munmap(block, bytes);
}

namespace {

bool WholeIndex(const ShareTables& tables) {
  return tables.share.low == 0 && tables.share.high == RanksOf(tables.shape);
}

}  // namespace

// Writes a byte of every page of bytes `from` to `to` of block, on every
// core: a page is had once, here, where a level of a few patterns would
// take its pages one fault at a time on one thread.
// NOLINTNEXTLINE(readability-non-const-parameter): its pages are written
void TakePages(std::uint8_t* block, std::size_t from, std::size_t to, int threads) {
  constexpr std::size_t kPage = 4096;
  const std::size_t pages = (to - from + kPage - 1) / kPage;
  OnRuns(static_cast<std::int64_t>(pages), threads, [&](int /*t*/, std::int64_t low, std::int64_t high) {
    for (auto p = static_cast<std::size_t>(low); p < static_cast<std::size_t>(high); p++) {
      // Written as it is: whatever the block holds stays.
      volatile std::uint8_t* byte = block + from + (p * kPage);
      const std::uint8_t held = *byte;
      *byte = held;
    }
  });
}

void TakeSharePages(const ShareTables& tables, int threads) {
  const Share share = tables.share;
  if (!tables.bitmaps.reached) return;
  const auto first = static_cast<std::size_t>(share.low / 64) * 8;
  const auto end = static_cast<std::size_t>((share.high + 63) / 64) * 8;
  for (std::uint64_t* bitmap : {tables.bitmaps.reached, tables.bitmaps.frontier, tables.bitmaps.next})
    TakePages(static_cast<std::uint8_t*>(static_cast<void*>(bitmap)), first, end, threads);
}

bool ReserveBitmaps(ShareTables& tables) {
  if (WholeIndex(tables)) return ObtainBitmaps(tables.bitmaps, tables.shape);
  Tables& bitmaps = tables.bitmaps;
  bitmaps.shape = tables.shape;
  bitmaps.ranks = RanksOf(tables.shape);
  bitmaps.words = WordsOf(tables.shape);
  const std::size_t bytes = BitmapBytes(tables.shape);
  bitmaps.reached = static_cast<std::uint64_t*>(Reserve(bytes));
  bitmaps.frontier = static_cast<std::uint64_t*>(Reserve(bytes));
  bitmaps.next = static_cast<std::uint64_t*>(Reserve(bytes));
  if (bitmaps.reached && bitmaps.frontier && bitmaps.next) return true;
  ReleaseShare(tables);
  return false;
}

void ReleaseShare(ShareTables& tables) {
  Tables& bitmaps = tables.bitmaps;
  if (WholeIndex(tables)) {
    ReleaseTables(bitmaps);
    return;
  }
  for (std::uint64_t* block : {bitmaps.reached, bitmaps.frontier, bitmaps.next})
    Unreserve(block, BitmapBytes(tables.shape));
  bitmaps = Tables{};
}

void SeedShare(ShareTables& tables) {
  const Share share = tables.share;
  tables.level_here.assign(1, Holds(share, 0) ? 1 : 0);
  if (tables.cells) {
    if (Holds(share, 0)) tables.cells[0] = 1;
    return;
  }
  const std::int64_t ranks = RanksOf(tables.shape);
  Tables& bitmaps = tables.bitmaps;
  if (ranks % 64 != 0 && share.high == ranks && share.low < ranks)
    bitmaps.reached[bitmaps.words - 1] = ~std::uint64_t{0} << (ranks % 64);
  if (Holds(share, 0)) {
    Add(bitmaps.reached, 0);
    Add(bitmaps.frontier, 0);
  }
  tables.listed = true;
  tables.newest.assign(Holds(share, 0) ? 1 : 0, 0);
  tables.before.clear();
}

namespace {

using namespace spread;  // NOLINT(google-build-using-namespace): the kernels, over a share

// The words of a share's round, and how many of the share's millions of
// ranks it takes them to: their count by its end less that by its start.
struct Round {
  std::int64_t low_word = 0;
  std::int64_t high_word = 0;
  int dots = 0;
};

Round RoundOf(Share share, std::int64_t low_word, std::int64_t high_word) {
  const auto dots_by = [&](std::int64_t w) {
    const std::int64_t ranks = std::min(share.high, w * 64) - share.low;
    return ranks == share.ranks() ? (ranks + kRanksPerDot - 1) / kRanksPerDot : ranks / kRanksPerDot;
  };
  return {low_word, high_word, static_cast<int>(dots_by(high_word) - dots_by(low_word))};
}

// The patterns to trade for, at least, that make a round of their own
// where a level has few: a round's trade goes on beside the next round's
// scan, where a level of one round scans, then waits for its trade
// (thirteen by sixes' level 10 on two processes, of 3.4 million patterns
// in the first share, took 0.084 s in one round, 0.065 s in a dozen).
constexpr std::int64_t kOverlapPatterns = std::int64_t{1} << 18;
constexpr std::int64_t kOverlapRounds = 12;  // at most so

// The rounds of a share's level of `at_most` patterns to trade for, its
// frontier for a push and its unreached patterns for a pull, cut by their
// count: per_round of them a round at most, and at least a round for every
// kOverlapPatterns of them, up to kOverlapRounds. A share alone trades
// nothing: one round, as a build of one process.
std::int64_t RoundsOf(std::int64_t at_most, int parts, std::int64_t per_round) {
  if (parts == 1) return 1;
  const std::int64_t overlap = std::clamp<std::int64_t>(at_most / kOverlapPatterns, 1, kOverlapRounds);
  return std::max((at_most + per_round - 1) / per_round, overlap);
}

void Dots(const OnChunk& on_chunk, int dots) {
  if (on_chunk)
    for (int d = 0; d < dots; d++) on_chunk();
}

// Claims the ranks of `given` that own holds, a batch at a time; returns
// how many it could tell were new.
template <class Level>
std::int64_t ClaimOwned(const Level& level, Owned own, const std::vector<std::vector<std::int64_t>>& given) {
  Batch batch;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled batch by batch
  std::int64_t found = 0;
  for (const std::vector<std::int64_t>& from_part : given)
    for (std::int64_t t : from_part) {
      if (!Owns(own, t)) continue;
      level.Ask(t);
      batch.child[batch.children++] = t;
      if (batch.children == kBatch) found += Claim(level, batch);
    }
  return found + Claim(level, batch);
}

// Claims thread `part` of `threads`'s run of each list of `given`, all of
// them ranks of the share, with the claims of a push whose threads share
// them out.
template <class Level>
std::int64_t ClaimRunOf(const Level& level, const std::vector<std::vector<std::int64_t>>& given, int part,
                        int threads) {
  Batch batch;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled batch by batch
  std::int64_t found = 0;
  for (const std::vector<std::int64_t>& from_part : given) {
    const auto size = static_cast<std::int64_t>(from_part.size());
    for (std::int64_t i = size * part / threads; i < size * (part + 1) / threads; i++) {
      const std::int64_t t = from_part[static_cast<std::size_t>(i)];
      level.Ask(t);
      batch.child[batch.children++] = t;
      if (batch.children == kBatch) found += Claim<Level, true>(level, batch);
    }
  }
  return found + Claim<Level, true>(level, batch);
}

// Claims the children handed over: each thread those it owns, or a run of
// them where the threads share their claims out.
template <class Level>
std::int64_t ClaimGiven(const Level& level, const std::vector<Owned>& own, bool shares,
                        const std::vector<std::vector<std::int64_t>>& given) {
  std::atomic<std::int64_t> found{0};
  const auto threads = static_cast<int>(own.size());
  OnThreads(threads, [&](int part) {
    found += shares ? ClaimRunOf(level, given, part, threads)
                    : ClaimOwned(level, own[static_cast<std::size_t>(part)], given);
  });
  return found;
}

// Cuts words low to high - 1 into `rounds` runs that hold about as many of
// what count(w) counts of word w each, counted in blocks of `block` words:
// the words where each run begins, and after them the last one's end.
template <class Count>
std::vector<std::int64_t> CutByCount(std::int64_t low, std::int64_t high, std::int64_t rounds, std::int64_t block,
                                     int threads, const Count& count) {
  std::vector<std::int64_t> cut(static_cast<std::size_t>(rounds) + 1, high);
  cut[0] = low;
  if (rounds == 1 || high <= low) return cut;
  const std::int64_t blocks = (high - low + block - 1) / block;
  std::vector<std::int64_t> in_block(static_cast<std::size_t>(blocks));
  OnRuns(blocks, threads, [&](int /*t*/, std::int64_t from, std::int64_t to) {
    for (std::int64_t b = from; b < to; b++) {
      std::int64_t counted = 0;
      for (std::int64_t w = low + (b * block); w < std::min(high, low + ((b + 1) * block)); w++) counted += count(w);
      in_block[static_cast<std::size_t>(b)] = counted;
    }
  });
  const std::int64_t total = std::accumulate(in_block.begin(), in_block.end(), std::int64_t{0});
  // k runs' part of total, in terms that stay within 64 bits.
  const auto part_of = [&](std::int64_t k) { return ((total / rounds) * k) + ((total % rounds) * k / rounds); };
  std::int64_t seen = 0;
  std::int64_t k = 1;
  for (std::int64_t b = 0; b < blocks && k < rounds; b++) {
    seen += in_block[static_cast<std::size_t>(b)];
    for (; k < rounds && seen >= part_of(k); k++)
      cut[static_cast<std::size_t>(k)] = std::min(high, low + ((b + 1) * block));
  }
  return cut;
}

// Takes the next piece of a slice of `pieces`: its owner from the front,
// the others from the back, so that they claim in words apart until the
// last pieces (thirteen by sixes' level 12 on two processes took 0.39 s
// so, 0.41 s with every piece from the front). `taken` holds how many
// each end has taken, the front's in its low 32 bits; -1 once all are.
inline std::int64_t TakePiece(std::atomic<std::int64_t>& taken, std::int64_t pieces, bool front) {
  constexpr std::int64_t kBack = std::int64_t{1} << 32;
  const std::int64_t was = taken.fetch_add(front ? 1 : kBack, std::memory_order_relaxed);
  const std::int64_t from_front = was & (kBack - 1);
  const std::int64_t from_back = was >> 32;
  if (from_front + from_back >= pieces) return -1;
  return front ? from_front : pieces - 1 - from_back;
}

// The words a thread scans at a time where the threads share a round's.
constexpr std::int64_t kPieceWords = 512;

// How many pieces of a thread's slice of a round are taken (TakePiece).
struct alignas(64) Taken {
  std::atomic<std::int64_t> count{0};
};

// The threads' own ranks and words of a share's push, and its rounds'
// slices of them: a round takes a slice of every thread's own words, cut
// where the thread's frontier reaches each round's even part of it.
struct PushSlices {
  std::vector<Owned> own;
  std::vector<std::pair<std::int64_t, std::int64_t>> words;
  std::vector<std::vector<std::int64_t>> cut;  // by thread (CutByCount)

  // Round i's slice of thread q's words.
  std::pair<std::int64_t, std::int64_t> Of(std::size_t q, std::int64_t i) const {
    const auto at = static_cast<std::size_t>(i);
    return {cut[q][at], cut[q][at + 1]};
  }
};

// A round holds at most half of round_ranks frontier patterns, and a
// block of a thread's words a quarter of that over all threads: two rounds'
// trades, of two children a pattern at most, then fit the room a share's
// build keeps for them.
template <class Level>
PushSlices SlicesOf(const Level& level, const ShapeSteps& steps, Share share, int threads, std::int64_t rounds,
                    std::int64_t round_ranks) {
  PushSlices slices;
  slices.own.resize(static_cast<std::size_t>(threads));
  slices.words.resize(slices.own.size());
  slices.cut.resize(slices.own.size());
  const std::int64_t block = std::max<std::int64_t>(1, round_ranks / (512 * std::int64_t{threads}));
  OnThreads(threads, [&](int part) {
    const auto p = static_cast<std::size_t>(part);
    slices.own[p] = ThreadOwns(steps, share.low, share.high, part, threads);
    slices.words[p] = {slices.own[p].low / 64, (slices.own[p].high + 63) / 64};
    const auto [low, high] = slices.words[p];
    slices.cut[p] = CutByCount(low, high, rounds, std::clamp<std::int64_t>((high - low) / 65536, 1, block), 1,
                               [&](std::int64_t w) { return std::popcount(level.SourceWord(w)); });
  });
  return slices;
}

// Thread `part`'s scan of round i where the threads share their claims:
// its own slice a piece at a time, then what is left of the others' slices
// from their ends. The frontier is denser in some words than others, and a
// thread's own slice alone kept the others waiting at every round's end
// (part of thirteen by sixes' level 12 scan was idle for 38% of its cores'
// time so). A slice of its own, not the round's words taken in turn: the
// threads' locked claims on the same words then took two thirds more of
// their time. Keeps the children outside the share as keep says.
template <class Level>
std::int64_t ScanShared(const Level& level, const ShapeSteps& steps, const PushSlices& slices, std::int64_t i, int part,
                        const Remote& keep, Taken* taken) {
  std::int64_t found = 0;
  const std::size_t threads = slices.own.size();
  for (std::size_t k = 0; k < threads; k++) {
    const std::size_t q = (static_cast<std::size_t>(part) + k) % threads;
    const auto [low, high] = slices.Of(q, i);
    const std::int64_t pieces = (high - low + kPieceWords - 1) / kPieceWords;
    for (std::int64_t d = 0; (d = TakePiece(taken[q].count, pieces, k == 0)) >= 0;) {
      const std::int64_t at = low + (d * kPieceWords);
      found += PushWordsOf<Level, true>(level, steps, keep.held, keep, at, std::min(high, at + kPieceWords));
    }
  }
  return found;
}

// Thread `part`'s scan of round i where each claims the children it owns:
// every thread's slice, keeping the children outside the share of its own.
template <class Level>
std::int64_t ScanOwned(const Level& level, const ShapeSteps& steps, const PushSlices& slices, std::int64_t i, int part,
                       const Remote& keep) {
  std::int64_t found = 0;
  const auto me = static_cast<std::size_t>(part);
  for (std::size_t q = 0; q < slices.own.size(); q++) {
    const auto [low, high] = slices.Of(q, i);
    found += PushWordsOf(level, steps, slices.own[me], q == me ? keep : Remote{}, low, high);
  }
  return found;
}

// A push: each thread claims the children it owns of the share's frontier,
// round by round, and keeps those outside the share of the frontier it
// scans for the shares that hold them, which claim them after the round's
// trade. A round takes a slice of every thread's own ranks, since
// the children by moves 3 and up, most of the work, are claimed by the
// thread that owns the parent.
template <class Level>
std::int64_t PushShare(const Level& level, const ShapeSteps& steps, Share share, std::int64_t at_most,
                       std::int64_t round_ranks, Exchange& exchange, const OnChunk& on_chunk, int threads) {
  // Where the threads share their claims out (spread.h), the children
  // handed over are claimed as before.
  const bool shares = PushShares(steps, threads);
  threads = PushThreads(steps, threads);
  const int parts = exchange.parts();
  const Partition partition(steps.shape(), parts);
  const std::int64_t rounds = exchange.Most(RoundsOf(at_most, parts, std::max<std::int64_t>(1, round_ranks / 2)));
  const PushSlices slices = SlicesOf(level, steps, share, threads, rounds, round_ranks);
  const std::vector<Owned>& own = slices.own;
  OnThreads(threads, [&](int part) {
    const auto [low, high] = slices.words[static_cast<std::size_t>(part)];
    level.StartPush(low, high);
  });
  std::atomic<std::int64_t> count{0};
  // Two sets of trades, a round's and the one before's: the children each
  // thread kept, by part, and those handed over.
  std::vector<std::vector<std::vector<std::int64_t>>> sorted[2] = {
      std::vector<std::vector<std::vector<std::int64_t>>>(
          own.size(), std::vector<std::vector<std::int64_t>>(static_cast<std::size_t>(parts))),
      std::vector<std::vector<std::vector<std::int64_t>>>(
          own.size(), std::vector<std::vector<std::int64_t>>(static_cast<std::size_t>(parts)))};
  std::vector<std::vector<std::int64_t>> in[2] = {
      std::vector<std::vector<std::int64_t>>(static_cast<std::size_t>(parts)),
      std::vector<std::vector<std::int64_t>>(static_cast<std::size_t>(parts))};
  const std::unique_ptr<Taken[]> pieces_taken(new Taken[own.size()]);
  // Where the exchange trades on a thread of its own, a round's trade goes
  // on while the next round is scanned, and what it brings is claimed after
  // that scan (no claim of a thread's own runs beside a scan's claims), or,
  // where the threads share their claims, with the scan after. It ends
  // however the scan ends: every part starts each round's trade once its
  // scan is done, whatever the others do after.
  const bool aside = exchange.TradesAside() && rounds > 1;
  Background trading;
  auto claim = [&](const std::vector<std::vector<std::int64_t>>& given) {
    count += ClaimGiven(level, own, shares, given);
  };
  // Where the threads share their claims, the children a trade brought are
  // claimed by the threads of the next round's scan, each its run of them
  // before its pieces: a start of every thread less a round.
  const std::vector<std::vector<std::int64_t>>* unclaimed = nullptr;
  std::int64_t scanned_words = 0;
  int dots = 0;
  for (std::int64_t i = 0; i < rounds; i++) {
    const auto set = static_cast<std::size_t>(i % 2);
    for (std::size_t q = 0; q < own.size(); q++) pieces_taken[q].count = 0;
    OnThreads(threads, [&](int part) {
      // Each thread keeps the children outside the share of what it scans,
      // and sorts them by the part that holds them.
      const Remote keep{{share.low, share.high}, &partition, &sorted[set][static_cast<std::size_t>(part)]};
      if (!shares) {
        count += ScanOwned(level, steps, slices, i, part, keep);
        return;
      }
      if (unclaimed) count += ClaimRunOf(level, *unclaimed, part, threads);
      count += ScanShared(level, steps, slices, i, part, keep, pieces_taken.get());
    });
    for (std::size_t q = 0; q < own.size(); q++) scanned_words += slices.Of(q, i).second - slices.Of(q, i).first;
    if (aside) {
      trading.Wait();
      unclaimed = nullptr;
      if (i > 0 && shares)
        unclaimed = &in[1 - set];
      else if (i > 0)
        claim(in[1 - set]);
      trading.Run([&exchange, &sorted, &in, set] { exchange.TradeLists(sorted[set], in[set]); });
    } else {
      exchange.TradeLists(sorted[set], in[set]);
      claim(in[set]);
    }
    const auto done = static_cast<int>(scanned_words * 64 / kRanksPerDot);
    Dots(on_chunk, done - dots);
    dots = done;
  }
  if (aside) {
    trading.Wait();
    if (unclaimed) claim(*unclaimed);
    claim(in[static_cast<std::size_t>((rounds - 1) % 2)]);
  }
  Dots(on_chunk, static_cast<int>((share.ranks() + kRanksPerDot - 1) / kRanksPerDot) - dots);
  OnThreads(threads, [&](int part) {
    const auto [low, high] = slices.words[static_cast<std::size_t>(part)];
    count += level.EndPush(low, high);
  });
  return count;
}

// Keeps for the parts that hold them (remote) the move 1 and 2 neighbours
// outside the share of the patterns of words low to high - 1 still
// unreached.
template <class Level, bool kWide, bool kHalf>
void AskOutside(const Level& level, const ShapeSteps& steps, const Remote& remote, std::int64_t low,
                std::int64_t high) {
  const int far_moves = std::min(2, steps.shape().moves());
  Kept kept;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled batch by batch
  for (std::int64_t w = low; w < high; w++) {
    std::uint64_t open = level.Open(w);
    if (!open) continue;
    const std::int64_t first = w * 64;
    ShapeSteps::WordWindows windows_of_word;  // NOLINT(cppcoreguidelines-pro-type-member-init): StartWord fills it
    steps.StartWord<kWide, kHalf>(first, windows_of_word, far_moves);
    for (; open; open &= open - 1) {
      const int b = std::countr_zero(open);
      const std::int64_t r = first + b;
      const int at = steps.At<kHalf>(r, b);
      // Kept without a branch on whether the share holds it, a coin toss:
      // thirteen by sixes' questions took a third less time so.
      for (int m = 1; m <= far_moves; m++) {
        const std::int64_t t = steps.ChildInWord<kWide, kHalf>(r, at, m, windows_of_word);
        kept.child[kept.children] = t;
        kept.children += static_cast<int>(!Owns(remote.held, t));
      }
    }
    if (kept.children >= kBatch) SortKept(remote, kept);
  }
  SortKept(remote, kept);
}

template <class Level>
void AskOutsideOf(const Level& level, const ShapeSteps& steps, const Remote& remote, std::int64_t low,
                  std::int64_t high) {
  if (steps.half())
    steps.wide() ? AskOutside<Level, true, true>(level, steps, remote, low, high)
                 : AskOutside<Level, false, true>(level, steps, remote, low, high);
  else
    steps.wide() ? AskOutside<Level, true, false>(level, steps, remote, low, high)
                 : AskOutside<Level, false, false>(level, steps, remote, low, high);
}

// Trades the round's questions to the other shares, asks (the move 1 and 2
// neighbours they hold of the round's unreached patterns, by piece of the
// round and by part), answers theirs from the frontier, and trades the
// answers: afterwards in holds the neighbours asked of each part that are
// in its frontier.
template <class Level>
void AskOthers(const Level& level, Exchange& exchange, std::vector<std::vector<std::vector<std::int64_t>>>& asks,
               std::vector<std::vector<std::int64_t>>& out, std::vector<std::vector<std::int64_t>>& in) {
  exchange.TradeLists(asks, in);
  for (std::size_t p = 0; p < in.size(); p++)
    for (std::int64_t t : in[p])
      if (level.Source(t)) out[p].push_back(t);
  exchange.Trade(out, in);
}

// Marks the round's unreached patterns with a neighbour among the answers,
// and returns how many. Each answer is such a neighbour, and each of its
// own move 1 and 2 neighbours in the round that is still unreached is new
// (a move is its own inverse).
template <class Level>
std::int64_t MarkAnswers(const Level& level, const ShapeSteps& steps, Share share, const Round& round,
                         const std::vector<std::vector<std::int64_t>>& in) {
  const Share scanned{round.low_word * 64, std::min(share.high, round.high_word * 64)};
  const int far_moves = std::min(2, steps.shape().moves());
  std::int64_t found = 0;
  for (const std::vector<std::int64_t>& in_frontier : in)
    for (std::int64_t t : in_frontier)
      for (int m = 1; m <= far_moves; m++) {
        const std::int64_t r = steps.Child(t, m);
        if (!Holds(scanned, r) || !level.IsOpen(r)) continue;
        level.MarkOne(r);
        found++;
      }
  return found;
}

// The words where a pull's rounds begin, and after them the last one's
// end: cut where the share's unreached patterns reach each round's even
// part of them. A block is a quarter of round_cap's ranks at most, so that
// no round holds more than round_cap and a quarter of them.
template <class Level>
std::vector<std::int64_t> PullCuts(const Level& level, Share share, std::int64_t rounds, std::int64_t round_cap,
                                   int threads) {
  const std::int64_t low = share.low / 64;
  const std::int64_t high = (share.high + 63) / 64;
  const std::int64_t block =
      std::clamp<std::int64_t>((high - low) / 65536, 1, std::max<std::int64_t>(1, round_cap / 256));
  return CutByCount(low, high, rounds, block, threads, [&](std::int64_t w) { return std::popcount(level.Open(w)); });
}

// A pull: each round pulls the share's unreached patterns from the
// neighbours it holds, then asks the other shares (AskOthers). Where the
// exchange trades on a thread of its own, a round's questions and answers
// go on while the next round is pulled, and the answers are marked after
// that pull: a round writes only its own words, and answers read only the
// frontier.
template <class Level>
std::int64_t PullShare(const Level& level, const ShapeSteps& steps, Share share, std::int64_t at_most,
                       std::int64_t most_round, Exchange& exchange, const OnChunk& on_chunk, int threads) {
  const PullPlan plan(steps, steps.shape().moves());
  const int parts = exchange.parts();
  std::atomic<std::int64_t> count{0};
  // Two sets of trades, a round's and the one before's.
  std::vector<std::vector<std::int64_t>> out[2] = {
      std::vector<std::vector<std::int64_t>>(static_cast<std::size_t>(parts)),
      std::vector<std::vector<std::int64_t>>(static_cast<std::size_t>(parts))};
  std::vector<std::vector<std::int64_t>> in[2] = {
      std::vector<std::vector<std::int64_t>>(static_cast<std::size_t>(parts)),
      std::vector<std::vector<std::int64_t>>(static_cast<std::size_t>(parts))};
  std::vector<std::vector<std::vector<std::int64_t>>> asks[2];  // a round's piece's questions, by part
  const Partition partition(steps.shape(), parts);
  // Rounds of whole words: a round's pull writes whole words, and the
  // answers to the round before are marked in them after. A round holds
  // most_round unreached patterns at most, or half that where two rounds'
  // trades are held at once: the room a share's build keeps for them.
  const bool aside = exchange.TradesAside() && parts > 1;
  const std::int64_t round_cap = aside ? std::max<std::int64_t>(1, most_round / 2) : most_round;
  const std::int64_t rounds = exchange.Most(RoundsOf(at_most, parts, round_cap));
  const std::vector<std::int64_t> cut = PullCuts(level, share, rounds, round_cap, threads);
  const auto round_of = [&](std::int64_t i) {
    const auto at = static_cast<std::size_t>(i);
    return RoundOf(share, cut[at], cut[at + 1]);
  };
  Background trading;
  for (std::int64_t i = 0; i < rounds; i++) {
    const Round round = round_of(i);
    // In pieces small enough to keep every thread busy; threads write
    // whole words of their own.
    const std::int64_t words = round.high_word - round.low_word;
    const int pieces = static_cast<int>(std::min<std::int64_t>(words, 4 * std::int64_t{threads}));
    const auto set = static_cast<std::size_t>(i % 2);
    asks[set].resize(static_cast<std::size_t>(pieces), std::vector<std::vector<std::int64_t>>(out[0].size()));
    ForEachChunk(threads, pieces, {}, [&](int d) {
      const std::int64_t low = round.low_word + (words * d / pieces);
      const std::int64_t high = round.low_word + (words * (d + 1) / pieces);
      count += PullWordsOf(level, steps, plan, low, high);
      if (parts == 1) return;
      // The questions for the other shares, by the part that holds each.
      AskOutsideOf(level, steps, Remote{{share.low, share.high}, &partition, &asks[set][static_cast<std::size_t>(d)]},
                   low, high);
    });
    Dots(on_chunk, round.dots);
    if (parts == 1) continue;
    if (aside) {
      trading.Wait();
      if (i > 0) count += MarkAnswers(level, steps, share, round_of(i - 1), in[1 - set]);
      trading.Run(
          [&level, &exchange, &asks, &out, &in, set] { AskOthers(level, exchange, asks[set], out[set], in[set]); });
    } else {
      AskOthers(level, exchange, asks[set], out[set], in[set]);
      count += MarkAnswers(level, steps, share, round, in[set]);
    }
  }
  if (aside) {
    trading.Wait();
    const std::int64_t last = rounds - 1;
    count += MarkAnswers(level, steps, share, round_of(last), in[static_cast<std::size_t>(last % 2)]);
  }
  return count;
}

// The next level from the listed newest one, by its children alone:
// afterwards the frontier is the new level, as after a pass, and it is
// listed (while it is few). The next bitmap holds the level before the
// newest (the frontier before last), which is taken out of it first. A
// share's children that another share holds are handed to it, in one trade.
std::int64_t ListedLevel(ShareTables& tables, const ShapeSteps& steps, Exchange& exchange) {
  Tables& bitmaps = tables.bitmaps;
  const Share share = tables.share;
  for (std::int64_t r : tables.before) bitmaps.next[r >> 6] &= ~(std::uint64_t{1} << (r & 63));
  std::vector<std::int64_t> found;
  auto reach = [&](std::int64_t t) {
    if (Has(bitmaps.reached, t)) return;
    Add(bitmaps.reached, t);
    Add(bitmaps.next, t);
    found.push_back(t);
  };
  const int parts = exchange.parts();
  std::vector<std::vector<std::int64_t>> out(static_cast<std::size_t>(parts));
  std::vector<std::vector<std::int64_t>> in(static_cast<std::size_t>(parts));
  const Partition partition(tables.shape, parts);
  const int moves = steps.moves();
  for (std::int64_t r : tables.newest)
    for (int m = 1; m <= moves; m++) {
      const std::int64_t t = steps.Child(r, m);
      if (Holds(share, t))
        reach(t);
      else
        out[static_cast<std::size_t>(partition.PartOf(t))].push_back(t);
    }
  if (parts > 1) {
    exchange.Trade(out, in);
    for (const std::vector<std::int64_t>& given : in)
      for (std::int64_t t : given) reach(t);
  }
  std::swap(bitmaps.frontier, bitmaps.next);
  tables.before = std::move(tables.newest);
  tables.newest = std::move(found);
  return static_cast<std::int64_t>(tables.newest.size());
}

}  // namespace

int LevelLoop(ShareTables& tables, Exchange& exchange, std::int64_t* level_size, const AfterLevel& after_level,
              const OnChunk& on_chunk, int threads) {
  // The index's own ranks: a shape's RanksOf overflows past 20 pieces, where
  // only placements are built.
  const std::int64_t ranks = tables.placements ? tables.placements->ranks()
                             : tables.mirror   ? tables.mirror->ranks()
                                               : RanksOf(tables.shape);
  const int most = tables.placements ? kMostLevels : MostLevelsOf(tables.shape);
  // The cells of each level: its patterns, but for an index of mirror
  // classes its classes, which the patterns are counted from.
  std::vector<std::int64_t> cells_at(static_cast<std::size_t>(most) + 1);
  std::optional<MirrorCount> mirrored;
  if (tables.mirror) mirrored.emplace(*tables.mirror);
  cells_at[0] = 1;
  level_size[0] = mirrored ? mirrored->Patterns(0, 1, tables.cells) : 1;
  if (after_level) after_level(0);
  std::int64_t reached = 1;
  for (int n = 1; n <= most; n++) {
    // On the cells alone, the frontier is every cell of its residue.
    std::int64_t frontier = cells_at[static_cast<std::size_t>(n - 1)];
    if (tables.cells)
      for (int d = n - 4; d >= 0; d -= 3) frontier += cells_at[static_cast<std::size_t>(d)];
    const std::int64_t found = ShareLevel(n, tables, frontier, ranks - reached, exchange, on_chunk, threads);
    if (found == 0) return n - 1;
    cells_at[static_cast<std::size_t>(n)] = found;
    level_size[n] = mirrored ? mirrored->Patterns(n, found, tables.cells) : found;
    reached += found;
    if (after_level) after_level(n);
  }
  return most;
}

namespace {

// A level's frontier and unreached patterns, over every share and in this
// one.
struct LevelSizes {
  std::int64_t frontier = 0;
  std::int64_t unreached = 0;
  std::int64_t frontier_here = 0;
  std::int64_t unreached_here = 0;
};

// A level of one process on the bitmaps: from the list of the level
// before while it is few, else pushed or pulled over every word.
std::int64_t BitmapsLevel(ShareTables& tables, const LevelSizes& sizes, Exchange& exchange, const OnChunk& on_chunk,
                          int threads) {
  const ShapeSteps& steps = StepsOf(tables.shape);
  if (tables.listed) return ListedLevel(tables, steps, exchange);
  // One process trades nothing with itself: its level is a level of the
  // one-process build, without rounds.
  const std::int64_t found = PullPays(sizes.frontier, sizes.unreached, EveryMoveHasDeltas(steps))
                                 ? PullAny(tables.bitmaps, steps, threads, on_chunk)
                                 : PushAny(tables.bitmaps, steps, threads, on_chunk);
  std::swap(tables.bitmaps.frontier, tables.bitmaps.next);
  return found;
}

// A share's level, on its bitmaps or its cells (Level), in rounds of
// trades with the others.
template <class Level>
std::int64_t SharedLevel(const Level& level, const ShareTables& tables, const LevelSizes& sizes, Exchange& exchange,
                         const OnChunk& on_chunk, int threads) {
  const ShapeSteps& steps = StepsOf(tables.shape);
  return PullPays(sizes.frontier, sizes.unreached, EveryMoveHasDeltas(steps))
             ? PullShare(level, steps, tables.share, sizes.unreached_here, tables.round_ranks, exchange, on_chunk,
                         threads)
             : PushShare(level, steps, tables.share, sizes.frontier_here, tables.round_ranks, exchange, on_chunk,
                         threads);
}

}  // namespace

std::int64_t ShareLevel(int n, ShareTables& tables, std::int64_t frontier, std::int64_t unreached, Exchange& exchange,
                        const OnChunk& on_chunk, int threads) {
  std::vector<std::int64_t>& here = tables.level_here;
  here.resize(static_cast<std::size_t>(n) + 1);
  LevelSizes sizes{frontier, unreached, here[static_cast<std::size_t>(n - 1)], 0};
  if (tables.cells)
    for (int d = n - 4; d >= 0; d -= 3) sizes.frontier_here += here[static_cast<std::size_t>(d)];
  sizes.unreached_here = tables.share.ranks() - std::accumulate(here.begin(), here.end(), std::int64_t{0});
  // On the bitmaps, listed while the newest level is, and few over every
  // share, so that every share takes the same way.
  const bool on_bitmaps = tables.kernels == LevelKernels::kBitmaps || tables.kernels == LevelKernels::kShareBitmaps;
  tables.listed = on_bitmaps && tables.listed && frontier <= MostListed(tables.shape);
  std::int64_t found = 0;
  switch (tables.kernels) {
    case LevelKernels::kBitmaps:
      found = BitmapsLevel(tables, sizes, exchange, on_chunk, threads);
      break;
    case LevelKernels::kCells:
      found = LevelOnCells(n, tables.shape, tables.cells, sizes.frontier_here, sizes.unreached_here, on_chunk, threads);
      break;
    case LevelKernels::kMirrorCells:
      found =
          LevelOnCells(n, *tables.mirror, tables.cells, sizes.frontier_here, sizes.unreached_here, on_chunk, threads);
      break;
    case LevelKernels::kPlacementCells:
      found = LevelOnCells(n, *tables.placements, tables.cells, sizes.frontier_here, sizes.unreached_here, on_chunk,
                           threads);
      break;
    case LevelKernels::kShareBitmaps:
      if (tables.listed) {
        found = ListedLevel(tables, StepsOf(tables.shape), exchange);
        break;
      }
      found = SharedLevel(OnBitmaps{tables.bitmaps}, tables, sizes, exchange, on_chunk, threads);
      std::swap(tables.bitmaps.frontier, tables.bitmaps.next);
      break;
    case LevelKernels::kShareCells:
      found = SharedLevel(OnCellsOfLevel(n, tables.shape, tables.cells), tables, sizes, exchange, on_chunk, threads);
      break;
    case LevelKernels::kNone:
      assert(false && "a search has no levels of cells");
      break;
  }
  here[static_cast<std::size_t>(n)] = found;
  return exchange.Sum(found);
}

}  // namespace solver
