#include "serve/reserve.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace solver {

namespace {

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the new handler's
std::unique_ptr<std::atomic<void*>[]> pieces;
std::size_t piece_count = 0;
std::new_handler before = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Lets one piece go; false when none was held.
bool LetOneGo() {
  for (std::size_t i = 0; i < piece_count; i++)
    if (void* piece = pieces[i].exchange(nullptr)) {
      std::free(piece);  // NOLINT(cppcoreguidelines-no-malloc): the heap's own room, beneath operator new
      return true;
    }
  return false;
}

// Returning makes operator new try again.
void OnNoMemory() {
  if (!LetOneGo()) throw std::bad_alloc();
}

}  // namespace

MemoryReserve::MemoryReserve(std::size_t bytes) {
  // One arena: a piece freed by one thread is room for another's malloc.
  mallopt(M_ARENA_MAX, 1);
  piece_count = bytes / kPieceBytes;
  pieces = std::make_unique<std::atomic<void*>[]>(piece_count);
  Refill();
  before = std::set_new_handler(OnNoMemory);
}

MemoryReserve::~MemoryReserve() {
  std::set_new_handler(before);
  while (LetOneGo()) {
  }
}

void MemoryReserve::Refill() {
  for (std::size_t i = 0; i < piece_count; i++) {
    if (pieces[i].load(std::memory_order_relaxed) != nullptr) continue;
    void* piece = std::malloc(kPieceBytes);  // NOLINT(cppcoreguidelines-no-malloc): see LetOneGo
    if (!piece) return;
    void* none = nullptr;
    if (!pieces[i].compare_exchange_strong(none, piece)) std::free(piece);  // NOLINT(cppcoreguidelines-no-malloc)
  }
}

}  // namespace solver
