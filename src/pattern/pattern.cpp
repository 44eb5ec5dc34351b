#include "pattern/pattern.h"

#include <bit>
#include <cassert>

namespace solver {

const int J[kPositions] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880, 3628800, 39916800};

int Num(const int* P) {
  // The values not yet placed as bits, value v at bit v - 1: the index of a
  // value among them is the number of unplaced values below it. A value that
  // is not among them (outside 1 to 12, or placed before) adds nothing.
  unsigned unplaced = (1U << kPositions) - 1;
  int N = 0;
  for (int i = 0; i < kPositions; i++) {
    const int v = P[i];
    if (v < 1 || v > kPositions) continue;
    const unsigned bit = 1U << (v - 1);
    if (!(unplaced & bit)) continue;
    N += J[11 - i] * std::popcount(unplaced & (bit - 1));
    unplaced &= ~bit;
  }
  return N;
}

void Pat(int N, int* P) {
  assert(N >= 0 && N < J[11] * 12);
  int temp[kPositions];
  for (int i = 0; i < kPositions; i++) temp[i] = i + 1;
  int left = kPositions;
  for (int i = 0; i < kPositions; i++) {
    int q = N / J[11 - i];
    P[i] = temp[q];
    for (int k = q; k + 1 < left; k++) temp[k] = temp[k + 1];
    left--;
    N %= J[11 - i];
  }
}

void move(int* P, int n) {
  for (int i = 0; i < 3; i++) {
    int t = P[n + i];
    P[n + i] = P[n + 5 - i];
    P[n + 5 - i] = t;
  }
}

}  // namespace solver
