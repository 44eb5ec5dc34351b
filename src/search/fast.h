#pragma once

#include <atomic>
#include <cstdint>

#include "pattern/pattern.h"
#include "pattern/strings.h"
#include "search/ida.h"

// A short answer at once, for a shape whose shortest answers take a long
// search: a beam search over the same pattern databases, then the exact
// search for what time is left.
//
// The beam goes down a move at a time from the pattern, keeping of each
// level's children the `width` that look nearest to solved, none met
// before; its first child that is solved gives the answer. How near a
// child looks is a weighed sum of the databases' bounds (their most, and
// all of them added) and of its breaks (neighbours that are not in order);
// two beams weigh them differently, and the shorter answer is kept. An
// answer is no shorter than the shortest, and is shortest where the beam
// holds every pattern of a level (small shapes). Then the exact search
// (Searcher::Solve) runs until `seconds` have passed since the start: each
// of its iterations that ends without an answer proves a bound one higher,
// and one that ends with an answer gives a shortest string. The bound told
// is the best proven: the databases' own for the pattern, or the exact
// search's.

namespace solver {

struct FastLimits {
  int width = 1 << 12;   // the patterns the beam keeps at each level
  double seconds = 0.5;  // when the exact search is stopped, from the start
};

struct FastSearched {
  bool stopped = false;  // *stop was set before an answer was found
  int length = 0;        // the answer's moves
  MoveString moves = {};
  int bound = 0;  // no string shorter than this solves the pattern
};

// A short answer for P, a pattern the moves reach; stops early, `stopped`,
// once *stop is set.
FastSearched SolveFast(const Searcher& searcher, const Pattern& P, const FastLimits& limits = {},
                       const std::atomic<bool>* stop = nullptr);

}  // namespace solver
