/*
 * Sets up the mixed-radix numbering of placements and turns a rank back into positions. The
 * constructor fixes the order of places and the radices, which Unrank here and Rank in the header
 * both rely on to stay inverse to each other.
 */
#include "levels/placements.h"

#include <cassert>

namespace solver {

PlacementSteps::PlacementSteps(Shape shape, const std::vector<int>& pieces)
    : shape_(shape), placed_(static_cast<int>(pieces.size())) {
  assert(placed_ >= 1 && placed_ <= kMostPlaced && placed_ < shape.pieces);
  const bool classes = ParityClasses(shape);
  bool listed[kMostPieces] = {};
  int places[2] = {0, 0};
  auto list = [&](int position) {
    const int c = classes ? position % 2 : 0;
    place_of_[position] = places[c];
    position_of_[c][places[c]++] = position;
    listed[position] = true;
  };
  for (int i = 0; i < placed_; i++) {
    piece_[i] = pieces[static_cast<std::size_t>(i)];
    assert(piece_[i] >= 2 && piece_[i] <= shape.pieces);
    class_[i] = classes ? (piece_[i] - 1) % 2 : 0;
    list(piece_[i] - 1);
  }
  for (int position = 1; position < shape.pieces; position++)
    if (!listed[position]) list(position);
  int used[2] = {0, 0};
  // Runs once places holds the full size of each class. Two pieces among five positions of one
  // class get radices 5 and 4, so 20 ranks.
  for (int i = 0; i < placed_; i++) {
    radix_[i] = places[class_[i]] - used[class_[i]]++;
    by_radix_[i] = Divisor(static_cast<std::uint64_t>(radix_[i]));
    ranks_ *= radix_[i];
  }
}

namespace {

// The place of bit n (from 0) among the set bits of each byte value, by
// value and n.
struct BitsOfBytes {
  std::uint8_t at[256][8];
  constexpr BitsOfBytes() : at() {
    for (int value = 0; value < 256; value++)
      for (int bit = 0, n = 0; bit < 8; bit++)
        if (value & (1 << bit)) at[value][n++] = static_cast<std::uint8_t>(bit);
  }
};
constexpr BitsOfBytes kBitsOfBytes;

// The n-th place (from 0) that `taken` leaves free: a byte at a time by
// counts, then within the byte by the table.
int NthFree(std::uint32_t taken, int n) {
  const std::uint32_t free = ~taken;
  int shift = 0;
  // The loop has no bound of its own: more than n places must be free. With places 0, 1 and 3
  // taken, n = 5 passes the five free in the first byte and gives 8.
  for (;; shift += 8) {
    const int in_byte = __builtin_popcount((free >> shift) & 0xff);
    if (n < in_byte) break;
    n -= in_byte;
  }
  return shift + kBitsOfBytes.at[(free >> shift) & 0xff][n];
}

}  // namespace

void PlacementSteps::Unrank(std::int64_t r, int* at) const {
  int digit[kMostPlaced] = {};
  auto rest = static_cast<std::uint64_t>(r);
  // Digits come off last piece first, but places are found first piece first, since a digit counts
  // only what earlier pieces left free. With radices 5 and 4, rank 7 gives digits 1, 3 and so
  // places 1, 4.
  for (int i = placed_ - 1; i >= 0; i--) {
    const std::uint64_t q = by_radix_[i].OfRank(rest);
    digit[i] = static_cast<int>(rest - (q * static_cast<std::uint64_t>(radix_[i])));
    rest = q;
  }
  std::uint32_t taken[2] = {0, 0};
  for (int i = 0; i < placed_; i++) {
    const int c = class_[i];
    const int place = NthFree(taken[c], digit[i]);
    taken[c] |= std::uint32_t{1} << place;
    at[i] = position_of_[c][place];
  }
}

}  // namespace solver
