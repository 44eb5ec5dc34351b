#include "levels/chunked_cells.h"

#include <utility>

namespace solver {

ChunkedCells::ChunkedCells(std::int64_t bytes, std::int64_t chunk_bytes, Fill fill)
    : chunks_((bytes + chunk_bytes - 1) / chunk_bytes),
      chunk_bytes_(chunk_bytes),
      fill_(std::move(fill)),
      ready_(std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(chunks_))) {}

void ChunkedCells::Take(std::int64_t c) const {
  const std::lock_guard<std::mutex> filling(filling_);
  if (IsFilled(c)) return;
  fill_(c);
  taken_.fetch_add(1, std::memory_order_relaxed);
  Filled(c);
}

}  // namespace solver
