#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "levels/level.h"
#include "pattern/shape.h"
#include "threads/threads.h"

namespace solver {

// The level build's scheduler. A level's scan of a shape runs over
// LevelChunks(shape) chunks of kRanksPerDot ranks (the last one short), each
// a whole number of bitmap words, so threads that own different chunks
// never share a word.
static_assert(kRanksPerDot % 64 == 0, "chunks are whole bitmap words");

// Calls on_chunk; where it throws (to stop the build), sets stopped first, so
// that the other threads of a level that each go through every chunk end
// too.
inline void CallStopping(const OnChunk& on_chunk, std::atomic<bool>& stopped) {
  try {
    on_chunk();
  } catch (...) {
    stopped.store(true, std::memory_order_relaxed);
    throw;
  }
}

// Runs work(d) for every chunk d of `chunks` on `threads` threads, the
// calling one among them; chunks are handed out in ascending order as threads
// come free. The calling thread calls on_chunk for each chunk as soon as that
// chunk and all before it are done, so progress shows in order while the
// scan goes on. The result must not depend on which thread ran which chunk.
template <class Work>
void ForEachChunk(int threads, int chunks, const OnChunk& on_chunk, const Work& work) {
  std::atomic<int> next_chunk{0};
  const std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[static_cast<std::size_t>(chunks)]());
  int dots = 0;
  auto write_dots = [&] {
    while (dots < chunks && done[static_cast<std::size_t>(dots)].load(std::memory_order_acquire)) {
      if (on_chunk) on_chunk();
      dots++;
    }
  };
  auto run = [&](bool writes_dots) {
    for (int d = next_chunk.fetch_add(1, std::memory_order_relaxed); d < chunks;
         d = next_chunk.fetch_add(1, std::memory_order_relaxed)) {
      work(d);
      done[static_cast<std::size_t>(d)].store(true, std::memory_order_release);
      if (!writes_dots) continue;
      try {
        write_dots();
      } catch (...) {  // a stop: the others take no more chunks
        next_chunk.store(chunks, std::memory_order_relaxed);
        throw;
      }
    }
  };
  OnThreads(threads, [&](int i) { run(i == 0); });
  write_dots();
}

}  // namespace solver
