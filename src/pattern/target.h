#pragma once

#include "pattern/check.h"
#include "pattern/pattern.h"

namespace solver {

// The pattern a solution is to reach: the solved one unless made from
// another. Made only from a proper pattern with 1 first, so that it is always
// one of the shape's patterns.
class Target {
 public:
  explicit Target(Shape shape);  // the solved pattern

  // The target T, or the fault of T (then target is left as it was).
  static PatternFault Make(Shape shape, const Pattern& T, Target& target);

  const Pattern& pattern() const { return T_; }
  bool solved() const { return T_ == Solved(shape_); }
  Shape shape() const { return shape_; }

  // P with every value v replaced by the position of v in the target, plus
  // one: a pattern whose solutions are exactly the move strings that take P
  // to the target (moves act on positions, relabelling on values, so the two
  // commute). A value outside 1 to N becomes 0.
  Pattern Relabel(const Pattern& P) const;

 private:
  Shape shape_;
  Pattern T_;
  int label_[kMostPieces + 1];  // by value: where T_ holds it, plus one
};

}  // namespace solver
