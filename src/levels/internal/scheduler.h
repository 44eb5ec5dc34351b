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
#include "pattern/pattern.h"

namespace solver {

// The level build's scheduler. A level's scan of the classic shape runs
// over kChunks chunks of kRanksPerDot ranks (the last one short), each a
// whole number of bitmap words, so threads that own different chunks never
// share a word; another shape's scan over LevelChunks(shape) of them.
constexpr int kChunks = (kRanks + kRanksPerDot - 1) / kRanksPerDot;
static_assert(kRanksPerDot % 64 == 0 && kRanks % 64 == 0, "chunks are whole bitmap words");

inline int ChunkBegin(int d) { return d * kRanksPerDot; }
inline int ChunkEnd(int d) { return std::min(kRanks, (d + 1) * kRanksPerDot); }

// Runs work(0) to work(threads - 1), each once: work(0) on the calling
// thread, the others on threads of their own, and waits for all. A thread the
// system will not start (no memory for its stack, say) leaves its part to the
// calling thread, after its own. What a part throws (std::bad_alloc, say)
// is thrown again on the calling thread once every part is done, the first
// of them; no thread is left running.
template <class Work>
void OnThreads(int threads, const Work& work) {
  std::vector<std::thread> helpers;
  std::vector<int> left;
  // Before any thread starts, so that nothing after can throw with threads
  // running.
  helpers.reserve(static_cast<std::size_t>(threads));
  left.reserve(static_cast<std::size_t>(threads));
  std::mutex failing;
  std::exception_ptr failed;
  auto part = [&](int i) {
    try {
      work(i);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failing);
      if (!failed) failed = std::current_exception();
    }
  };
  for (int i = 1; i < threads; i++) {
    try {
      helpers.emplace_back(part, i);
    } catch (const std::exception&) {  // std::system_error, or std::bad_alloc for its state
      left.push_back(i);
    }
  }
  part(0);
  for (int i : left) part(i);
  for (std::thread& helper : helpers) helper.join();
  if (failed) std::rethrow_exception(failed);
}

// Calls on_chunk; where it throws (BuildStopped), sets stopped first, so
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
      } catch (...) {  // BuildStopped: the others take no more chunks
        next_chunk.store(chunks, std::memory_order_relaxed);
        throw;
      }
    }
  };
  OnThreads(threads, [&](int i) { run(i == 0); });
  write_dots();
}

// The classic shape's kChunks chunks.
template <class Work>
void ForEachChunk(int threads, const OnChunk& on_chunk, const Work& work) {
  ForEachChunk(threads, kChunks, on_chunk, work);
}

}  // namespace solver
