#include "levels/threads.h"

#include <algorithm>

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

int ThreadsFor(std::int64_t count, std::int64_t least) {
  return static_cast<int>(std::clamp<std::int64_t>(count / std::max<std::int64_t>(least, 1), 1, LevelThreads()));
}

}  // namespace solver
