#include "levels/share.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <utility>

#include "levels/internal/scheduler.h"
#include "levels/internal/spread.h"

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

int PartOf(Shape shape, int parts, std::int64_t r) {
  // The last part whose first unit is at or before r's: part p begins at
  // unit floor(units * p / parts).
  const std::int64_t u = r / ShareUnit(shape);
  const std::int64_t p = (((u + 1) * parts) - 1) / Units(shape);
  return static_cast<int>(std::min<std::int64_t>(p, parts - 1));
}

void* Reserve(std::size_t bytes) {
  // MAP_NORESERVE: the address space of the whole index (163 GB for a
  // bitmap of sixteen pieces) is no claim on memory; the share's pages are.
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void Unreserve(void* block, std::size_t bytes) {
  if (block) munmap(block, bytes);
}

namespace {

std::size_t BitmapBytes(Shape shape) { return static_cast<std::size_t>(WordsOf(shape)) * sizeof(std::uint64_t); }

}  // namespace

bool ReserveBitmaps(ShareTables& tables) {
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
  for (std::uint64_t* block : {bitmaps.reached, bitmaps.frontier, bitmaps.next})
    Unreserve(block, BitmapBytes(tables.shape));
  bitmaps = Tables{};
}

void SeedShare(ShareTables& tables) {
  const Share share = tables.share;
  const std::int64_t ranks = RanksOf(tables.shape);
  if (tables.cells) {
    if (Holds(share, 0)) tables.cells[0] = 1;
    return;
  }
  Tables& bitmaps = tables.bitmaps;
  if (ranks % 64 != 0 && share.high == ranks && share.low < ranks)
    bitmaps.reached[bitmaps.words - 1] = ~std::uint64_t{0} << (ranks % 64);
  if (Holds(share, 0)) {
    Add(bitmaps.reached, 0);
    Add(bitmaps.frontier, 0);
  }
}

namespace {

using namespace spread;  // NOLINT(google-build-using-namespace): the kernels, over a share

// The words of a share's round i, and how many million ranks it scans.
struct Round {
  std::int64_t low_word = 0;
  std::int64_t high_word = 0;
  int dots = 0;
};

Round RoundOf(Share share, int i) {
  const std::int64_t low = std::min(share.high, share.low + (i * kRoundRanks));
  const std::int64_t high = std::min(share.high, low + kRoundRanks);
  return {low / 64, (high + 63) / 64, static_cast<int>((high - low + kRanksPerDot - 1) / kRanksPerDot)};
}

// The rounds of a level: those of the largest share, the same for all.
int RoundsOf(Shape shape, int parts) {
  std::int64_t most = 0;
  for (int p = 0; p < parts; p++) most = std::max(most, ShareOf(shape, p, parts).ranks());
  return static_cast<int>((most + kRoundRanks - 1) / kRoundRanks);
}

void Dots(const OnChunk& on_chunk, int dots) {
  if (on_chunk)
    for (int d = 0; d < dots; d++) on_chunk();
}

// A push: each thread claims the children it owns of the share's frontier,
// round by round, and thread 0 keeps those outside the share for the
// shares that hold them, which claim them after the round's trade.
template <class Level>
std::int64_t PushShare(const Level& level, const ShapeSteps& steps, Share share, Exchange& exchange,
                       const OnChunk& on_chunk, int threads) {
  threads = PushThreads(steps, threads);
  const Shape shape = steps.shape();
  const int parts = exchange.parts();
  auto words_of = [&](Owned own) { return std::pair{own.low / 64, (own.high + 63) / 64}; };
  OnThreads(threads, [&](int part) {
    const auto [low, high] = words_of(ThreadOwns(steps, share.low, share.high, part, threads));
    level.StartPush(low, high);
  });
  std::atomic<std::int64_t> count{0};
  std::vector<std::int64_t> remote;
  std::vector<std::vector<std::int64_t>> out(static_cast<std::size_t>(parts));
  std::vector<std::vector<std::int64_t>> in(static_cast<std::size_t>(parts));
  const int rounds = RoundsOf(shape, parts);
  for (int i = 0; i < rounds; i++) {
    const Round round = RoundOf(share, i);
    OnThreads(threads, [&](int part) {
      const Owned own = ThreadOwns(steps, share.low, share.high, part, threads);
      const Remote keep = part == 0 ? Remote{{share.low, share.high}, &remote} : Remote{};
      count += PushWordsOf(level, steps, own, keep, round.low_word, round.high_word);
    });
    for (std::int64_t t : remote) out[static_cast<std::size_t>(PartOf(shape, parts, t))].push_back(t);
    remote.clear();
    exchange.Trade(out, in);
    for (const std::vector<std::int64_t>& given : in)
      for (std::size_t at = 0; at < given.size(); at += kBatch)
        count += Level::Claim(level, given.data() + at, static_cast<int>(std::min<std::size_t>(kBatch, given.size() - at)));
    Dots(on_chunk, round.dots);
  }
  OnThreads(threads, [&](int part) {
    const auto [low, high] = words_of(ThreadOwns(steps, share.low, share.high, part, threads));
    count += level.EndPush(low, high);
  });
  return count;
}

// A pull: each round pulls the share's unreached patterns from the
// neighbours it holds, then asks the other shares which of the move 1 and
// 2 neighbours they hold of those still unreached are in the frontier.
// The answer is those neighbours; each of their own neighbours by moves 1
// and 2 in the round that is still unreached is new (moves are their own
// inverses).
template <class Level>
std::int64_t PullShare(const Level& level, const ShapeSteps& steps, Share share, Exchange& exchange,
                       const OnChunk& on_chunk, int threads) {
  const PullPlan plan(steps, steps.shape().moves());
  const Shape shape = steps.shape();
  const int parts = exchange.parts();
  const int far_moves = std::min(2, shape.moves());
  std::atomic<std::int64_t> count{0};
  std::vector<std::vector<std::int64_t>> out(static_cast<std::size_t>(parts));
  std::vector<std::vector<std::int64_t>> in(static_cast<std::size_t>(parts));
  const int rounds = RoundsOf(shape, parts);
  constexpr std::int64_t kWordsPerDot = kRanksPerDot / 64;
  for (int i = 0; i < rounds; i++) {
    const Round round = RoundOf(share, i);
    ForEachChunk(threads, round.dots, on_chunk, [&](int d) {
      const std::int64_t low = round.low_word + (d * kWordsPerDot);
      count += PullWordsOf(level, steps, plan, low, std::min(round.high_word, low + kWordsPerDot));
    });
    const Share scanned{round.low_word * 64, std::min(share.high, round.high_word * 64)};
    for (std::int64_t w = round.low_word; w < round.high_word; w++)
      for (std::uint64_t open = level.Open(w); open; open &= open - 1) {
        const std::int64_t r = (w * 64) + std::countr_zero(open);
        for (int m = 1; m <= far_moves; m++) {
          const std::int64_t t = steps.Child(r, m);
          if (!Holds(share, t)) out[static_cast<std::size_t>(PartOf(shape, parts, t))].push_back(t);
        }
      }
    exchange.Trade(out, in);
    for (std::size_t p = 0; p < in.size(); p++)
      for (std::int64_t t : in[p])
        if (level.Source(t)) out[p].push_back(t);
    exchange.Trade(out, in);
    for (const std::vector<std::int64_t>& in_frontier : in)
      for (std::int64_t t : in_frontier)
        for (int m = 1; m <= far_moves; m++) {
          const std::int64_t r = steps.Child(t, m);
          if (!Holds(scanned, r) || !level.IsOpen(r)) continue;
          level.MarkOne(r);
          count++;
        }
  }
  return count;
}

}  // namespace

std::int64_t ShareLevel(int n, ShareTables& tables, std::int64_t frontier, std::int64_t unreached,
                        Exchange& exchange, const OnChunk& on_chunk, int threads) {
  const ShapeSteps& steps = StepsOf(tables.shape);
  const bool pull = PullPays(frontier, unreached);
  std::int64_t found = 0;
  if (tables.cells) {
    const auto residue = static_cast<std::uint64_t>(((n - 1) % 3) + 1);
    const OnCells level{static_cast<std::uint64_t*>(static_cast<void*>(tables.cells)), RanksOf(tables.shape),
                        residue * 0x5555555555555555, static_cast<std::uint64_t>((n % 3) + 1)};
    found = pull ? PullShare(level, steps, tables.share, exchange, on_chunk, threads)
                 : PushShare(level, steps, tables.share, exchange, on_chunk, threads);
  } else {
    const OnBitmaps level{tables.bitmaps};
    found = pull ? PullShare(level, steps, tables.share, exchange, on_chunk, threads)
                 : PushShare(level, steps, tables.share, exchange, on_chunk, threads);
    std::swap(tables.bitmaps.frontier, tables.bitmaps.next);
  }
  return exchange.Sum(found);
}

}  // namespace solver
