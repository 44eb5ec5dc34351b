/*
 * Pairs a target pattern with a label for each value, so that reaching it becomes solving a
 * relabelled pattern.
 */
#include "pattern/target.h"

#include <cstddef>

namespace solver {

Target::Target(Shape shape) : shape_(shape), T_(Solved(shape)), label_{} {
  for (int v = 1; v <= shape.pieces; v++) label_[v] = v;
}

PatternFault Target::Make(Shape shape, const Pattern& T, Target& target) {
  const PatternFault fault = FindFault(shape, T.data());
  if (fault.fault != Fault::None) return fault;
  target = Target(shape);
  target.T_ = T;
  // If T starts 1, 3, 2, label_[3] is 2 and label_[2] is 3, so T itself relabels to 1, 2, 3.
  for (int i = 0; i < shape.pieces; i++) target.label_[T[static_cast<std::size_t>(i)]] = i + 1;
  return fault;
}

Pattern Target::Relabel(const Pattern& P) const {
  Pattern relabelled{};
  for (int i = 0; i < shape_.pieces; i++) {
    const int v = P[static_cast<std::size_t>(i)];
    // The range test comes first, as v indexes label_.
    relabelled[static_cast<std::size_t>(i)] = v >= 1 && v <= shape_.pieces ? label_[v] : 0;
  }
  return relabelled;
}

}  // namespace solver
