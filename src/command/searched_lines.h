#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "command/progress.h"
#include "command/table.h"
#include "study/study.h"

// Lines of input answered by search, several at once, each written in input
// order as soon as it and every line before it are answered: a reader of
// the output sees each answer as its search ends, never one out of place.
// A window of lines is in flight, read but not yet written; standard input
// is read no further than it holds, however long the input goes on.

namespace solver {

// One line of the input, and its answer once found.
struct SearchedLine {
  long long number = 0;  // its line number
  Pattern P{};
  std::string bad;  // why the line is no pattern; empty for a pattern
  Answer answer;
  bool stopped = false;  // its search was stopped: neither it nor a line after it is written
};

// How the lines are answered and written.
struct SearchedLines {
  Shape shape = kClassic;
  // The most searches at once, and the cores that the searches going on
  // share: each iteration of a search is split among threads by its share
  // of them as the iteration starts, a few a search where there are as
  // many, every core for the last one left.
  int searches = 1;
  int cores = 1;
  // Answers line.P into line.answer on a thread of its own, each iteration
  // on the cores *share holds then, stopped once *stop is set (`stopped`
  // then); on_step shows how far it is, where it is the line next to be
  // written.
  std::function<void(SearchedLine& line, const std::atomic<int>* share, const std::atomic<bool>* stop,
                     const OnSearchProgress& on_step)>
      answer;
  // Writes the line, bad or answered, on the calling thread; returns
  // whether it was refused (a complaint in place of its answer).
  std::function<bool(const SearchedLine& line)> write;
  const std::atomic<bool>* signalled = nullptr;  // set by a signal (StopOnSignals): everything in flight stops
  ProgressLine* progress = nullptr;              // the progress line, at a terminal
};

// What became of the lines.
struct SearchedEnd {
  bool refused = false;  // a line was refused
  bool stopped = false;  // a search was stopped by a signal: the lines from it on are not written
};

// Reads console.in's lines to their end (or until console.out fails or a
// signal comes), answers every pattern among them, and writes every line
// in order through `how`.
SearchedEnd AnswerSearchedLines(const SearchedLines& how, Console& console);

}  // namespace solver
