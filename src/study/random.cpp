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
  if (!all_) level_ = study.IndexLevel(level);
}

void Draws::DrawAhead() {
  for (int& r : ahead_) {
    if (all_) {
      r = static_cast<int>(Below(generator_, kRanks));
    } else {
      r = static_cast<int>(Below(generator_, static_cast<std::uint64_t>(level_.size)));
      __builtin_prefetch(&level_.ranks[static_cast<std::size_t>(r)]);
    }
  }
  for (int& r : ahead_) {
    if (!all_) r = level_.ranks[static_cast<std::size_t>(r)];
    study_.Prefetch(r);
  }
  next_ = 0;
}

void Draws::Next(Pattern& P, Answer& answer) {
  if (next_ == kAhead) DrawAhead();
  const int r = ahead_[next_++];
  Pat(r, P.data());
  study_.AnswerRank(r, answer);
}

}  // namespace solver
