#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace solver {

// The threads of work split over the machine: the processors this process
// may run on (its affinity, which mpirun or taskset may narrow), 1 in the
// page's web worker.
int LevelThreads();

// The threads for `count` items, a run of at least `least` each: from 1 to
// LevelThreads().
int ThreadsFor(std::int64_t count, std::int64_t least);

// Runs task() on a thread of the process's own pool: one left idle by the
// work before, or a new one. Returns false, and runs nothing, where the
// system will start no thread (no memory for its stack, say). The pool's
// threads live as long as the process: a level build asks for its threads
// a few times a level, and a new thread each time cost a twelve by sixes
// build 742 of them.
bool RunOnPool(std::function<void()> task);

// Runs work(0) to work(threads - 1), each once: work(0) on the calling
// thread, the others on threads of the pool, and waits for all. A thread the
// system will not start leaves its part to the calling thread, after its
// own. What a part throws (std::bad_alloc, say) is thrown again on the
// calling thread once every part is done, the first of them; no part is
// left running.
template <class Work>
void OnThreads(int threads, const Work& work) {
  // One part asks for nothing: an answer of one pattern comes this way.
  if (threads <= 1) {
    work(0);
    return;
  }
  std::vector<int> left;
  // Before any part starts, so that nothing after can throw with parts
  // running.
  left.reserve(static_cast<std::size_t>(threads));
  std::mutex state;
  std::condition_variable all_done;
  int running = 0;
  std::exception_ptr failed;
  auto part = [&](int i) {
    try {
      work(i);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(state);
      if (!failed) failed = std::current_exception();
    }
  };
  auto end_part = [&](int i) {
    part(i);
    const std::lock_guard<std::mutex> lock(state);
    if (--running == 0) all_done.notify_one();
  };
  for (int i = 1; i < threads; i++) {
    {
      const std::lock_guard<std::mutex> lock(state);
      running++;
    }
    // A pointer and a number, which the task holds in itself: a task the
    // worker freed would give its thread an arena of the allocator's own,
    // 64 MB of address space held as long as the process lives.
    const bool started = RunOnPool([end_part = &end_part, i] { (*end_part)(i); });
    if (!started) {
      const std::lock_guard<std::mutex> lock(state);
      running--;
      left.push_back(i);
    }
  }
  part(0);
  for (int i : left) part(i);
  std::unique_lock<std::mutex> lock(state);
  all_done.wait(lock, [&] { return running == 0; });
  if (failed) std::rethrow_exception(failed);
}

// Cuts the items 0 to count - 1 into `threads` runs in order, as even as
// can be, and runs run(t, low, high) for each, as OnThreads runs its parts.
template <class Run>
void OnRuns(std::int64_t count, int threads, const Run& run) {
  OnThreads(threads, [&](int t) { run(t, count * t / threads, count * (t + 1) / threads); });
}

// One piece of work at a time on a thread of the pool while the caller goes
// on: a stage of a pipeline. Wait waits for it, and throws again what it
// threw; a Background destroyed waits for its work first.
class Background {
 public:
  Background() = default;
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  Background(Background&&) = delete;
  Background& operator=(Background&&) = delete;

  // Starts work, after the work before it is waited for. Where no thread
  // will start, work is done here, before Run returns.
  void Run(std::function<void()> work);
  // Waits for the work started, if any.
  void Wait();

 private:
  void Finish();

  std::function<void()> work_;
  std::mutex state_;
  std::condition_variable finished_;
  bool running_ = false;
  std::exception_ptr failed_;
};

}  // namespace solver
