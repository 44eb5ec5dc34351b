#pragma once

#include <atomic>

// A long job's stop: while a StopOnSignals lives, SIGINT and SIGTERM set
// its flag instead of ending the process, so that the job ends where it
// can, its output whole, and the command says so and exits as the shell
// expects of a signal, 128 plus its number.

namespace solver {

class StopOnSignals {
 public:
  StopOnSignals();
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;
  StopOnSignals(StopOnSignals&&) = delete;
  StopOnSignals& operator=(StopOnSignals&&) = delete;

  // Set once a signal came.
  static const std::atomic<bool>& flag();
  // The signal that came, 0 for none; and its exit status.
  static int signal();
  static int Status() { return 128 + signal(); }
};

}  // namespace solver
