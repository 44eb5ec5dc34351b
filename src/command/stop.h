#pragma once

#include <atomic>
#include <thread>

// A long job's stop: while a StopOnSignals lives, SIGINT, SIGTERM and
// SIGHUP set its flag instead of ending the process, so that the job ends
// where it can, its output whole, and the command says so and exits as the
// shell expects of a signal, 128 plus its number. Where standard output is
// a pipe or a socket, the flag is set too once its reader is gone, as if by
// SIGPIPE: a search whose answers no one reads stops within moments rather
// than at its next write.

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
  // The signal that came, 0 for none (SIGPIPE for a reader gone); and its
  // exit status.
  static int signal();
  static int Status() { return 128 + signal(); }

 private:
  // Watches standard output for its reader's end, until `wake_` is written.
  std::thread watch_;
  int wake_[2] = {-1, -1};
};

}  // namespace solver
