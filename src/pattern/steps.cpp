#include "pattern/steps.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>

#include "threads/threads.h"

namespace solver {

namespace {

// Writes the deltas of move m for every window value, in ascending order.
// Only the pieces' order among positions m to N - 1 matters, within each
// class of the index (one class for an index of every arrangement, the two
// parities for one of parity classes), so each class's values are taken
// from 0. The window's digit at position m + k is the number of values of
// its class not yet placed that are smaller than the one placed there, and
// placing the W values depth first, the smallest unplaced one first, meets
// the window values in ascending order. An odd window's reversal keeps each
// position's class, so each class's values are reversed among themselves.
struct WindowDeltas {
  int window = 0;
  std::int64_t weight_of_window = 0;
  int* out = nullptr;
  std::int64_t unit = 1;
  std::int64_t window_value = 0;
  int class_of[kMostPieces] = {};         // by window digit: 0, or 1 for the other parity
  int radix[kMostPieces] = {};            // of each window digit
  std::int64_t weight[kMostPieces] = {};  // of each window digit within the window value
  int value[kMostPieces] = {};

  // open[c] holds the unplaced values of class c.
  void Place(int k, std::array<unsigned, 2> open) {
    if (k == window) {
      Write();
      return;
    }
    unsigned& of_class = open[static_cast<std::size_t>(class_of[k])];
    const unsigned unplaced = of_class;
    for (unsigned bits = unplaced; bits; bits &= bits - 1) {
      value[k] = std::countr_zero(bits);
      of_class = unplaced & ~(1U << value[k]);
      Place(k + 1, open);
    }
  }

  // The window values whose first `depth` digits are those of `prefix`,
  // read in those digits' radices: a digit d places the d-th smallest value
  // of its class not yet placed.
  void PlacePrefix(std::int64_t prefix, int depth, std::array<unsigned, 2> open) {
    window_value = 0;
    for (int k = depth - 1; k >= 0; k--) {
      value[k] = static_cast<int>(prefix % radix[k]);  // its digit, for now
      prefix /= radix[k];
    }
    for (int k = 0; k < depth; k++) {
      window_value += value[k] * weight[k];
      unsigned& of_class = open[static_cast<std::size_t>(class_of[k])];
      unsigned bits = of_class;
      for (int d = 0; d < value[k]; d++) bits &= bits - 1;
      value[k] = std::countr_zero(bits);
      of_class &= ~(1U << value[k]);
    }
    Place(depth, open);
  }

