#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "study/study.h"

// Random patterns: uniform over all 39916800, or over those at one distance,
// from a seed. The generator's output is fixed by the C++ standard and the
// reduction to a range is the program's own, so a seed gives the same
// patterns on every machine.

namespace solver {

// A number from 0 to n - 1, n > 0, every one as likely: draws that would
// favour the low numbers are thrown away.
std::uint64_t Below(std::mt19937_64& generator, std::uint64_t n);

// Independent draws, with their answers.
class Draws {
 public:
  // From every pattern when level is -1, else from those level moves from
  // solved (0 to 15): the level is indexed once, here.
  Draws(const Study& study, int level, std::uint64_t seed);

  void Next(Pattern& P, Answer& answer);

 private:
  const Study& study_;
  std::mt19937_64 generator_;
  std::vector<int> ranks_;  // the level's, empty for every pattern
  bool all_;
};

}  // namespace solver
