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
  for (int i = 0; i < placed_; i++) {
    radix_[i] = places[class_[i]] - used[class_[i]]++;
    by_radix_[i] = Divisor(static_cast<std::uint64_t>(radix_[i]));
    ranks_ *= radix_[i];
  }
}

void PlacementSteps::Unrank(std::int64_t r, int* at) const {
  int digit[kMostPlaced] = {};
  auto rest = static_cast<std::uint64_t>(r);
  for (int i = placed_ - 1; i >= 0; i--) {
    const std::uint64_t q = by_radix_[i].OfRank(rest);
    digit[i] = static_cast<int>(rest - (q * static_cast<std::uint64_t>(radix_[i])));
    rest = q;
  }
  std::uint32_t taken[2] = {0, 0};
  for (int i = 0; i < placed_; i++) {
    const int c = class_[i];
    // The digit-th place its class has free.
    std::uint32_t free = ~taken[c];
    for (int k = 0; k < digit[i]; k++) free &= free - 1;
    const int place = __builtin_ctz(free);
    taken[c] |= std::uint32_t{1} << place;
    at[i] = position_of_[c][place];
  }
}

}  // namespace solver
