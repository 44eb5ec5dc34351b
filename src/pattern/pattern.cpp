#include "pattern/pattern.h"

#include <bit>
#include <cassert>
#include <cstdint>

namespace solver {

namespace {

// J as a constant the compiler sees, so that the divisions by its entries in
// an unrolled loop become multiplications.
constexpr int kFactorial[kPositions] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880, 3628800, 39916800};

}  // namespace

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
  // The values not yet placed, less one, as 4-bit fields in ascending order:
  // taking the q-th joins the fields above it to those below.
  std::uint64_t unplaced = 0xba9876543210;
  auto left = static_cast<unsigned>(N);
#pragma GCC unroll 12
  for (int i = 0; i < kPositions; i++) {
    const auto weight = static_cast<unsigned>(kFactorial[11 - i]);
    const unsigned q = left / weight;
    left -= q * weight;
    const unsigned shift = 4 * q;
    P[i] = static_cast<int>((unplaced >> shift) & 15) + 1;
    const std::uint64_t below = unplaced & ((std::uint64_t{1} << shift) - 1);
    unplaced = below | ((unplaced >> (shift + 4)) << shift);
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
