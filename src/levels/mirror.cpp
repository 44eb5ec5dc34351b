/*
 * Numbers patterns so that a pattern and its mirror share one rank, and turns a rank back into the
 * pattern. The constructor fills tables of tie, pair and class counts by ring size; Rank and
 * Unrank read them in the same order, so the two must change together. Moved makes a class's child
 * by reversing a window and ranking the result. SelfMirrorRanks feeds MirrorCount, which turns a
 * level's class count into a pattern count.
 */
#include "levels/mirror.h"

#include <algorithm>
#include <cassert>
#include <functional>

#include "levels/level.h"

namespace solver {

namespace {

// The n-th value (from 0) that `taken` leaves free.
int NthFree(std::uint32_t taken, int n) {
  // More than n values must be free: each pass clears the lowest free bit, and __builtin_ctz is
  // undefined on 0.
  std::uint32_t free = ~taken;
  for (int i = 0; i < n; i++) free &= free - 1;
  return __builtin_ctz(free);
}

// The values below v that `taken` holds.
int TakenBelow(std::uint32_t taken, int v) { return __builtin_popcount(taken & ((std::uint32_t{1} << v) - 1)); }

constexpr int kSides = kMostIndexedPieces;       // a ring's values, at most, and the tables' side
constexpr int kMostPairs = kSides * kSides / 2;  // of a ring

// The places in the tables of pair (a, b) of a ring of s values, and of a
// ring's pair number i (its a, then b).
std::size_t PairAt(int s, int a, int b) {
  return ((static_cast<std::size_t>(s) * kSides + static_cast<std::size_t>(a)) * kSides) + static_cast<std::size_t>(b);
}
std::size_t PairOfAt(int s, std::size_t i) { return ((static_cast<std::size_t>(s) * kMostPairs) + i) * 2; }

}  // namespace

MirrorSteps::MirrorSteps(Shape shape)
    : shape_(shape),
      n_(shape.pieces - 1),
      pair_index_(static_cast<std::size_t>(kSides * kSides * kSides), -1),
      pair_of_(static_cast<std::size_t>(kSides * kMostPairs * 2), 0) {
  assert(Indexed(shape));
  classes_[0] = 1;
  classes_[1] = 1;
  for (int s = 2; s <= n_; s++) {
    int index = 0;
    for (int a = 0; a < s; a++)
      for (int b = 0; a + b < s - 1; b++) {
        // Two positions cannot hold one value. For s = 4 this leaves (0,1), (0,2), (1,0) and
        // (2,0), numbered 0 to 3, so classes_[4] = 4 * 2 + 4 * 2! = 16.
        if (a == b) continue;
        pair_index_[PairAt(s, a, b)] = static_cast<std::int16_t>(index);
        pair_of_[PairOfAt(s, static_cast<std::size_t>(index))] = static_cast<std::uint8_t>(a);
        pair_of_[PairOfAt(s, static_cast<std::size_t>(index)) + 1] = static_cast<std::uint8_t>(b);
        index++;
      }
    pairs_[s] = index;
    ties_[s] = s % 2 == 0 ? s : s - 1;
    classes_[s] = ties_[s] * classes_[s - 2] + pairs_[s] * kFactorial[s - 2];
    by_factorial_[s] = Divisor(static_cast<std::uint64_t>(kFactorial[s - 2]));
    by_classes_[s] = Divisor(static_cast<std::uint64_t>(classes_[s - 2]));
  }
  for (int s = 1; s <= n_; s++) by_radix_[s] = Divisor(static_cast<std::uint64_t>(s));
  const Shape inner{shape.pieces - 2, shape.window};
  if (n_ >= 2) tie_ranks_ = ties_[n_] * classes_[n_ - 2];
  // A pair's block holds (n - 2)! ranks, so the shorter shape's steps match it only where that
  // shape's index is of every arrangement. Otherwise inner_ stays null and StartWord marks no word
  // as within a block.
  if (IsShape(inner) && !ParityClasses(inner) && !HalfIndex(inner)) {
    inner_ = &StepsOf(inner);
    inner_ranks_ = RanksOf(inner);
    by_inner_ = Divisor(static_cast<std::uint64_t>(inner_ranks_));
    // A move of the shorter shape without deltas costs more than one made
    // from the pieces.
    for (int m = 2; m < shape.moves(); m++) by_inner_move_[m] = inner_->HasDeltas(m - 1);
  }
}

bool MirrorSteps::SelfMirror(const std::uint8_t* x) const {
  // An odd n's middle needs no test: pairs that all sum to n - 1 leave it only the value (n - 1) /
  // 2.
  for (int k = 0; k < n_ / 2; k++)
    if (x[k] + x[n_ - 1 - k] != n_ - 1) return false;
  return true;
}

std::int64_t MirrorSteps::Rank(const std::uint8_t* x) const {
  for (int k = 0; k < n_ / 2; k++) {
    const int sum = x[k] + x[n_ - 1 - k];
    if (sum == n_ - 1) continue;
    // A sum above n - 1 falls below it in the mirror: for n = 4, 3 2 0 1 (outer sum 4) becomes 2 3
    // 1 0 (outer sum 2).
    if (sum < n_ - 1) return RankFrom(x, 0, 0);
    std::uint8_t mirrored[kMostIndexedPieces];
    for (int i = 0; i < n_; i++) mirrored[i] = static_cast<std::uint8_t>(n_ - 1 - x[n_ - 1 - i]);
    return RankFrom(mirrored, 0, 0);
  }
  return RankFrom(x, 0, 0);
}

std::int64_t MirrorSteps::RankFrom(const std::uint8_t* x, int k, std::uint32_t taken) const {
  std::int64_t base = 0;
  for (int s = n_ - (2 * k); s > 1; s -= 2, k++) {
    const int a = x[k];
    const int b = x[n_ - 1 - k];
    const int a_in = a - TakenBelow(taken, a);
    const int b_in = b - TakenBelow(taken, b);
    taken |= (std::uint32_t{1} << a) | (std::uint32_t{1} << b);
    // Only whole ties are taken so far, a set symmetric about the middle, so the sum is n - 1 just
    // when a_in + b_in is s - 1.
    if (a + b == n_ - 1) {
      // The middle value of an odd ring ties with nothing: for s = 5, a_in 0, 1, 3, 4 become 0, 1,
      // 2, 3.
      const int tie = s % 2 == 1 && a_in > s / 2 ? a_in - 1 : a_in;
      base += tie * classes_[s - 2];
      continue;
    }
    // The pair fixes the class: the positions within it in lexicographic
    // order.
    const int pair = pair_index_[PairAt(s, a_in, b_in)];
    assert(pair >= 0);
    std::int64_t within = 0;
    for (int j = k + 1, left = s - 2; j < n_ - 1 - k; j++, left--) {
      const int v = x[j];
      // Each digit is below left, the number of values still free. For 2 3 1 0 the pair is number
      // 3 and the digits are 1, 0: rank 4 * 2 + 3 * 2 + 1 = 15.
      within = (within * left) + (v - TakenBelow(taken, v));
      taken |= std::uint32_t{1} << v;
    }
    return base + (ties_[s] * classes_[s - 2]) + (pair * kFactorial[s - 2]) + within;
  }
  return base;
}

void MirrorSteps::Unrank(std::int64_t r, std::uint8_t* x) const {
  auto rest = static_cast<std::uint64_t>(r);
  std::uint32_t taken = 0;
  int k = 0;
  int s = n_;
  // Leaves taken as it is: both values of a pair are numbered against the same free values, so
  // their bits are added only once both are placed.
  auto place = [&](int at, int value_in) {
    const int v = NthFree(taken, value_in);
    x[at] = static_cast<std::uint8_t>(v);
    return std::uint32_t{1} << v;
  };
  for (; s > 1; s -= 2, k++) {
    const auto tie_ranks = static_cast<std::uint64_t>(ties_[s] * classes_[s - 2]);
    if (rest < tie_ranks) {
      const std::uint64_t tie = by_classes_[s].OfRank(rest);
      rest -= tie * static_cast<std::uint64_t>(classes_[s - 2]);
      const int a_in = s % 2 == 1 && static_cast<int>(tie) >= s / 2 ? static_cast<int>(tie) + 1 : static_cast<int>(tie);
      const std::uint32_t a_bit = place(k, a_in);
      const std::uint32_t b_bit = place(n_ - 1 - k, s - 1 - a_in);
      taken |= a_bit | b_bit;
      continue;
    }
    rest -= tie_ranks;
    const std::uint64_t pair = by_factorial_[s].OfRank(rest);
    rest -= pair * static_cast<std::uint64_t>(kFactorial[s - 2]);
    const std::size_t at = PairOfAt(s, static_cast<std::size_t>(pair));
    const std::uint32_t a_bit = place(k, pair_of_[at]);
    const std::uint32_t b_bit = place(n_ - 1 - k, pair_of_[at + 1]);
    taken |= a_bit | b_bit;
    // The digits within, the last first.
    const int inside = s - 2;
    int digit[kMostIndexedPieces] = {};
    for (int i = inside - 1; i >= 0; i--) {
      // Radices run 1, 2, ... from the last digit. Rank 15 for n = 4 leaves 7 after the ties, then
      // pair 3 and rest 1, so digits 1, 0.
      const Divisor& radix = by_radix_[inside - i];
      const std::uint64_t q = radix.OfRank(rest);
      digit[i] = static_cast<int>(rest - (q * radix.d));
      rest = q;
    }
    for (int i = 0; i < inside; i++) taken |= place(k + 1 + i, digit[i]);
    return;
  }
  if (s == 1) x[k] = static_cast<std::uint8_t>(NthFree(taken, 0));
}

std::int64_t MirrorSteps::Moved(const std::uint8_t* x, int m) const {
  std::uint8_t moved[kMostIndexedPieces];
  std::copy(x, x + n_, moved);
  std::reverse(moved + m - 1, moved + m - 1 + shape_.window);
  return Rank(moved);
}

std::vector<std::int64_t> MirrorSteps::SelfMirrorRanks() const {
  std::vector<std::int64_t> self;
  const std::function<void(int, std::int64_t)> each = [&](int s, std::int64_t base) {
    if (s <= 1) {
      self.push_back(base);
      return;
    }
    // Each step of tie skips a whole block of inner classes, which keeps the list ascending: n = 5
    // gives 0, 1, 4, 5, 8, 9, 12, 13.
    for (int tie = 0; tie < ties_[s]; tie++) each(s - 2, base + (tie * classes_[s - 2]));
  };
  each(n_, 0);
  return self;
}

std::int64_t MirrorCount::Patterns(int n, std::int64_t classes, const std::uint8_t* cells) {
  std::int64_t single = 0;
  for (std::size_t i = 0; i < self_.size(); i++) {
    // A cell that is not 0 says only that its class is reached by now, so level_ keeps those
    // counted before from counting again. The calls must therefore follow the levels in order, one
    // after each build.
    if (level_[i] >= 0) continue;
    const std::int64_t r = self_[i];
    if (((cells[r >> 2] >> (2 * (r & 3))) & 3) == 0) continue;
    level_[i] = static_cast<std::int8_t>(n);
    single++;
  }
  return (2 * classes) - single;
}

}  // namespace solver
