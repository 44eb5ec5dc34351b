#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pattern/shape.h"

// What answers are made of: a pattern's move string, every shortest one in
// turn, and how many there are.

namespace solver {

// A pattern's moves: one character each, as MoveChar writes them.
using MoveString = char[kMostLevels];

// Called with every shortest move string in turn; returning false stops.
using EachString = std::function<bool(const char* moves, int length)>;

// How many shortest move strings a pattern has. The classic shape's counts
// fit in 64 bits (1264 at most), but swaps of two over thirteen pieces give
// the reversed pattern about 1.4e44 of them, and over fourteen about 9.1e54
// (2^182.6): 192 bits hold every shape's.
struct PathCount {
  std::uint64_t word[3] = {};  // least significant first

  static PathCount Of(std::uint64_t n) { return PathCount{{n, 0, 0}}; }

  PathCount& operator+=(const PathCount& other) {
    unsigned carry = 0;
    for (int i = 0; i < 3; i++) {
      const std::uint64_t sum = word[i] + other.word[i];
      const unsigned carry_out = sum < word[i];
      word[i] = sum + carry;
      carry = carry_out | (word[i] < sum);
    }
    return *this;
  }
  bool operator==(const PathCount&) const = default;
  bool FitsIn64() const { return word[1] == 0 && word[2] == 0; }
};

// The count in decimal.
std::string CountText(PathCount count);

}  // namespace solver