  // The reversed window puts value[i] at digit W - 1 - i, where its digit is
  // the value less the smaller ones of its class placed after it in the
  // original window.
  void Write() {
    unsigned later[2] = {0, 0};
    std::int64_t reversed = 0;
    for (int i = window - 1; i >= 0; i--) {
      unsigned& placed = later[class_of[i]];
      const int smaller_placed = std::popcount(placed & ((1U << value[i]) - 1));
      reversed += (value[i] - smaller_placed) * weight[window - 1 - i];
      placed |= 1U << value[i];
    }
    out[window_value] = static_cast<int>((reversed - window_value) * (weight_of_window / unit));
    window_value++;
  }
};

}  // namespace

// NOLINTNEXTLINE(readability-non-const-parameter): written by the placing
void WriteDeltas(Shape shape, int m, int* out, std::int64_t unit) {
  const int N = shape.pieces;
  const int W = shape.window;
  WindowDeltas deltas{W, WindowWeight(shape, m), out, unit};
  // Each class's positions from m on, and the radix of each window digit:
  // how many of its class are left from it on.
  const bool classes = ParityClasses(shape);
  int in_class[2] = {0, 0};
  for (int p = m; p < N; p++) in_class[classes ? (p - m) % 2 : 0]++;
  int left[2] = {in_class[0], in_class[1]};
  for (int k = 0; k < W; k++) {
    deltas.class_of[k] = classes ? k % 2 : 0;
    deltas.radix[k] = left[deltas.class_of[k]]--;
  }
  // weight[k] is the weight of digit k within the window value: the product of the
  // radices of the digits after it.
  deltas.weight[W - 1] = 1;
  for (int k = W - 2; k >= 0; k--) deltas.weight[k] = deltas.weight[k + 1] * deltas.radix[k + 1];
  const std::array<unsigned, 2> open = {(1U << in_class[0]) - 1, (1U << in_class[1]) - 1};
  // On every core, in runs of the values of a few first digits each: 17 by
  // 11's deltas took 1.7 s on one.
  const std::int64_t values = deltas.weight[0] * deltas.radix[0];
  const int threads = ThreadsFor(values, std::int64_t{1} << 16);
  int depth = 0;
  std::int64_t prefixes = 1;
  while (depth < W && prefixes < 8 * std::int64_t{threads}) prefixes *= deltas.radix[depth++];
  OnRuns(prefixes, threads, [&](int /*t*/, std::int64_t low, std::int64_t high) {
    WindowDeltas of_run = deltas;
    for (std::int64_t prefix = low; prefix < high; prefix++) of_run.PlacePrefix(prefix, depth, open);
  });
}

namespace {

// The radix of position p's digit: how many pieces (of its class) are left
// to place from it on.
int RadixOf(Shape shape, int p) {
  const int left = shape.pieces - p;
  return ParityClasses(shape) ? (left + 1) / 2 : left;
}

// The parity of the digits of each value from 0 to count - 1, as bits,
// read from its least significant digit at position least_position up:
// counted up one by one, each step adding one to a digit and taking its
// radix away from each digit that wraps.
std::vector<std::uint64_t> ParityBits(Shape shape, std::uint64_t count, int least_position) {
  std::vector<std::uint64_t> bits(static_cast<std::size_t>((count + 63) / 64));
  int digit[kMostPieces] = {};
  int parity = 0;
  for (std::uint64_t v = 0; v < count; v++) {
    bits[static_cast<std::size_t>(v >> 6)] |= std::uint64_t(parity) << (v & 63);
    for (int p = least_position; p >= 1; p--) {
      parity ^= 1;
      const int radix = RadixOf(shape, p);
      if (++digit[p] < radix) break;
      digit[p] = 0;
      parity ^= radix & 1;
    }
  }
  return bits;
}

}  // namespace

HalfBit::HalfBit(Shape shape) {
  // A rank's digits are those of positions 1 to the one before the last
  // digit that is 0 or 1 (position N - 2, or N - 3 for parity classes), the
  // least significant last. The low table takes them up to 2^20 values.
  const int top = shape.pieces - (ParityClasses(shape) ? 4 : 3);
  constexpr std::uint64_t kMostLow = std::uint64_t{1} << 20;
  std::uint64_t low_values = 1;
  int p = top;
  for (; p >= 1 && low_values * static_cast<std::uint64_t>(RadixOf(shape, p)) <= kMostLow; p--)
    low_values *= static_cast<std::uint64_t>(RadixOf(shape, p));
  low_ = Divisor(low_values);
  low_bits_ = ParityBits(shape, low_values, top);
  const std::uint64_t high_values = (static_cast<std::uint64_t>(RanksOf(shape)) + low_values - 1) / low_values;
  high_bits_ = ParityBits(shape, high_values, p);
}

ShapeSteps::ShapeSteps(Shape shape)
    : shape_(shape),
      moves_(shape.moves()),
      wide_(DigitWeight(shape, 0) > (std::int64_t{1} << 31)),
      half_(HalfIndex(shape)),
      half_bit_(half_ ? HalfBit(shape) : HalfBit()),
      by_digits_(DigitWeight(shape, 0) < (std::int64_t{1} << Divisor::kWideBits)) {
  for (int p = 1; p < shape.pieces; p++) {
    digit_weight_[p] = Divisor(static_cast<std::uint64_t>(DigitWeight(shape, p)));
    digit_radix_[p] = Divisor(static_cast<std::uint64_t>(RadixOf(shape, p)));
    if (RadixOf(shape, p) > 1) last_digit_ = p;
  }
  // The pieces of each class from position 1 on (from 2 for the other).
  const bool classes = ParityClasses(shape);
  for (int p = 1; p <= (classes ? 2 : 1) && p < shape.pieces; p++) {
    const int count = classes ? (shape.pieces - p + 1) / 2 : shape.pieces - 1;
    first_open_[p] = count >= 32 ? ~0U : (1U << count) - 1;
  }
  for (int m = 1; m <= moves_; m++) {
    Move& step = move_[m];
    step.weight = Divisor(static_cast<std::uint64_t>(WindowWeight(shape, m)));
    step.values = Divisor(static_cast<std::uint64_t>(WindowValues(shape, m)));
    if (DeltaCount(shape, m) == 0) {
      // More than 2^25 window values, or than a quarter of the ranks, leave
      // a window weight below 2^15 of fewer than 2^40 digit ranks: a word's
      // runs are counted in 32 bits (StartWord).
      assert(!by_digits_ || step.weight.d < (std::uint64_t{1} << 15));
      continue;
    }
    step.unit = wide_ ? WindowWeight(shape, m) : 1;
    step.delta.resize(static_cast<std::size_t>(step.values.d));
    WriteDeltas(shape, m, step.delta.data(), step.unit);
  }
}

std::int64_t ShapeSteps::DeltaCount(Shape shape, int m) {
  const std::int64_t values = WindowValues(shape, m);
  const std::int64_t most = std::min(std::max<std::int64_t>(kMostDeltas, RanksOf(shape) / 16), RanksOf(shape) / 4);
  if (values > most) return 0;
  // The divisions of a rank hold below 2^40 (15 pieces' 14! among them).
  if (DigitWeight(shape, 0) >= (std::int64_t{1} << Divisor::kWideBits)) return 0;
  // A delta in window weights is less than the values in number.
  if (values >= (std::int64_t{1} << 31)) return 0;
  return values;
}

std::uint64_t ShapeSteps::DeltaBytes(Shape shape) {
  std::uint64_t bytes = 0;
  for (int m = 1; m <= shape.moves(); m++) bytes += static_cast<std::uint64_t>(DeltaCount(shape, m)) * sizeof(int);
  return bytes;
}

// The child by a move without deltas, of one rank alone: its digits and
// pieces made as a word's first rank's are.
std::int64_t ShapeSteps::Slow(std::int64_t r, int m) const {
  if (by_digits_) {
    WordWindows word;  // NOLINT(cppcoreguidelines-pro-type-member-init): only its digits are used, made below
    word.first_digits = static_cast<std::uint64_t>(half_ ? 2 * r + half_bit_.Of(static_cast<std::uint64_t>(r)) : r);
    word.digits_at = -1;
    const std::uint64_t turned = word.first_digits + static_cast<std::uint64_t>(SlowDelta(0, m, word));
    return static_cast<std::int64_t>(half_ ? turned >> 1 : turned);
  }
  Pattern P{};
  Unrank(shape_, r, P.data());
  Reverse(shape_, P.data(), m);
  return Rank(shape_, P.data());
}

// Places the pieces of positions p on from their digits: the digit-th
// smallest of those of its class not placed before it, read from 4-bit
// fields in ascending order. A class holds at most 14 pieces from position
// 1 on: 15 pieces of one class, 19 of two, below 2^40 digit ranks.
void ShapeSteps::PlaceFrom(int p, const WordWindows& word) const {
  const int step = ParityClasses(shape_) ? 2 : 1;
  for (; p < shape_.pieces; p++) {
    std::uint32_t open = first_open_[std::min(p, 2)];
    std::uint64_t in_order = 0xfedcba9876543210;
    if (p > step) {
      const int before = p - step;
      open = word.from[before] & ~(1U << word.piece[before]);
      // The fields of `before` without its piece's.
      const std::uint64_t fields = word.from_in_order[before];
      const auto shift = 4U * word.digit[before];
      in_order = (fields & ((std::uint64_t{1} << shift) - 1)) | ((fields >> (shift + 4)) << shift);
    }
    word.from[p] = open;
    word.from_in_order[p] = in_order;
    word.piece[p] = static_cast<std::uint8_t>((in_order >> (4U * word.digit[p])) & 15);
  }
}

void ShapeSteps::StepDigits(int at, const WordWindows& word) const {
  if (word.digits_at < 0 || at < word.digits_at) {
    const std::uint64_t digits = word.first_digits + static_cast<std::uint64_t>(at);
    for (int p = 1; p < shape_.pieces; p++)
      word.digit[p] = static_cast<std::uint8_t>(digit_radix_[p].RestOfRank(digit_weight_[p].OfRank(digits)));
    word.digits_at = at;
    word.from[shape_.pieces] = word.from[shape_.pieces + 1] = 0;
    PlaceFrom(1, word);
    return;
  }
  // Adds the step to the last digit and carries on: a rank is below the
  // digit weight of position 0, so the carry ends by position 1.
  if (at == word.digits_at) return;
  auto carry = static_cast<unsigned>(at - word.digits_at);
  word.digits_at = at;
  int p = last_digit_;
  for (; carry != 0 && p >= 1; p--) {
    const unsigned sum = word.digit[p] + carry;
    const auto radix = static_cast<unsigned>(digit_radix_[p].d);
    if (sum < radix) {
      word.digit[p] = static_cast<std::uint8_t>(sum);
      break;
    }
    carry = sum / radix;
    word.digit[p] = static_cast<std::uint8_t>(sum - carry * radix);
  }
  PlaceFrom(std::max(p, 1), word);
}

// The child's window holds the window's pieces reversed: the digit of the
// child's position m + W - 1 - j, which holds the piece of m + j, counts the
// smaller pieces of its class after it, those past the window and those of
// m to m + j - 1. An odd window keeps each position's class.
std::int64_t ShapeSteps::SlowDelta(int at, int m, const WordWindows& word) const {
  StepDigits(at, word);
  const int window = shape_.window;
  const int classes = ParityClasses(shape_) ? 1 : 0;
  // after[c]: the pieces past the window of the class of m + c.
  std::uint32_t after[2] = {word.from[m + window + classes], word.from[m + window]};
  std::int64_t delta = 0;
  for (int j = 0; j < window; j++) {
    const unsigned piece = word.piece[m + j];
    std::uint32_t& later = after[j & classes];
    const int q = m + window - 1 - j;
    const int digit = std::popcount(later & ((1U << piece) - 1));
    delta += (digit - word.digit[q]) * static_cast<std::int64_t>(digit_weight_[q].d);
    later |= 1U << piece;
  }
  return delta;
}

}  // namespace solver
