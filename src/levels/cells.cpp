#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "levels/distance_table.h"
#include "levels/distances.h"
#include "levels/internal/scheduler.h"
#include "levels/level.h"

// A level's bitmap written into the cells of its distance, and counted a
// block at a time.

namespace solver {

namespace {

// spread[b]: the byte b of a bitmap as the cells of its eight ranks, each
// set bit a cell 1: eight bytes of byte cells, or sixteen bits of two-bit
// ones. Times a value, a cell of that value.
struct Spread {
  std::uint64_t bytes[256];
  std::uint16_t pairs[256];
  constexpr Spread() : bytes{}, pairs{} {
    for (int b = 0; b < 256; b++)
      for (int k = 0; k < 8; k++)
        if (b >> k & 1) {
          bytes[b] |= std::uint64_t{1} << (8 * k);
          pairs[b] = static_cast<std::uint16_t>(pairs[b] | (1U << (2 * k)));
        }
  }
};
constexpr Spread kSpread;

void OrInto(std::uint8_t* at, std::uint64_t bits) {
  std::uint64_t old = 0;
  std::memcpy(&old, at, sizeof old);
  old |= bits;
  std::memcpy(at, &old, sizeof old);
}

// Counts a thread's words' ranks block by block, its words in ascending
// order: the first and the last block it meets may be another thread's too,
// so those go into edge[0] and edge[1], for the caller to add once all are
// done; every block between is this thread's alone.
struct BlockCounter {
  std::uint32_t* count;
  std::int64_t block;
  std::int64_t first_block;
  std::int64_t last_block;
  std::int64_t edge[2] = {};
  std::int64_t at = 0;        // the block of the word before
  std::int64_t boundary = 0;  // the first rank after it
  std::int64_t pending = 0;   // its ranks counted so far, not yet added

  // The words low to high - 1 of a bitmap of `ranks` ranks.
  BlockCounter(std::uint32_t* counts, std::int64_t block_ranks, std::int64_t ranks, int low, int high)
      : count(counts),
        block(block_ranks),
        first_block(std::int64_t{low} * 64 / block_ranks),
        last_block((std::min(std::int64_t{high} * 64, ranks) - 1) / block_ranks),
        at(first_block),
        boundary((first_block + 1) * block_ranks) {}

