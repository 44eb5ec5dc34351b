#include "command/stop.h"

#include <csignal>

namespace solver {

namespace {

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): the signal handler's
std::atomic<bool> stop{false};
volatile std::sig_atomic_t stopped_by = 0;
struct sigaction before_int {};
struct sigaction before_term {};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void AskStop(int number) {
  stopped_by = number;
  stop.store(true, std::memory_order_relaxed);
}

}  // namespace

StopOnSignals::StopOnSignals() {
  struct sigaction asked {};
  asked.sa_handler = AskStop;
  sigemptyset(&asked.sa_mask);
  sigaction(SIGINT, &asked, &before_int);
  sigaction(SIGTERM, &asked, &before_term);
  // A signal ignored when the program started (nohup, a background job of
  // a shell) stays ignored.
  if (before_int.sa_handler == SIG_IGN) sigaction(SIGINT, &before_int, nullptr);
  if (before_term.sa_handler == SIG_IGN) sigaction(SIGTERM, &before_term, nullptr);
}

StopOnSignals::~StopOnSignals() {
  sigaction(SIGINT, &before_int, nullptr);
  sigaction(SIGTERM, &before_term, nullptr);
}

const std::atomic<bool>& StopOnSignals::flag() { return stop; }

int StopOnSignals::signal() { return stopped_by; }

}  // namespace solver
