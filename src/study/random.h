#pragma once

#include <cstdint>
#include <random>

#include "pattern/reach.h"
#include "study/study.h"

// Random patterns: uniform over all the moves reach, or over those at one
// distance, from a seed. The generator's output is fixed by the C++ standard and the
// reduction to a range is the program's own, so a seed gives the same
// patterns on every machine.

namespace solver {

// A number from 0 to n - 1, n > 0, every one as likely: draws that would
// favour the low numbers are thrown away.
std::uint64_t Below(std::mt19937_64& generator, std::uint64_t n);

// A seed for draws that no --seed gives: from the system's random device,
// or, where it has none to give (std::random_device throws), from the
// clock and the process.
std::uint64_t FreshSeed();

// Independent draws, with their answers.
class Draws {
 public:
  // From every pattern the moves reach when level is -1, else from those
  // level moves from solved (0 to the study's levels). With index, the level
  // is indexed once, here, which pays for many draws; without, each draw
  // finds its rank in the study's block counts, which pays for a few. Both
  // draw the same patterns, so where the index cannot be had (no memory, or
  // 14 pieces) the draws go on without it.
  // At most `count` are drawn: no more are answered ahead than that.
  Draws(const Study& study, int level, std::uint64_t seed, bool index = true, std::uint64_t count = UINT64_MAX);

  void Next(Pattern& P, Answer& answer);
  // The next n draws at once, the same and in the same order as n calls of
  // Next: drawn in turn from the generator, then found, answered and
  // unranked on every core, each thread a run of them; answers may be
  // null, for the patterns alone. For a study whose table is read whole
  // (its chunks are not read on demand).
  void NextMany(int n, Pattern* P, Answer* answers);

 private:
  // Ranks are drawn a batch ahead, so that the scattered reads of the index
  // and of the tables overlap.
  static constexpr int kAhead = 256;
  void DrawAhead();
  // The number the generator gives for the next draw, and the rank it
  // stands for.
  std::int64_t DrawNumber();
  std::int64_t RankOf(std::int64_t number) const;

  const Study& study_;
  std::mt19937_64 generator_;
  LevelIndex index_;  // empty for every pattern, and without an index
  int level_;
  bool all_;
  bool every_;  // every rank is a pattern the moves reach
  bool indexed_;
  std::int64_t ahead_[kAhead] = {};
  Answer answers_[kAhead] = {};  // theirs
  int ahead_count_ = 0;          // the ranks in ahead_
  std::uint64_t left_;           // of the count, not yet drawn
  int next_ = 0;                 // the next of them to hand out
};

// Draws without a table, for a shape answered by search: uniform over the
// group the moves generate (pattern/reach.h), from a seed.
class GroupDraws {
 public:
  GroupDraws(Shape shape, std::uint64_t seed) : group_(MoveGroupOf(shape)), generator_(seed) {}

  void Next(Pattern& P) {
    group_.Draw([&](std::size_t n) { return Below(generator_, n); }, P.data());
  }

 private:
  const MoveGroup& group_;
  std::mt19937_64 generator_;
};

}  // namespace solver
