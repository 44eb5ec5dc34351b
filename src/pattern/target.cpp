#include "pattern/target.h"

#include <cstddef>

namespace solver {

Target::Target() : T_(kSolved), label_{} {
  for (int v = 1; v <= kPositions; v++) label_[v] = v;
}

PatternFault Target::Make(const Pattern& T, Target& target) {
  const PatternFault fault = FindFault(T.data());
  if (fault.fault != Fault::None) return fault;
  target.T_ = T;
  for (std::size_t i = 0; i < T.size(); i++) target.label_[T[i]] = static_cast<int>(i) + 1;
  return fault;
}

Pattern Target::Relabel(const Pattern& P) const {
  Pattern relabelled{};
  for (std::size_t i = 0; i < P.size(); i++) relabelled[i] = P[i] >= 1 && P[i] <= kPositions ? label_[P[i]] : 0;
  return relabelled;
}

}  // namespace solver
