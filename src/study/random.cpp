#include "study/random.h"

namespace solver {

// cppcheck-suppress constParameter ; drawing changes the generator
std::uint64_t Below(std::mt19937_64& generator, std::uint64_t n) {
  // 2^64 mod n of the lowest outputs would come up once more than the rest.
  const std::uint64_t unfair = (0 - n) % n;
  std::uint64_t x = generator();
  while (x < unfair) x = generator();
  return x % n;
}

Draws::Draws(const Study& study, int level, std::uint64_t seed) : study_(study), generator_(seed), all_(level < 0) {
  if (!all_) study.RanksAt(level, ranks_);
}

void Draws::Next(Pattern& P, Answer& answer) {
  const int r = all_ ? static_cast<int>(Below(generator_, kRanks))
                     : ranks_[static_cast<std::size_t>(Below(generator_, ranks_.size()))];
  Pat(r, P.data());
  study_.AnswerRank(r, answer);
}

}  // namespace solver
