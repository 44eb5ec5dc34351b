#include "pattern/target.h"

namespace solver {

Target::Target() : T_(kSolved), label_{} {
  for (int v = 1; v <= kPositions; v++) label_[v] = v;
}

PatternFault Target::Make(const Pattern& T, Target& target) {
  const PatternFault fault = FindFault(T.data());
  if (fault.fault != Fault::None) return fault;
  target.T_ = T;
  for (int i = 0; i < kPositions; i++) target.label_[T[i]] = i + 1;
  return fault;
}

Pattern Target::Relabel(const Pattern& P) const {
  Pattern relabelled{};
  for (int i = 0; i < kPositions; i++) relabelled[i] = P[i] >= 1 && P[i] <= kPositions ? label_[P[i]] : 0;
  return relabelled;
}

}  // namespace solver
