#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pattern/pattern.h"

namespace solver {

// Division by a number fixed at run time, as the compiler divides by a
// constant: for 0 <= n < 2^P and 1 <= d < 2^P, with l = ceil(log2 d) and
// M = floor(2^(P + l) / d) + 1, n / d is (n * M) >> (P + l) exactly
// (Granlund and Montgomery, "Division by invariant integers using
// multiplication", 1994). Of takes P = 31, so that n * M stays below 2^63,
// for d below 2^31; OfRank takes P = 40, past every rank (13! < 2^33), its
// product in 128 bits, and keeps to Of where n allows. A shape of more
// ranks has no deltas.
struct Divisor {
  __extension__ using Product = unsigned __int128;
  static constexpr unsigned kWideBits = 40;

  std::uint64_t magic = 1;
  unsigned shift = 0;
  std::uint64_t wide_magic = 1;
  unsigned wide_shift = 0;
  std::uint64_t d = 1;

  explicit Divisor(std::uint64_t divisor = 1) : d(divisor) {
    unsigned l = 0;
    while ((std::uint64_t{1} << l) < divisor) l++;
    shift = 31 + l;
    if (shift < 64) magic = (std::uint64_t{1} << shift) / divisor + 1;
    wide_shift = kWideBits + l;
    wide_magic = static_cast<std::uint64_t>((Product{1} << wide_shift) / divisor + 1);
  }
  unsigned Of(unsigned n) const { return static_cast<unsigned>((n * magic) >> shift); }
  unsigned Rest(unsigned n) const { return n - Of(n) * static_cast<unsigned>(d); }
  std::uint64_t OfRank(std::uint64_t n) const {
    if (n < (std::uint64_t{1} << 31) && d < (std::uint64_t{1} << 31)) return Of(static_cast<unsigned>(n));
    return static_cast<std::uint64_t>((Product{n} * wide_magic) >> wide_shift);
  }
  std::uint64_t RestOfRank(std::uint64_t n) const { return n - OfRank(n) * d; }
};

// The deltas of move m of the shape, child rank minus parent rank, for each
// of its WindowValues(shape, m) window values in ascending order, into out,
// in units of `unit`, 1 or the window weight: every delta is a multiple of the
// window weight, and in those units less than the values in number, so that 14 and 15
// pieces' move 1, which moves a rank by up to 13! or 14!, fits in 32 bits.
void WriteDeltas(Shape shape, int m, int* out, std::int64_t unit = 1);

// The bit a half index's rank r lacks: its pattern's digit rank is 2r plus
// this bit, the parity of the digits of r itself (those before the last one
// that is 0 or 1), so that the digits of the pattern add up to an even
// number, as an even permutation's do. Looked up in two tables of bits: one
// for the value of the low digits, one for that of the high ones.
class HalfBit {
 public:
  HalfBit() = default;
  explicit HalfBit(Shape shape);
  int Of(std::uint64_t r) const {
    const std::uint64_t high = low_.OfRank(r);
    const std::uint64_t low = r - high * low_.d;
    return static_cast<int>((BitOf(low_bits_, low) ^ BitOf(high_bits_, high)) & 1);
  }

 private:
  static std::uint64_t BitOf(const std::vector<std::uint64_t>& bits, std::uint64_t i) {
    return bits[static_cast<std::size_t>(i >> 6)] >> (i & 63);
  }
  Divisor low_;  // the values of the low digits
  std::vector<std::uint64_t> low_bits_;
  std::vector<std::uint64_t> high_bits_;
};

// The rank step of a move for any shape, made at run time: move m rewrites only the W
// digits of the positions it reverses, and those digits, read as one
// mixed-radix number (the window value), fix the reversed window's digits. So a
// child's digit rank is its parent's plus a delta looked up by move and
// window value (and a half index's rank is the digit rank halved). A move
// with more window values than kMostDeltas or a sixteenth of the shape's ranks, whichever is
// more, or than a quarter of its ranks (a wide window, whose deltas would
// cost more than the table they serve), unranks, reverses and ranks
// instead.
class ShapeSteps {
 public:
  static constexpr int kMostDeltas = 1 << 25;  // 128 MB of deltas for a move

  explicit ShapeSteps(Shape shape);

  // The deltas of move m, one a window value, 0 for a move without; and the bytes of
  // all the shape's deltas, which a build holds beside its cells.
  static std::int64_t DeltaCount(Shape shape, int m);
  static std::uint64_t DeltaBytes(Shape shape);

  Shape shape() const { return shape_; }
  int moves() const { return moves_; }
  // The runs of child ranks a thread can own (shape.h's OwnedRanks).
  std::int64_t owned_ranks() const { return OwnedRanks(shape_); }

