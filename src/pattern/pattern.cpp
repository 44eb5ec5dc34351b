#include "pattern/pattern.h"

#include <cassert>

const int J[kPositions] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880, 3628800, 39916800};

int Num(const int* P) {
  int temp[kPositions];
  for (int i = 0; i < kPositions; i++) temp[i] = i + 1;
  int left = kPositions;
  int N = 0;
  for (int i = 0; i < kPositions; i++) {
    for (int j = 0; j < left; j++) {
      if (temp[j] != P[i]) continue;
      N += J[11 - i] * j;
      for (int k = j; k + 1 < left; k++) temp[k] = temp[k + 1];
      left--;
      break;
    }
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
