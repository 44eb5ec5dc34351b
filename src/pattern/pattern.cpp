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
// the fields above it to those below. Places positions from to to - 1, left
// the rank's rest below the weight of position from. With `pieces` a
// constant (Pat), the loop is unrolled and its divisions by kFactorial
// become multiplications.
constexpr std::uint64_t kNoneUnplaced = 0xdcba9876543210;

template <class Word>
inline void PlaceValues(Word& left, std::uint64_t& unplaced, int* P, int pieces, int from, int to) {
#pragma GCC unroll 14
  for (int i = from; i < to; i++) {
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
  auto left = static_cast<unsigned>(N);
  std::uint64_t unplaced = kNoneUnplaced;
  PlaceValues(left, unplaced, P, kPositions, 0, kPositions);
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
  // 32-bit divisions wherever the rest allows, as they cost less: once it
  // is below 12!, which for 14 pieces takes two positions in 64 bits.
  std::uint64_t unplaced = kNoneUnplaced;
  int from = 0;
  auto wide = static_cast<std::uint64_t>(N);
  if (shape.pieces > 13) {
    from = shape.pieces - 12;
    PlaceValues(wide, unplaced, P, shape.pieces, 0, from);
  }
  auto left = static_cast<unsigned>(wide);
  PlaceValues(left, unplaced, P, shape.pieces, from, shape.pieces);
}

void Reverse(Shape shape, int* P, int m) {
  for (int i = m, j = m + shape.window - 1; i < j; i++, j--) {
    const int t = P[i];
    P[i] = P[j];
    P[j] = t;
  }
}

}  // namespace solver
