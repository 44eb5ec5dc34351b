#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace solver {

// The threads of work split over the machine: the processors this process
// may run on (its affinity, which mpirun or taskset may narrow), 1 in the
// page's web worker.
int LevelThreads();

// The threads for `count` items, a run of at least `least` each: from 1 to
// LevelThreads().
int ThreadsFor(std::int64_t count, std::int64_t least);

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

// Cuts the items 0 to count - 1 into `threads` runs in order, as even as
// can be, and runs run(t, low, high) for each, as OnThreads runs its parts.
template <class Run>
void OnRuns(std::int64_t count, int threads, const Run& run) {
  OnThreads(threads, [&](int t) { run(t, count * t / threads, count * (t + 1) / threads); });
}

}  // namespace solver