  // The rank of the child of rank r by move m, 1 to the shape's moves.
  std::int64_t Child(std::int64_t r, int m) const {
    const Move& step = move_[m];
    if (step.delta.empty()) return Slow(r, m);
    const int bit = half_ ? half_bit_.Of(static_cast<std::uint64_t>(r)) : 0;
    const auto digits = static_cast<std::uint64_t>(half_ ? 2 * r + bit : r);
    const std::uint64_t window = step.values.RestOfRank(step.weight.OfRank(digits));
    return Step(r, bit, DeltaOf<true>(step, static_cast<std::size_t>(window)));
  }

  // What follows comes in two kinds: kWide for a shape with digit ranks past
  // 2^31 (14 pieces), with divisions of 64 bits and deltas in window weights, the
  // other with neither, which the level build of every other shape runs on.
  bool wide() const { return wide_; }
  // Whether the index is half the digit ranks (shape.h).
  bool half() const { return half_; }

  // The window values of a word's first rank, from which those of the word's other
  // ranks follow by one small division a move rather than two large ones.
  // The rest within a run is below the window weight, at most 11!, and only
  // the moves with deltas have window values, fewer than 2^31: both fit in 32 bits,
  // whatever the rank.
  // The moves without deltas read the digits and pieces of a rank of the
  // word instead, stepped on from the last rank they read: by a carry over
  // the last few digits as a rule, whose pieces alone are placed anew, as
  // the word's ranks share all their other digits. The delta so made holds
  // for the rest of its run, whose ranks share the window's digits: a
  // word's ranks fall in a few such runs (twelve ranks long for seventeen
  // by elevens' move 1), so most of them take their move's delta as it is.
  struct WordWindows {
    unsigned rest[kMostMoves + 1];    // the first digit rank's rest within its run
    unsigned window[kMostMoves + 1];  // and its window value
    // For a move without deltas, the run from the word's first one whose
    // delta was made last (~0 for none yet), and that delta.
    mutable unsigned made_run[kMostMoves + 1];
    mutable std::int64_t made_delta[kMostMoves + 1];
    std::uint64_t first_digits;  // the word's first digit rank
    mutable int digits_at;       // where the digits are of, -1 for none yet
    mutable std::uint8_t digit[kMostPieces];
    // By position from 1: its piece among those of its class from position
    // 1 on; the pieces of its class from it on as bits (0 past the end), and
    // in ascending order as 4-bit fields.
    mutable std::uint8_t piece[kMostPieces];
    mutable std::uint32_t from[kMostPieces + 2];
    mutable std::uint64_t from_in_order[kMostPieces];
  };
  // Of moves 1 to last_move alone, where only those are asked for.
  template <bool kWide, bool kHalf>
  void StartWord(std::int64_t first, WordWindows& word, int last_move = kMostMoves) const {
    const auto base = static_cast<std::uint64_t>(kHalf ? 2 * first : first);
    word.first_digits = base;
    word.digits_at = -1;
    for (int m = 1, last = std::min(last_move, moves_); m <= last; m++) {
      const Move& step = move_[m];
      if (step.delta.empty()) {
        // Such a move's window weight is below 2^15 (the constructor).
        if constexpr (kWide)
          word.rest[m] = static_cast<unsigned>(step.weight.RestOfRank(base));
        else
          word.rest[m] = step.weight.Rest(static_cast<unsigned>(base));
        word.made_run[m] = ~0U;
        continue;
      }
      if constexpr (kWide) {
        const std::uint64_t q = step.weight.OfRank(base);
        word.rest[m] = static_cast<unsigned>(base - q * step.weight.d);
        word.window[m] = static_cast<unsigned>(step.values.RestOfRank(q));
      } else {
        const unsigned q = step.weight.Of(static_cast<unsigned>(base));
        word.rest[m] = static_cast<unsigned>(base) - q * static_cast<unsigned>(step.weight.d);
        word.window[m] = step.values.Rest(q);
      }
    }
  }
  // Where rank r, the word's first rank plus b, lies from the word's first
  // digit rank: b, or in a half index 2b and r's bit. Made once a rank for
  // all its moves. What follows takes kHalf as half() is.
  template <bool kHalf>
  int At(std::int64_t r, int b) const {
    if constexpr (kHalf) return 2 * b + half_bit_.Of(static_cast<std::uint64_t>(r));
    return b;
  }
  // The child by move m of rank r, which lies at `at` in its word.
  // Inlined: it is the inner step of every level's kernels.
  template <bool kWide, bool kHalf>
  [[gnu::always_inline]] std::int64_t ChildInWord(std::int64_t r, int at, int m, const WordWindows& word) const {
    const Move& step = move_[m];
    std::int64_t delta = 0;
    if (step.delta.empty()) {
      if (!by_digits_) return Slow(r, m);
      const unsigned run = step.weight.Of(word.rest[m] + static_cast<unsigned>(at));
      if (run != word.made_run[m]) {
        word.made_run[m] = run;
        word.made_delta[m] = SlowDelta(at, m, word);
      }
      delta = word.made_delta[m];
    } else {
      unsigned window = word.window[m] + step.weight.Of(word.rest[m] + static_cast<unsigned>(at));
      if (window >= step.values.d) window = step.values.Rest(window);
      delta = DeltaOf<kWide>(step, window);
    }
    if constexpr (kHalf) return r + (((at & 1) + delta) >> 1);
    return r + delta;
  }

