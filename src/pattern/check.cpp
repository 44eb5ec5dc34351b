/*
 * One pass records where each value was seen, so a repeat can name both positions.
 */
#include "pattern/check.h"

#include <algorithm>

namespace solver {

PatternFault FindFault(Shape shape, const int* P) {
  const int pieces = shape.pieces;
  int seen_at[kMostPieces];  // where each value was seen, by value - 1
  std::fill(seen_at, seen_at + kMostPieces, -1);
  for (int i = 0; i < pieces; i++) {
    if (P[i] < 1 || P[i] > pieces) return {Fault::Outside, i, -1, P[i], shape};
    // The range test must come first, as P[i] - 1 indexes seen_at.
    if (seen_at[P[i] - 1] >= 0) return {Fault::Twice, i, seen_at[P[i] - 1], P[i], shape};
    seen_at[P[i] - 1] = i;
  }
  // By here P is a permutation of 1 to N.
  if (P[0] != 1) return {Fault::NotFirst, 0, -1, P[0], shape};
  return {Fault::None, -1, -1, 0, shape};
}

}  // namespace solver
