#include "pattern/check.h"

#include <algorithm>

#include "pattern/pattern.h"

namespace solver {

PatternFault FindFault(const int* P) {
  int seen_at[kPositions];  // where each value was seen, by value - 1
  std::fill(seen_at, seen_at + kPositions, -1);
  for (int i = 0; i < kPositions; i++) {
    if (P[i] < 1 || P[i] > kPositions) return {Fault::Outside, i, -1, P[i]};
    if (seen_at[P[i] - 1] >= 0) return {Fault::Twice, i, seen_at[P[i] - 1], P[i]};
    seen_at[P[i] - 1] = i;
  }
  if (P[0] != 1) return {Fault::NotFirst, 0, -1, P[0]};
  return {Fault::None, -1, -1, 0};
}

}  // namespace solver