  void Add(std::int64_t b, std::int64_t n) {
    if (n == 0) return;  // the bits past the last rank, among others
    if (b == first_block)
      edge[0] += n;
    else if (b == last_block)
      edge[1] += n;
    else
      count[b] += static_cast<std::uint32_t>(n);
  }
  // Adds the block's ranks counted and goes on to the next block.
  void NextBlock() {
    Add(at, pending);
    pending = 0;
    at++;
    boundary += block;
  }
  // A word lies in one block or, blocks being longer than 64 ranks, two.
  // Counted in a register until its block ends, as most words are.
  void Word(int w, std::uint64_t bits) {
    const std::int64_t first = std::int64_t{w} * 64;
    while (first >= boundary) NextBlock();
    if (first + 64 <= boundary) {
      pending += std::popcount(bits);
      return;
    }
    const auto below = static_cast<int>(boundary - first);
    pending += std::popcount(bits & ((std::uint64_t{1} << below) - 1));
    NextBlock();
    pending += std::popcount(bits >> below);
  }
  // Once the last word is counted.
  void Finish() { Add(at, pending); }
};

void MarkBytes(const std::uint64_t* level, int low, int high, std::int64_t ranks, std::uint64_t n, std::uint8_t* cells,
               BlockCounter* counter) {
  for (int w = low; w < high; w++) {
    const std::uint64_t bits = level[w];
    if (!bits) continue;
    if (counter) counter->Word(w, bits);
    for (int k = 0; k < 8; k++) {
      const auto eight_bits = static_cast<unsigned>(bits >> (8 * k)) & 0xff;
      if (!eight_bits) continue;
      const std::int64_t first = (std::int64_t{w} * 64) + (std::int64_t{k} * 8);
      if (first + 8 > ranks) {  // the last few ranks of a shape of fewer than 8
        for (int i = 0; first + i < ranks; i++)
          if (eight_bits >> i & 1) cells[first + i] = static_cast<std::uint8_t>(n);
        continue;
      }
      OrInto(cells + first, kSpread.bytes[eight_bits] * n);
    }
  }
}

// A bitmap word's 64 ranks take two words of two-bit cells; the second is
// written only where it holds a rank, as the cells end with the last word
// that does.
void MarkPairs(const std::uint64_t* level, int low, int high, std::uint64_t value, std::uint8_t* cells,
               BlockCounter* counter) {
  for (int w = low; w < high; w++) {
    const std::uint64_t bits = level[w];
    if (!bits) continue;
    if (counter) counter->Word(w, bits);
    for (int half = 0; half < 2; half++) {
      const auto quarter = static_cast<std::uint32_t>(bits >> (32 * half));
      if (!quarter) continue;
      std::uint64_t pairs = 0;
      for (int k = 0; k < 4; k++) pairs |= std::uint64_t{kSpread.pairs[(quarter >> (8 * k)) & 0xff]} << (16 * k);
      OrInto(cells + (std::int64_t{w} * 16) + (std::int64_t{half} * 8), pairs * value);
    }
  }
}

}  // namespace

void MarkCells(Shape shape, int bits, const std::uint64_t* level, int n, std::uint8_t* cells) {
  MarkAndCount(shape, bits, level, n, cells, 0, nullptr);
}

void MarkAndCount(Shape shape, int bits, const std::uint64_t* level, int n, std::uint8_t* cells, std::int64_t block,
                  std::uint32_t* count) {
  MarkAndCountWords(shape, bits, level, n, cells, block, count, 0, WordsOf(shape), LevelThreads());
}

void MarkAndCountWords(Shape shape, int bits, const std::uint64_t* level, int n, std::uint8_t* cells,
                       std::int64_t block, std::uint32_t* count, int low_word, int high_word, int threads) {
  // Every rank is marked once, over cells still 0, so OR writes it, the
  // threads each a part of the words (and so of the cells). The bits past
  // the last rank are never in a level.
  const int words = high_word - low_word;
  const std::int64_t ranks = RanksOf(shape);
  if (words < (1 << 16)) threads = 1;
  std::vector<std::int64_t> first_block(static_cast<std::size_t>(threads));
  std::vector<std::int64_t> last_block(static_cast<std::size_t>(threads));
  std::vector<std::array<std::int64_t, 2>> edge(static_cast<std::size_t>(threads));
  OnThreads(threads, [&](int part) {
    const auto low = low_word + static_cast<int>(static_cast<long long>(words) * part / threads);
    const auto high = low_word + static_cast<int>(static_cast<long long>(words) * (part + 1) / threads);
    std::optional<BlockCounter> counter;
    if (count && low < high) counter.emplace(count, block, ranks, low, high);
    BlockCounter* counting = counter ? &*counter : nullptr;
    if (bits == 8) MarkBytes(level, low, high, ranks, static_cast<std::uint64_t>(n), cells, counting);
    if (bits == 2) MarkPairs(level, low, high, static_cast<std::uint64_t>(ResidueMark(n)), cells, counting);
    if (bits == 4) {
      MarkLevelWords(level, low, high, n, cells);
      if (counting)
        for (int w = low; w < high; w++)
          if (level[w]) counting->Word(w, level[w]);
    }
    if (!counting) return;
    counter->Finish();
    const auto at = static_cast<std::size_t>(part);
    first_block[at] = counter->first_block;
    last_block[at] = counter->last_block;
    edge[at] = {counter->edge[0], counter->edge[1]};
  });
  if (!count) return;
  for (std::size_t part = 0; part < first_block.size(); part++) {
    count[first_block[part]] += static_cast<std::uint32_t>(edge[part][0]);
    count[last_block[part]] += static_cast<std::uint32_t>(edge[part][1]);
  }
}

void MarkAndCountRanks(Shape shape, int bits, const std::uint64_t* level, int n, std::uint8_t* cells,
                       std::int64_t block, std::uint32_t* count, const std::int64_t* ranks, std::size_t listed) {
  // Each rank's word is marked whole, the level's other ranks in it with
  // it: marking ORs, so a word met twice is marked the same.
  const std::int64_t all = RanksOf(shape);
  for (std::size_t i = 0; i < listed; i++) {
    const auto w = static_cast<int>(ranks[i] / 64);
    if (bits == 8) MarkBytes(level, w, w + 1, all, static_cast<std::uint64_t>(n), cells, nullptr);
    if (bits == 2) MarkPairs(level, w, w + 1, static_cast<std::uint64_t>(ResidueMark(n)), cells, nullptr);
    if (bits == 4) MarkLevelWords(level, w, w + 1, n, cells);
    if (count) count[ranks[i] / block]++;
  }
}

namespace {

// values[b]: how many of the four cells of byte b hold each value, a byte a
// value.
struct CellValues {
  std::uint32_t values[256];
  constexpr CellValues() : values{} {
    for (int b = 0; b < 256; b++)
      for (int k = 0; k < 4; k++) values[b] += 1U << (8 * ((b >> (2 * k)) & 3));
  }
};
constexpr CellValues kCellValues;

}  // namespace

void CountCellValues(const std::uint8_t* cells, std::int64_t low, std::int64_t high, std::int64_t* of_value) {
  auto one = [&](std::int64_t r) { of_value[(cells[r >> 2] >> (2 * (r & 3))) & 3]++; };
  for (; low < high && (low & 3) != 0; low++) one(low);
  for (; high > low && (high & 3) != 0; high--) one(high - 1);
  // Whole words of 32 cells where they lie, by counting bits: a cell's low
  // and high bits apart, their four pairings are its four values.
  std::int64_t at = low >> 2;
  const std::int64_t end = high >> 2;
  constexpr std::uint64_t kLow = 0x5555555555555555;
  for (; at + 8 <= end; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, cells + at, sizeof word);
    const std::uint64_t low_bits = word & kLow;
    const std::uint64_t high_bits = (word >> 1) & kLow;
    const int threes = std::popcount(low_bits & high_bits);
    const int ones = std::popcount(low_bits) - threes;
    const int twos = std::popcount(high_bits) - threes;
    of_value[0] += 32 - ones - twos - threes;
    of_value[1] += ones;
    of_value[2] += twos;
    of_value[3] += threes;
  }
  for (; at < end; at++)
    for (int v = 0; v < 4; v++) of_value[v] += (kCellValues.values[cells[at]] >> (8 * v)) & 0xff;
}

void CountInBlocks(Shape shape, const std::uint8_t* cells, int v, std::int64_t block, std::uint32_t* count) {
  CountInBlocksOf(shape, cells, v, block, count, 0, RanksOf(shape), LevelThreads());
}

void CountInBlocksOf(Shape shape, const std::uint8_t* cells, int v, std::int64_t block, std::uint32_t* count,
                     std::int64_t low, std::int64_t high, int threads) {
  if (low >= high) return;
  const std::int64_t first = low / block;
  const std::int64_t blocks = ((high - 1) / block) + 1 - first;
  if (blocks < 64 || RanksOf(shape) < block) threads = 1;
  OnThreads(threads, [&](int part) {
    for (std::int64_t b = first + (blocks * part / threads); b < first + (blocks * (part + 1) / threads); b++) {
      std::int64_t of_value[4] = {};
      CountCellValues(cells, std::max(low, b * block), std::min(high, (b + 1) * block), of_value);
      count[b] = static_cast<std::uint32_t>(of_value[v]);
    }
  });
}

}  // namespace solver
