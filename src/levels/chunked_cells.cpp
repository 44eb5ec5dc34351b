/*
 * One mutex serialises the fills behind Need, while the flags in ready_ let reads of filled chunks
 * go without it.
 */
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
  // Another thread may have filled c during the wait for the lock.
  if (IsFilled(c)) return;
  fill_(c);
  taken_.fetch_add(1, std::memory_order_relaxed);
  Filled(c);
}

void ChunkedCells::Forget() const {
  for (std::int64_t c = 0; c < chunks_; c++)
    ready_[static_cast<std::size_t>(c)].store(false, std::memory_order_relaxed);
  // taken_ is not reset and keeps its running total.
  held_.store(0, std::memory_order_relaxed);
}

}  // namespace solver
