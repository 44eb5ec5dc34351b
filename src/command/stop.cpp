#include "command/stop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <system_error>

namespace solver {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the signal handler's
std::atomic<bool> stop{false};
std::atomic<int> stopped_by{0};
struct sigaction before[std::size(kSignals)] = {};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "set from a signal handler");

void AskStop(int number) {
  int none = 0;
  stopped_by.compare_exchange_strong(none, number, std::memory_order_relaxed);
  stop.store(true, std::memory_order_relaxed);
}

extern "C" void OnSignal(int number) { AskStop(number); }

// Whether standard output is a pipe or a socket, whose reader may leave.
bool OutputMayClose() {
  struct stat info {};
  return fstat(STDOUT_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

// Waits until standard output's reader is gone (a pipe's write end then
// polls as an error, a socket's as hung up), or until wake is readable.
void WatchOutput(int wake) {
  pollfd watched[2] = {{STDOUT_FILENO, 0, 0}, {wake, POLLIN, 0}};
  for (;;) {
    if (poll(watched, std::size(watched), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents != 0) return;
    if ((watched[0].revents & (POLLERR | POLLHUP)) != 0) {
      AskStop(SIGPIPE);
      return;
    }
    if ((watched[0].revents & POLLNVAL) != 0) return;
  }
}

}  // namespace

StopOnSignals::StopOnSignals() {
  struct sigaction asked {};
  asked.sa_handler = OnSignal;
  sigemptyset(&asked.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); i++) {
    sigaction(kSignals[i], &asked, &before[i]);
    // A signal ignored when the program started (nohup, a background job
    // of a shell) stays ignored.
    if (before[i].sa_handler == SIG_IGN) sigaction(kSignals[i], &before[i], nullptr);
  }
  if (!OutputMayClose() || pipe2(wake_, O_CLOEXEC) != 0) return;
  try {
    watch_ = std::thread(WatchOutput, wake_[0]);
  } catch (const std::system_error&) {
    // No thread: the reader's end is seen at the next write, as before.
  }
}

StopOnSignals::~StopOnSignals() {
  if (watch_.joinable()) {
    const char done = 0;
    while (write(wake_[1], &done, 1) < 0 && errno == EINTR) {
    }
    watch_.join();
  }
  for (const int fd : wake_)
    if (fd >= 0) close(fd);
  for (std::size_t i = 0; i < std::size(kSignals); i++) sigaction(kSignals[i], &before[i], nullptr);
}

const std::atomic<bool>& StopOnSignals::flag() { return stop; }

int StopOnSignals::signal() { return stopped_by.load(std::memory_order_relaxed); }

}  // namespace solver
