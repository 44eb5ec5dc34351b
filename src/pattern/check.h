#pragma once

namespace solver {

// Whether twelve numbers are a pattern the moves can reach: each of 1 to 12
// once, with 1 at position 0. Only such a pattern has a rank inside the
// tables (below kRanks).

enum class Fault { None, Outside, Twice, NotFirst };

struct PatternFault {
  Fault fault;
  int at;       // the position at fault
  int earlier;  // for Twice, where the value was seen first
  int value;    // the value at position `at`
};

// The first fault of P, position by position; Outside and Twice come before
// NotFirst, so a value outside 1 to 12 at position 0 is named as such.
PatternFault FindFault(const int* P);

inline bool Reachable(const int* P) { return FindFault(P).fault == Fault::None; }

}  // namespace solver
