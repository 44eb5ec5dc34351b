#pragma once

#include <cstddef>

// Room held back for an answer that runs out of memory. The JSON library
// allocates as it destroys a value (it flattens arrays and objects onto a
// vector of its own), so that under a limit of memory even a destructor
// may fail to allocate, and a failure there ends the process. While a
// MemoryReserve lives, an allocation that fails lets a piece of the reserve
// go and is tried again in its room, until none is left; then it throws
// std::bad_alloc as before. Refill takes the pieces back, before each
// request, as far as memory allows.

namespace solver {

class MemoryReserve {
 public:
  // The reserve, in pieces of kPieceBytes; one heap for every thread, so
  // that a piece let go is room for whichever thread asks next.
  explicit MemoryReserve(std::size_t bytes);
  ~MemoryReserve();
  MemoryReserve(const MemoryReserve&) = delete;
  MemoryReserve& operator=(const MemoryReserve&) = delete;
  MemoryReserve(MemoryReserve&&) = delete;
  MemoryReserve& operator=(MemoryReserve&&) = delete;

  // Takes back the pieces let go, as far as they can be had; never throws.
  static void Refill();

  // Small enough to come from the heap, not from a mapping of its own.
  static constexpr std::size_t kPieceBytes = 65536;
};

}  // namespace solver
