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
template <class RankType>
inline RankType RankOf(const int* P, int pieces) {
  unsigned unplaced = (1U << pieces) - 1;
  RankType N = 0;
  for (int i = 0; i < pieces; i++) {
    const int v = P[i];
    if (v < 1 || v > pieces) continue;
    const unsigned bit = 1U << (v - 1);
    if (!(unplaced & bit)) continue;
    N += static_cast<RankType>(kFactorial[pieces - 1 - i]) * static_cast<RankType>(std::popcount(unplaced & (bit - 1)));
    unplaced &= ~bit;
  }
  return N;
}

// The pattern of rank N among those of `pieces` values. The values not yet
// placed, less one, as 4-bit fields in ascending order: taking the q-th joins
// the fields above it to those below. With `pieces` a constant (Pat), the
// loop is unrolled and its divisions by kFactorial become multiplications;
// the classic ranks divide in 32 bits, the others in 64.
template <class Word>
inline void PatternOfRank(Word N, int* P, int pieces) {
  std::uint64_t unplaced = 0xdcba9876543210;
  Word left = N;
#pragma GCC unroll 14
  for (int i = 0; i < pieces; i++) {
    const auto weight = static_cast<Word>(kFactorial[pieces - 1 - i]);
    const Word q = left / weight;
    left -= q * weight;
    const auto shift = static_cast<unsigned>(4 * q);
    P[i] = static_cast<int>((unplaced >> shift) & 15) + 1;
    const std::uint64_t below = unplaced & ((std::uint64_t{1} << shift) - 1);
    unplaced = below | ((unplaced >> (shift + 4)) << shift);
  }
}

}  // namespace

int Num(const int* P) { return RankOf<int>(P, kPositions); }

void Pat(int N, int* P) {
  assert(N >= 0 && N < kFactorial[kPositions - 1] * kPositions);
  PatternOfRank(static_cast<unsigned>(N), P, kPositions);
}

void move(int* P, int n) {
  for (int i = 0; i < kWindow / 2; i++) {
    int t = P[n + i];
    P[n + i] = P[n + kWindow - 1 - i];
    P[n + kWindow - 1 - i] = t;
  }
}

std::int64_t Rank(Shape shape, const int* P) { return RankOf<std::int64_t>(P, shape.pieces); }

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

void Unrank(Shape shape, std::int64_t N, int* P) {
  assert(N >= 0 && N < kFactorial[shape.pieces - 1]);
  // 32-bit divisions wherever the weights allow (12! at most): they cost
  // less.
  if (shape.pieces <= 13)
    PatternOfRank(static_cast<unsigned>(N), P, shape.pieces);
  else
    PatternOfRank(static_cast<std::uint64_t>(N), P, shape.pieces);
}

void Reverse(Shape shape, int* P, int m) {
  for (int i = m, j = m + shape.window - 1; i < j; i++, j--) {
    const int t = P[i];
    P[i] = P[j];
    P[j] = t;
  }
}

}  // namespace solver
