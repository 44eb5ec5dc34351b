#pragma once

#include "pattern/shape.h"

namespace solver {

// Whether N numbers are a pattern of the shape: each of 1 to N once, with 1
// at position 0. Only such a pattern has a rank inside the tables. Whether
// the moves reach it is the tables' to tell (Unreachable).

enum class Fault { None, Outside, Twice, NotFirst, Unreachable };

struct PatternFault {
  Fault fault = Fault::None;
  int at = -1;       // the position at fault
  int earlier = -1;  // for Twice, where the value was seen first
  int value = 0;     // the value at position `at`
  Shape shape{};
};

inline constexpr PatternFault kNoFault = {Fault::None, -1, -1, 0};

// The first fault of P, position by position; Outside and Twice come before
// NotFirst, so a value outside 1 to N at position 0 is named as such.
PatternFault FindFault(Shape shape, const int* P);

// The fault of a pattern the moves of the shape do not reach.
inline PatternFault UnreachableFault(Shape shape) { return {Fault::Unreachable, -1, -1, 0, shape}; }

}  // namespace solver
