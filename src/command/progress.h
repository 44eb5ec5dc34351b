#pragma once

#include <chrono>
#include <ostream>

#include "study/study.h"

namespace solver {

// A build's progress on standard error at a terminal, one line rewritten in
// place: "solver: level 12, 45%, 8 s". Nothing is shown for the first
// second, so that a build that takes less shows nothing, nor more than ten
// times a second; the line is wiped once the build is done.
class ProgressLine {
 public:
  // shown: standard error is a terminal; else nothing is ever written.
  ProgressLine(std::ostream& err, bool shown);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ProgressLine(ProgressLine&&) = delete;
  ProgressLine& operator=(ProgressLine&&) = delete;

  // What the study is to call; empty when nothing is shown.
  OnBuildStep Callback();
  // Wipes the line, if one was written.
  void Done();

 private:
  void Show(const BuildStep& step);

  using Clock = std::chrono::steady_clock;
  std::ostream& err_;
  bool shown_;
  bool written_ = false;
  Clock::time_point start_;
  Clock::time_point last_;
};

}  // namespace solver
