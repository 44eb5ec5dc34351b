#pragma once

#include <chrono>
#include <ostream>

#include "study/study.h"

namespace solver {

// A build's progress on standard error at a terminal, one line rewritten in
// place: "solver: level 12, 45%, 8 s", or a search's: "solver: searching
// 19 moves deep, 12.5M nodes, 1.6M a second, 8 s", or the build of the deep
// databases a search asked for: "solver: building the deep databases, 1 of
// 2, level 9, 45%, 80 s". Nothing is shown for the first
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
  // What a search is to call: its bound, its nodes and their rate.
  OnSearchProgress SearchCallback();
  // Wipes the line, if one was written; the time shown starts again.
  void Done();

 private:
  using Clock = std::chrono::steady_clock;
  void Show(const BuildStep& step);
  void Show(const SearchProgress& step);
  // Whether a line is due now: a second after the start, ten a second.
  bool Due(Clock::time_point now);

  std::ostream& err_;
  bool shown_;
  bool written_ = false;
  Clock::time_point start_;
  Clock::time_point last_;
};

}  // namespace solver
