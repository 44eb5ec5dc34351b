#include "study/random.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "study/store.h"
#include "threads/threads.h"

namespace solver {

// cppcheck-suppress constParameter ; drawing changes the generator
std::uint64_t Below(std::mt19937_64& generator, std::uint64_t n) {
  // 2^64 mod n of the lowest outputs would come up once more than the rest.
  const std::uint64_t unfair = (0 - n) % n;
  std::uint64_t x = generator();
  while (x < unfair) x = generator();
  return x % n;
}

std::uint64_t FreshSeed() {
  try {
    std::random_device device;
    return (std::uint64_t{device()} << 32) | device();
  } catch (const std::exception&) {
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::seed_seq mixed{static_cast<std::uint32_t>(now), static_cast<std::uint32_t>(now >> 32),
                        static_cast<std::uint32_t>(getpid())};
    std::uint32_t seed[2] = {};
    mixed.generate(seed, seed + 2);
    return (std::uint64_t{seed[0]} << 32) | seed[1];
  }
}

Draws::Draws(const Study& study, int level, std::uint64_t seed, bool index, std::uint64_t count)
    : study_(study),
      generator_(seed),
      level_(level),
      all_(level < 0),
      // Where the moves reach every arrangement, a rank is drawn straight
      // away; else a pattern's place among those reached, so that a seed
      // draws the same patterns whatever the shape's index.
      every_(study.reachable() == ArrangementsOf(study.shape())),
      indexed_((all_ && every_) || index),
      left_(count) {
  if (!all_ && index) {
    index_ = study.store_->IndexLevel(level);
    indexed_ = index_.ranks != nullptr;
  }
  if (all_ && !every_) indexed_ = false;
}

std::int64_t Draws::DrawNumber() {
  if (all_ && every_)
    return static_cast<std::int64_t>(Below(generator_, static_cast<std::uint64_t>(RanksOf(study_.shape()))));
  if (all_) return static_cast<std::int64_t>(Below(generator_, static_cast<std::uint64_t>(study_.reachable())));
  return static_cast<std::int64_t>(Below(generator_, static_cast<std::uint64_t>(study_.level_size(level_))));
}

std::int64_t Draws::RankOf(std::int64_t number) const {
  if (all_ && every_) return number;
  // Uniform over the patterns the moves reach, whichever ranks they have.
  if (all_) return study_.store_->RankOfReachable(number);
  return index_.ranks ? index_.ranks[static_cast<std::size_t>(number)] : study_.store_->RankOfLevel(level_, number);
}

void Draws::NextMany(int n, Pattern* P, Answer* answers) {
  int k = 0;
  Answer unused{};
  for (; k < n && next_ < ahead_count_; k++) Next(P[k], answers ? answers[k] : unused);  // those drawn ahead first
  const int rest = n - k;
  if (rest == 0) return;
  left_ -= std::min<std::uint64_t>(left_, static_cast<std::uint64_t>(rest));
  std::vector<std::int64_t> rank(static_cast<std::size_t>(rest));
  std::generate(rank.begin(), rank.end(), [this] { return DrawNumber(); });
  OnRuns(rest, ThreadsFor(rest, kAhead), [&](int /*t*/, std::int64_t low, std::int64_t high) {
    for (std::int64_t i = low; i < high; i += kAhead) {
      const int m = static_cast<int>(std::min<std::int64_t>(kAhead, high - i));
      std::int64_t* r = rank.data() + i;
      for (int j = 0; j < m; j++) {
        r[j] = RankOf(r[j]);
        study_.Prefetch(r[j]);
      }
      if (answers) study_.AnswerRanks(r, m, answers + k + i);
      for (int j = 0; j < m; j++) study_.PatternOf(r[j], P[k + i + j]);
    }
  });
}

void Draws::DrawAhead() {
  // Without an index a draw costs a block's scan: none is made ahead.
  ahead_count_ = static_cast<int>(std::min<std::uint64_t>(indexed_ ? kAhead : 1, std::max<std::uint64_t>(left_, 1)));
  left_ -= std::min<std::uint64_t>(left_, static_cast<std::uint64_t>(ahead_count_));
  for (int k = 0; k < ahead_count_; k++) {
    ahead_[k] = DrawNumber();
    if (!all_ && index_.ranks) __builtin_prefetch(&index_.ranks[static_cast<std::size_t>(ahead_[k])]);
  }
  for (int k = 0; k < ahead_count_; k++) {
    ahead_[k] = RankOf(ahead_[k]);
    study_.Prefetch(ahead_[k]);
  }
  study_.AnswerRanks(ahead_, ahead_count_, answers_);
  next_ = 0;
}

void Draws::Next(Pattern& P, Answer& answer) {
  if (next_ == ahead_count_) DrawAhead();
  study_.PatternOf(ahead_[next_], P);
  answer = answers_[next_++];
}

}  // namespace solver
