#include "pattern/pattern.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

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
constexpr std::uint64_t kNoneUnplaced = 0xfedcba9876543210;

template <class Word>
inline void PlaceValues(Word& left, std::uint64_t& unplaced, int* P, int pieces, int from, int to) {
#pragma GCC unroll 15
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

// The unplaced fields take 15 values at most (a sixteenth's shift would
// pass the word). Past that the lexicographic
// index is too large to build, but a rank is still a pattern: the values
// not yet placed as bits, the q-th of them found by clearing the lower ones.
constexpr int kFieldPieces = 15;

void UnrankWide(int pieces, std::uint64_t left, int* P) {
  unsigned unplaced = (1U << pieces) - 1;
  for (int i = 0; i < pieces; i++) {
    const auto weight = static_cast<std::uint64_t>(kFactorial[pieces - 1 - i]);
    std::uint64_t q = left / weight;
    left -= q * weight;
    unsigned open = unplaced;
    for (; q > 0; q--) open &= open - 1;
    P[i] = std::countr_zero(open) + 1;
    unplaced &= ~(1U << (P[i] - 1));
  }
}

// The lexicographic index of a number of pieces whose ranks 32 bits hold
// (13 at most), with that number a constant: the loops unroll, and the
// divisions by the factorials become multiplications. One instance for each
// number, so that every shape of them takes the same path.
constexpr int kFixedPieces = 13;

template <int kPieces>
std::int64_t RankFixed(const int* P) {
  return RankOf<std::int64_t>(P, kPieces);
}

template <int kPieces>
void UnrankFixed(std::int64_t N, int* P) {
  auto left = static_cast<unsigned>(N);
  std::uint64_t unplaced = kNoneUnplaced;
  PlaceValues(left, unplaced, P, kPieces, 0, kPieces);
}

struct FixedIndex {
  std::int64_t (*rank)(const int* P);
  void (*unrank)(std::int64_t N, int* P);
};

template <int... kPieces>
constexpr std::array<FixedIndex, kFixedPieces + 1> MakeFixedIndex(std::integer_sequence<int, kPieces...> /*pieces*/) {
  return {FixedIndex{RankFixed<kPieces>, UnrankFixed<kPieces>}...};
}
// kFixed[n] for n = 0 to 13; those below kFewestPieces are never asked for.
constexpr std::array<FixedIndex, kFixedPieces + 1> kFixed =
    MakeFixedIndex(std::make_integer_sequence<int, kFixedPieces + 1>{});

}  // namespace

int Num(const int* P) { return RankOf<int>(P, kPositions); }

void Pat(int N, int* P) {
  assert(N >= 0 && N < kFactorial[kPositions - 1] * kPositions);
  UnrankFixed<kPositions>(N, P);
}

void move(int* P, int n) {
  for (int i = 0; i < kWindow / 2; i++) {
    int t = P[n + i];
    P[n + i] = P[n + kWindow - 1 - i];
    P[n + kWindow - 1 - i] = t;
  }
}

