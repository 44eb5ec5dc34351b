#include "search/database.h"

namespace solver {

Database::Database(Shape shape, const std::vector<int>& pieces, const OnChunk& on_chunk, int threads)
    : steps_(shape, pieces), cells_(static_cast<std::size_t>((steps_.ranks() + 31) / 32)) {
  levels_ = LevelsOnCells(steps_, static_cast<std::uint8_t*>(static_cast<void*>(cells_.data())), level_size_, {},
                          on_chunk, threads);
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
