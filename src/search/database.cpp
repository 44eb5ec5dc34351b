#include "search/database.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "levels/share.h"
#include "threads/threads.h"

namespace solver {

namespace {

// The largest block taken from the heap: the quick databases' (64 MB at
// most). Huge pages cost a one-off process more in faults than its few
// lookups gain: sixteen by fours' processes took 1.49 times as long.
constexpr std::size_t kMostSmallBlock = std::size_t{64} << 20;

// A block of `bytes`, or std::bad_alloc.
template <class T>
std::unique_ptr<T[], Unreserving> Reserved(std::size_t bytes) {
  void* block = bytes > kMostSmallBlock ? Reserve(bytes) : ::operator new(bytes, std::nothrow);
  if (!block) throw std::bad_alloc();
  return std::unique_ptr<T[], Unreserving>(static_cast<T*>(block), Unreserving{bytes});
}

}  // namespace

void Unreserving::operator()(void* block) const {
  if (bytes > kMostSmallBlock)
    Unreserve(block, bytes);
  else
    ::operator delete(block);
}

Database::Database(Shape shape, const std::vector<int>& pieces)
    : steps_(shape, pieces),
      words_(static_cast<std::size_t>((steps_.ranks() + 31) / 32)),
      cells_(Reserved<std::uint64_t>(words_ * sizeof(std::uint64_t))) {}

Database::Database(Shape shape, const std::vector<int>& pieces, const OnChunk& on_chunk, int threads)
    : Database(shape, pieces) {
  Build(on_chunk, threads);
}

void Database::Build(const OnChunk& on_chunk, int threads) {
  std::fill(cells_.get(), cells_.get() + words_, 0);
  std::fill(std::begin(level_size_), std::end(level_size_), 0);
  // A build of one part, on the cells alone.
  ShareTables tables;
  tables.shape = steps_.shape();
  tables.kernels = LevelKernels::kPlacementCells;
  tables.placements = &steps_;
  tables.share = {0, steps_.ranks()};
  tables.cells = cells();
  SeedShare(tables);
  OnePart alone;
  AfterLevel after_level;
  if (whole_) {
    // Unwritten cells read 15: those of 15 moves and more keep it.
    std::fill(whole_.get(), whole_.get() + WholeBytes(), 0xff);
    after_level = [&](int n) {
      if (n < kMostWhole) FillWhole(n, threads);
    };
  }
  levels_ = LevelLoop(tables, alone, level_size_, after_level, on_chunk, threads);
}

void Database::KeepWhole() {
  if (!whole_) whole_ = Reserved<std::uint8_t>(WholeBytes());
}

void Database::CellsFromWhole(int threads) {
  const std::uint64_t ranks = static_cast<std::uint64_t>(steps_.ranks());
  // The two cells of each byte of whole distances, looked up: twenty by
  // sixes' 3.05G ranks took 6% of a hard search's samples one at a time.
  std::uint8_t pair[256];
  for (int b = 0; b < 256; b++)
    pair[b] = static_cast<std::uint8_t>(((b & 0xf) % 3) + 1 + (((((b >> 4) % 3) + 1)) << 2));
  const std::size_t full = static_cast<std::size_t>(ranks / 32);
  OnRuns(static_cast<std::int64_t>(words_), threads, [&](int /*t*/, std::int64_t low, std::int64_t high) {
    for (auto w = static_cast<std::size_t>(low); w < static_cast<std::size_t>(high); w++) {
      std::uint64_t word = 0;
      if (w < full) {
        const std::uint8_t* bytes = whole_.get() + (w * 16);
        for (std::size_t j = 0; j < 16; j++) word |= std::uint64_t{pair[bytes[j]]} << (4 * j);
      } else {
        // The last word: no cells past the last rank.
        for (std::uint64_t i = 0; i < 32 && (std::uint64_t{w} * 32) + i < ranks; i++) {
          const std::uint64_t r = (std::uint64_t{w} * 32) + i;
          const auto distance =
              static_cast<std::uint64_t>((whole_[static_cast<std::size_t>(r >> 1)] >> (4 * (r & 1))) & 0xf);
          word |= ((distance % 3) + 1) << (2 * i);
        }
      }
      cells_[w] = word;
    }
  });
}

void Database::FillWhole(int n, int threads) {
  // Each word holds 32 two-bit cells; a cell of the level's residue is 1 +
  // n mod 3 in both of its bits' places.
  const std::uint64_t residue = static_cast<std::uint64_t>((n % 3) + 1) * 0x5555555555555555ULL;
  const std::uint64_t ranks = static_cast<std::uint64_t>(steps_.ranks());
  const auto value = static_cast<std::uint8_t>(n);
  OnRuns(static_cast<std::int64_t>(words_), threads, [&](int /*t*/, std::int64_t low, std::int64_t high) {
    for (auto w = static_cast<std::size_t>(low); w < static_cast<std::size_t>(high); w++) {
      const std::uint64_t differ = cells_[w] ^ residue;
      std::uint64_t same = ~(differ | (differ >> 1)) & 0x5555555555555555ULL;
      while (same != 0) {
        const std::uint64_t r = (std::uint64_t{w} * 32) + (static_cast<std::uint64_t>(__builtin_ctzll(same)) / 2);
        same &= same - 1;
        if (r >= ranks) break;
        std::uint8_t& pair = whole_[static_cast<std::size_t>(r >> 1)];
        const int shift = 4 * static_cast<int>(r & 1);
        if (((pair >> shift) & 0xf) == 0xf)
          pair = static_cast<std::uint8_t>((pair & ~(0xf << shift)) | (value << shift));
      }
    }
  });
}

std::uint32_t Database::PiecesBits() const {
  std::uint32_t bits = 0;
  for (int i = 0; i < steps_.placed(); i++) bits |= std::uint32_t{1} << (steps_.pieces()[i] - 1);
  return bits;
}

int Database::Distance(std::int64_t r) const {
  int distance = 0;
  while (r != 0) {
    // A neighbour a move nearer has the residue one less.
    const int nearer = ((Cell(r) + 1) % 3) + 1;
    std::int64_t next = -1;
    for (int m = 1; m <= steps_.moves() && next < 0; m++) {
      const std::int64_t child = steps_.Child(r, m);
      if (Cell(child) == nearer) next = child;
    }
    r = next;
    distance++;
  }
  return distance;
}

}  // namespace solver