namespace {

// The pieces of each class as bits, piece v at bit v - 1: those of the odd
// positions are even, those of the even positions odd (piece 1 stays at 0).
constexpr unsigned kEvenPieces = 0xaaaaaaaaU;
constexpr unsigned kOddPieces = 0x55555554U;
constexpr unsigned ClassOf(int position) { return position % 2 == 1 ? kEvenPieces : kOddPieces; }

// The index of parity classes: position i's digit is the number of pieces
// of its class not yet placed that are smaller than the one placed there.
std::int64_t RankInClasses(Shape shape, const int* P) {
  unsigned unplaced = (1U << shape.pieces) - 2;
  std::int64_t N = 0;
  for (int i = 1; i < shape.pieces - 1; i++) {
    if (P[i] < 1 || P[i] > shape.pieces) continue;  // no pattern: a rank that means nothing
    const unsigned bit = 1U << (P[i] - 1);
    N += DigitWeight(shape, i) * std::popcount(unplaced & ClassOf(i) & (bit - 1));
    unplaced &= ~bit;
  }
  return N;
}

void UnrankInClasses(Shape shape, std::int64_t N, int* P) {
  unsigned unplaced = (1U << shape.pieces) - 2;
  auto left = static_cast<std::uint64_t>(N);
  P[0] = 1;
  for (int i = 1; i < shape.pieces; i++) {
    const auto weight = static_cast<std::uint64_t>(DigitWeight(shape, i));
    std::uint64_t q = left / weight;
    left -= q * weight;
    unsigned open = unplaced & ClassOf(i);
    for (; q > 0; q--) open &= open - 1;
    const int v = std::countr_zero(open) + 1;
    P[i] = v;
    unplaced &= ~(1U << (v - 1));
  }
}

// The next pattern of the index in lexicographic order: the last position
// with a larger piece of its class after it takes the smallest of those, and
// each class's pieces after it, from largest to smallest until then, go
// back to smallest first.
int NextInClasses(Shape shape, int* P) {
  const int pieces = shape.pieces;
  for (int i = pieces - 3; i >= 1; i--) {
    int larger = -1;
    for (int j = i + 2; j < pieces; j += 2)
      if (P[j] > P[i] && (larger < 0 || P[j] < P[larger])) larger = j;
    if (larger < 0) continue;
    std::swap(P[i], P[larger]);
    for (int first = i + 1; first <= i + 2; first++) {
      int last = first;
      while (last + 2 < pieces) last += 2;
      for (int a = first, b = last; a < b; a += 2, b -= 2) std::swap(P[a], P[b]);
    }
    return i;
  }
  return -1;
}

// Whether the pattern is an even permutation: its length less its cycles
// is even.
bool IsEven(Shape shape, const int* P) {
  unsigned seen = 0;
  int cycles = 0;
  for (int i = 0; i < shape.pieces; i++) {
    if (seen >> i & 1) continue;
    cycles++;
    for (int j = i; !(seen >> j & 1); j = P[j] - 1) seen |= 1U << j;
  }
  return (shape.pieces - cycles) % 2 == 0;
}

// The last position whose digit is 0 or 1, and the one whose piece it is
// compared with: swapping the two turns digit rank 2k into 2k + 1.
void SwapLastDigit(Shape shape, int* P) {
  const int last = shape.pieces - 1;
  std::swap(P[ParityClasses(shape) ? last - 2 : last - 1], P[last]);
}

void UnrankDigits(Shape shape, std::int64_t N, int* P) {
  if (ParityClasses(shape)) {
    UnrankInClasses(shape, N, P);
    return;
  }
  if (shape.pieces > kFieldPieces) {
    UnrankWide(shape.pieces, static_cast<std::uint64_t>(N), P);
    return;
  }
  if (shape.pieces <= kFixedPieces) {
    kFixed[static_cast<std::size_t>(shape.pieces)].unrank(N, P);
    return;
  }
  // 32-bit divisions wherever the rest allows, as they cost less: once it
  // is below 12!, which for 14 pieces takes two positions in 64 bits (the
  // fixed indexes took every shape of fewer).
  std::uint64_t unplaced = kNoneUnplaced;
  const int from = shape.pieces - 12;
  auto wide = static_cast<std::uint64_t>(N);
  PlaceValues(wide, unplaced, P, shape.pieces, 0, from);
  auto left = static_cast<unsigned>(wide);
  PlaceValues(left, unplaced, P, shape.pieces, from, shape.pieces);
}

int NextInDigitOrder(Shape shape, int* P) {
  if (ParityClasses(shape)) return NextInClasses(shape, P);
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

}  // namespace

bool InIndex(Shape shape, const int* P) {
  if (ParityClasses(shape))
    for (int i = 1; i < shape.pieces; i++)
      if (!OfItsClass(i, P[i])) return false;
  return !HalfIndex(shape) || IsEven(shape, P);
}

std::int64_t DigitRank(Shape shape, const int* P) {
  if (ParityClasses(shape)) return RankInClasses(shape, P);
  if (shape.pieces <= kFixedPieces) return kFixed[static_cast<std::size_t>(shape.pieces)].rank(P);
  return RankOf<std::int64_t>(P, shape.pieces);
}

std::int64_t Rank(Shape shape, const int* P) {
  const std::int64_t digits = DigitRank(shape, P);
  return HalfIndex(shape) ? digits >> 1 : digits;
}

int NextInRankOrder(Shape shape, int* P) {
  int changed = NextInDigitOrder(shape, P);
  // The next even one is one of the next pair of digit ranks: at most three
  // steps on.
  while (changed >= 0 && HalfIndex(shape) && !IsEven(shape, P)) {
    const int again = NextInDigitOrder(shape, P);
    changed = again < 0 ? -1 : std::min(changed, again);
  }
  return changed;
}

void Unrank(Shape shape, std::int64_t N, int* P) {
  assert(N >= 0 && N < RanksOf(shape));
  if (!HalfIndex(shape)) {
    UnrankDigits(shape, N, P);
    return;
  }
  UnrankDigits(shape, 2 * N, P);
  if (!IsEven(shape, P)) SwapLastDigit(shape, P);
}

void Reverse(Shape shape, int* P, int m) {
  for (int i = m, j = m + shape.window - 1; i < j; i++, j--) {
    const int t = P[i];
    P[i] = P[j];
    P[j] = t;
  }
}

}  // namespace solver
