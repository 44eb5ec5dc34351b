#include "threads/threads.h"

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <unistd.h>

#ifdef __linux__
#include <sched.h>
#endif

namespace solver {

int LevelThreads() {
#ifdef __EMSCRIPTEN__
  return 1;  // the page's web worker is one thread
#else
  // Read once: the answer does not change while the process runs, and a
  // build asks for it level by level.
  static const int threads = [] {
#ifdef __linux__
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  }();
  return threads;
#endif
}

namespace {

// A thread of the pool: it waits for a task, runs it, and offers itself
// again.
struct Worker {
  std::mutex state;
  std::condition_variable woken;
  std::function<void()> task;
};

struct Pool {
  std::mutex state;
  // Room for every worker, made by the thread that starts one: a worker that
  // allocated would get an arena of the allocator's own, which holds 64 MB
  // of address space as long as the process lives.
  std::vector<Worker*> idle;
  std::size_t workers = 0;
  pid_t pid = getpid();
};

// Never destroyed: its threads may still be waiting as the process exits.
Pool& ThePool() {
  static Pool* const pool = new Pool;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables): the pool's own
  return *pool;
}

void Serve(Worker* worker) {
  Pool& pool = ThePool();
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(worker->state);
      worker->woken.wait(lock, [&] { return static_cast<bool>(worker->task); });
      task = std::move(worker->task);
      worker->task = nullptr;
    }
    task();
    task = nullptr;  // what the task held goes before the worker is offered
    const std::lock_guard<std::mutex> lock(pool.state);
    pool.idle.push_back(worker);  // within its room
  }
}

// Starts the worker's thread, on a stack of its own size: the pool's threads
// stay, and with the default's 8 MB each they would hold most of the
// address space a limit leaves to the tables (with 1 MB each, a count of
// eleven by twos under 100 MB failed one time in five). The deepest need is
// a search's: 127 moves deep at most, about 2.6 KB a move, 330 KB (256 KB
// did not hold it); the thread's own variables take 64 KB more.
//
// The thread blocks every signal, which it inherits from its starter's mask
// as it is made: a signal that a process's own thread takes by sigwait
// (the server's SIGTERM) would otherwise be delivered to a worker, where its
// default action ends the process.
bool Start(Worker* worker) {
  constexpr std::size_t kStackBytes = std::size_t{1} << 19;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  sigset_t every;
  sigset_t before;
  sigfillset(&every);
  pthread_sigmask(SIG_SETMASK, &every, &before);
  pthread_t thread{};
  const bool started = pthread_attr_setstacksize(&attributes, kStackBytes) == 0 &&
                       pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                       pthread_create(
                           &thread, &attributes,
                           [](void* serving) -> void* {
                             Serve(static_cast<Worker*>(serving));
                             return nullptr;
                           },
                           worker) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pthread_attr_destroy(&attributes);
  return started;
}

}  // namespace

bool RunOnPool(std::function<void()> task) {
  Pool& pool = ThePool();
  Worker* worker = nullptr;
  {
    const std::lock_guard<std::mutex> lock(pool.state);
    // A child of fork() has none of its parent's threads.
    if (pool.pid != getpid()) {
      pool.idle.clear();
      pool.workers = 0;
      pool.pid = getpid();
    }
    if (!pool.idle.empty()) {
      worker = pool.idle.back();
      pool.idle.pop_back();
    }
  }
  if (!worker) {
    std::unique_ptr<Worker> made(new (std::nothrow) Worker);
    if (!made) return false;
    {
      const std::lock_guard<std::mutex> lock(pool.state);
      try {
        pool.idle.reserve(pool.workers + 1);
      } catch (const std::bad_alloc&) {
        return false;
      }
      if (!Start(made.get())) return false;
      pool.workers++;
    }
    worker = made.release();  // the thread's for as long as the process lives
  }
  const std::lock_guard<std::mutex> lock(worker->state);
  worker->task = std::move(task);
  worker->woken.notify_one();
  return true;
}

Background::~Background() {
  std::unique_lock<std::mutex> lock(state_);
  // A failure no one waited for is dropped with the work.
  finished_.wait(lock, [&] { return !running_; });
}

void Background::Finish() {
  std::exception_ptr failed;
  try {
    work_();
  } catch (...) {
    failed = std::current_exception();
  }
  const std::lock_guard<std::mutex> lock(state_);
  failed_ = failed;
  running_ = false;
  finished_.notify_all();
}

void Background::Run(std::function<void()> work) {
  Wait();
  work_ = std::move(work);
  {
    const std::lock_guard<std::mutex> lock(state_);
    running_ = true;
  }
  // The task is a pointer, which the task holds in itself (see OnThreads).
  if (!RunOnPool([this] { Finish(); })) Finish();
}

void Background::Wait() {
  std::unique_lock<std::mutex> lock(state_);
  finished_.wait(lock, [&] { return !running_; });
  if (failed_) {
    std::exception_ptr failed = failed_;
    failed_ = nullptr;
    std::rethrow_exception(failed);
  }
}

int ThreadsFor(std::int64_t count, std::int64_t least) {
  return static_cast<int>(std::clamp<std::int64_t>(count / std::max<std::int64_t>(least, 1), 1, LevelThreads()));
}

}  // namespace solver
