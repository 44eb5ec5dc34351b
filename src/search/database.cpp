#include "search/database.h"

#include <algorithm>
#include <iterator>

#include "levels/share.h"

namespace solver {

Database::Database(Shape shape, const std::vector<int>& pieces)
    : steps_(shape, pieces),
      words_(static_cast<std::size_t>((steps_.ranks() + 31) / 32)),
      cells_(new std::uint64_t[words_]) {}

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
  tables.placements = &steps_;
  tables.share = {0, steps_.ranks()};
  tables.cells = cells();
  SeedShare(tables);
  OnePart alone;
  levels_ = LevelLoop(tables, alone, level_size_, {}, on_chunk, threads);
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