  // The ranks of r's children by moves 1 to the shape's moves.
  void Children(std::int64_t r, std::int64_t* child) const {
    for (int m = 1; m <= moves_; m++) child[m - 1] = Child(r, m);
  }

  // Where rank r's move-m delta stays the same: runs of this many ranks,
  // aligned to it; 1 for a move without deltas. In a half index a run of
  // digit ranks of even length is one of half as many ranks, and their
  // children are as many consecutive ranks too.
  int Run(int m) const {
    const Move& step = move_[m];
    if (step.delta.empty()) return 1;
    const auto run = static_cast<int>(step.weight.d);
    if (!half_) return run;
    return run % 2 == 0 ? run / 2 : 1;
  }

  // For an index that is not half: rank r's place in its run, its window
  // value for move m and how many there are, and the delta of a window
  // value; for a move with deltas only.
  template <bool kWide>
  int InRun(std::int64_t r, int m) const {
    const Divisor& weight = move_[m].weight;
    if constexpr (kWide) return static_cast<int>(weight.RestOfRank(static_cast<std::uint64_t>(r)));
    return static_cast<int>(weight.Rest(static_cast<unsigned>(r)));
  }
  template <bool kWide>
  int Window(std::int64_t r, int m) const {
    const Move& step = move_[m];
    if constexpr (kWide)
      return static_cast<int>(step.values.RestOfRank(step.weight.OfRank(static_cast<std::uint64_t>(r))));
    return static_cast<int>(step.values.Rest(step.weight.Of(static_cast<unsigned>(r))));
  }
  int Values(int m) const { return static_cast<int>(move_[m].values.d); }
  template <bool kWide>
  std::int64_t Delta(int m, int window) const {
    return DeltaOf<kWide>(move_[m], static_cast<std::size_t>(window));
  }
  bool HasDeltas(int m) const { return !move_[m].delta.empty(); }

 private:
  struct Move {
    Divisor weight;          // WindowWeight(shape, m)
    Divisor values;          // WindowValues(shape, m)
    std::vector<int> delta;  // in units of unit
    std::int64_t unit = 1;
  };
  template <bool kWide>
  static std::int64_t DeltaOf(const Move& step, std::size_t window) {
    if constexpr (kWide) return step.delta[window] * step.unit;
    return step.delta[window];
  }
  // The child of rank r, of bit `bit` in a half index, whose digit rank the
  // move changes by delta: the child's digit rank halved, where the index is
  // half.
  std::int64_t Step(std::int64_t r, int bit, std::int64_t delta) const {
    return half_ ? r + ((bit + delta) >> 1) : r + delta;
  }
  // The child by a move without deltas: from r's digits and pieces, the
  // window's digits made anew.
  std::int64_t Slow(std::int64_t r, int m) const;
  // The delta of the digit rank at `at` in its word by move m, from the
  // word's digits: the child's digit rank less its own.
  std::int64_t SlowDelta(int at, int m, const WordWindows& word) const;
  // Makes the word's digits and pieces those of the digit rank at `at`.
  void StepDigits(int at, const WordWindows& word) const;
  void PlaceFrom(int p, const WordWindows& word) const;

  Shape shape_;
  int moves_;
  bool wide_;  // some digit rank past 2^31 (14 pieces)
  bool half_;
  HalfBit half_bit_;
  Move move_[kMostMoves + 1];
  // Each position's digit weight and radix, for Slow where its digit ranks
  // are below 2^40.
  bool by_digits_;
  Divisor digit_weight_[kMostPieces];
  Divisor digit_radix_[kMostPieces];
  int last_digit_ = 0;                // the last position whose radix is more than 1
  std::uint32_t first_open_[3] = {};  // the pieces of the class of positions 1 and 2
};

}  // namespace solver
