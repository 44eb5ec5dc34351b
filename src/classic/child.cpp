#include "classic/child.h"

#include "pattern/steps.h"

namespace solver {

namespace {

constexpr int kAllDeltas = [] {
  int all = 0;
  for (int m = 1; m <= kMoves; m++) all += kWindowValues[m];
  return all;
}();

ChildSteps MakeSteps() {
  // All six delta tables in one static array: nothing to allocate, so
  // nothing that can fail once the program runs.
  static int deltas[kAllDeltas];
  ChildSteps steps{};
  int* next = deltas;
  for (int m = 1; m <= kMoves; m++) {
    WriteDeltas(kClassic, m, next);
    steps.delta[m] = next;
    next += kWindowValues[m];
  }
  return steps;
}

}  // namespace

const ChildSteps& Steps() {
  static const ChildSteps steps = MakeSteps();
  return steps;
}

}  // namespace solver
