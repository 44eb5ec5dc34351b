#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

// Cells that are filled a chunk at a time, as the answers first need them:
// an answer or two reads a few chunks of a table and never the rest. Each
// chunk is filled once, by whatever thread first needs it, while the others
// that need it wait; a filled chunk is only read from then on, by any
// thread, without a lock.

namespace solver {

class ChunkedCells {
 public:
  // Fills chunk c: the bytes c * chunk_bytes on. It may fill other chunks
  // as well, marking each with Filled, and it may throw; a chunk it leaves
  // unmarked is filled again by the next that needs it.
  using Fill = std::function<void(std::int64_t c)>;

  ChunkedCells(std::int64_t bytes, std::int64_t chunk_bytes, Fill fill);

  std::int64_t chunks() const { return chunks_; }
  std::int64_t chunk_bytes() const { return chunk_bytes_; }

  // Makes sure the chunk that holds byte `byte` of the cells is filled.
  void Need(std::int64_t byte) const {
    const std::int64_t c = byte / chunk_bytes_;
    if (!ready_[static_cast<std::size_t>(c)].load(std::memory_order_acquire)) Take(c);
  }
  bool IsFilled(std::int64_t c) const { return ready_[static_cast<std::size_t>(c)].load(std::memory_order_acquire); }
  // For Fill: chunk c holds its bytes.
  void Filled(std::int64_t c) const {
    if (!ready_[static_cast<std::size_t>(c)].exchange(true, std::memory_order_release))
      held_.fetch_add(1, std::memory_order_relaxed);
  }
  // Calls fill_rest with no chunk being filled meanwhile, for one that
  // fills chunks itself (marking each with Filled) outside a Fill.
  template <class FillRest>
  void WhileNoneFills(const FillRest& fill_rest) const {
    const std::lock_guard<std::mutex> filling(filling_);
    fill_rest();
  }
  // How many chunks were filled by Fill's own call for them: what the
  // answers have read so far.
  std::int64_t taken() const { return taken_.load(std::memory_order_relaxed); }
  // How many chunks are held now: filled, and not let go since.
  std::int64_t held() const { return held_.load(std::memory_order_relaxed); }
  // Marks every chunk unfilled, to be filled again when next needed: for
  // one that lets go of the memory of the chunks, while no thread reads
  // them and none is filled.
  void Forget() const;

 private:
  void Take(std::int64_t c) const;

  std::int64_t chunks_;
  std::int64_t chunk_bytes_;
  Fill fill_;
  std::unique_ptr<std::atomic<bool>[]> ready_;
  mutable std::atomic<std::int64_t> taken_{0};
  mutable std::atomic<std::int64_t> held_{0};
  mutable std::mutex filling_;
};

}  // namespace solver
