#pragma once

#include <cstddef>

// The calling thread's stack, grown ahead of need. Under a limit on the
// address space a stack that cannot grow is a SIGSEGV, not an error: the
// first deeper call (an exception's unwinding, which resolves symbols and
// walks frames) or the first page the loader maps then kills the process.
// A stack once grown stays mapped, so growing it while there is room makes
// every later failure to get memory an error that can be told.

namespace solver {

// How far a thread's stack is grown: deeper than any call of the program goes.
inline constexpr std::size_t kStackBytes = std::size_t{1} << 20;

// Whether `bytes` more of the address space can be had now.
bool RoomFor(std::size_t bytes);

// Grows the calling thread's stack to kStackBytes where the address space
// has room for that and `headroom` bytes beside it; false where it has not
// (then the stack is left as it is).
bool GrowStack(std::size_t headroom = 0);

}  // namespace solver
