/*
 * Tests for room with a mapping dropped at once, then writes through a frame of kStackBytes so the
 * kernel maps the stack that deep.
 */
#include "threads/stack.h"

#include <sys/mman.h>

#include <cstdlib>

namespace solver {
namespace {

[[gnu::noinline]] void TouchStack() {
  volatile char stack[kStackBytes];
  stack[0] = 0;
  // One write per 4096 bytes: 256 in 1 MiB, counting stack[0].
  for (std::size_t i = 4096; i < kStackBytes; i += 4096) stack[i] = 0;
  // Read back, so that the writes are kept.
  if (stack[0] != 0) std::abort();
}

}  // namespace

bool RoomFor(std::size_t bytes) {
  // The pages are never written, so this takes address space, not memory.
  void* room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) return false;
  munmap(room, bytes);
  return true;
}

bool GrowStack(std::size_t headroom) {
  if (!RoomFor(kStackBytes + headroom)) return false;
  TouchStack();
  return true;
}

}  // namespace solver
