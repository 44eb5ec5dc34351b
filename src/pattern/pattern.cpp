#include "pattern/pattern.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace solver {

namespace {

// The rank of the first `pieces` values of P among the patterns of that many.
// The values not yet placed as bits, value v at bit v - 1: the index of a
// value among them is the number of unplaced values below it. A value that
// is not among them (outside 1 to N, or placed before) adds nothing.
inline int RankOf(const int* P, int pieces) {
  unsigned unplaced = (1U << pieces) - 1;
  int N = 0;
  for (int i = 0; i < pieces; i++) {
    const int v = P[i];
    if (v < 1 || v > pieces) continue;
    const unsigned bit = 1U << (v - 1);
    if (!(unplaced & bit)) continue;
    N += kFactorial[pieces - 1 - i] * std::popcount(unplaced & (bit - 1));
    unplaced &= ~bit;
  }
  return N;
}

// The pattern of rank N among those of `pieces` values. The values not yet
// placed, less one, as 4-bit fields in ascending order: taking the q-th joins
// the fields above it to those below. With `pieces` a constant (Pat), the
// loop is unrolled and its divisions by kFactorial become multiplications.
inline void PatternOfRank(int N, int* P, int pieces) {
  std::uint64_t unplaced = 0xcba9876543210;
  auto left = static_cast<unsigned>(N);
#pragma GCC unroll 13
  for (int i = 0; i < pieces; i++) {
    const auto weight = static_cast<unsigned>(kFactorial[pieces - 1 - i]);
    const unsigned q = left / weight;
    left -= q * weight;
    const unsigned shift = 4 * q;
    P[i] = static_cast<int>((unplaced >> shift) & 15) + 1;
    const std::uint64_t below = unplaced & ((std::uint64_t{1} << shift) - 1);
    unplaced = below | ((unplaced >> (shift + 4)) << shift);
  }
}

}  // namespace

int Num(const int* P) { return RankOf(P, kPositions); }

void Pat(int N, int* P) {
  assert(N >= 0 && N < kFactorial[kPositions - 1] * kPositions);
  PatternOfRank(N, P, kPositions);
}

void move(int* P, int n) {
  for (int i = 0; i < kWindow / 2; i++) {
    int t = P[n + i];
    P[n + i] = P[n + kWindow - 1 - i];
    P[n + kWindow - 1 - i] = t;
  }
}

int Rank(Shape shape, const int* P) { return RankOf(P, shape.pieces); }

int NextInRankOrder(Shape shape, int* P) {
  const int pieces = shape.pieces;
  int i = pieces - 2;
  while (i >= 1 && P[i] > P[i + 1]) i--;
  if (i < 1) return -1;
  int j = pieces - 1;
  while (P[j] < P[i]) j--;
  std::swap(P[i], P[j]);
  std::reverse(P + i + 1, P + pieces);
  return i;
}

void Unrank(Shape shape, int N, int* P) {
  assert(N >= 0 && N < kFactorial[shape.pieces - 1]);
  PatternOfRank(N, P, shape.pieces);
}

void Reverse(Shape shape, int* P, int m) {
  for (int i = m, j = m + shape.window - 1; i < j; i++, j--) {
    const int t = P[i];
    P[i] = P[j];
    P[j] = t;
  }
}

}  // namespace solver
