#include "study/study.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace solver {

namespace {

// The answer of a reachable pattern from its code.
void Decode(std::uint64_t code, Answer& answer) {
  answer.fault = {Fault::None, -1, -1, 0};
  answer.distance = MoveDigits(code, answer.moves);
}

}  // namespace

void LevelIndex::Free::operator()(void* block) const { std::free(block); }

Study::~Study() { ReleaseTables(tables_); }

StudyError Study::Start() {
  ReleaseTables(tables_);
  if (!ObtainTables(tables_)) return StudyError::NoMemory;
  Seed(tables_, kSolved.data());
  level_size_[0] = 1;
  return StudyError::None;
}

StudyError Study::StartComplete() {
  const StudyError error = Start();
  if (error == StudyError::None) BuildAll();
  return error;
}

int Study::BuildLevel(const OnChunk& on_chunk) {
  const int n = next_level();
  level_size_[n] = Level(n, tables_, on_chunk);
  return level_size_[n];
}

void Study::BuildAll() {
  while (!complete()) BuildLevel();
}

bool Study::NewestLevelHas(const Pattern& P, Answer& answer) const {
  answer.fault = FindFault(P.data());
  if (answer.fault.fault != Fault::None) return false;
  const std::uint64_t code = PatternB(tables_, Num(P.data()));
  if (code == 0) return false;
  Decode(code, answer);
  return true;
}

Answer Study::Solve(const Pattern& P, const Target& target) const {
  Answer answer{};
  SolveMany(&P, 1, &answer, target);
  return answer;
}

void Study::SolveMany(const Pattern* P, int count, Answer* answers, const Target& target) const {
  assert(complete());
  constexpr int kBatch = 256;
  int rank[kBatch];
  const bool relabel = !target.solved();
  for (int start = 0; start < count; start += kBatch) {
    const int end = start + kBatch < count ? start + kBatch : count;
    for (int i = start; i < end; i++) {
      answers[i].fault = FindFault(P[i].data());
      if (answers[i].fault.fault != Fault::None)
        rank[i - start] = 0;
      else
        rank[i - start] = relabel ? Num(target.Relabel(P[i]).data()) : Num(P[i].data());
      __builtin_prefetch(&tables_.PatternA[rank[i - start]]);
    }
    for (int i = start; i < end; i++) {
      if (answers[i].fault.fault != Fault::None) {
        answers[i].distance = 0;
        continue;
      }
      Decode(tables_.PatternA[rank[i - start]], answers[i]);
    }
  }
}

PatternFault Study::Shortest(const Pattern& P, ShortestStrings& found, const Target& target) const {
  assert(complete());
  found.count = 0;
  found.length = 0;
  const PatternFault fault = FindFault(P.data());
  if (fault.fault == Fault::None) FindShortest(tables_, Num(target.Relabel(P).data()), found);
  return fault;
}

std::uint64_t Study::CountShortest(const Pattern& P, const Target& target) const {
  assert(complete());
  if (FindFault(P.data()).fault != Fault::None) return 0;
  return solver::CountShortest(tables_, Num(target.Relabel(P).data()));
}

void Study::AnswerRank(int r, Answer& answer) const {
  assert(complete() && r >= 0 && r < kRanks);
  Decode(tables_.PatternA[r], answer);
}

LevelIndex Study::IndexLevel(int d) const {
  assert(complete() && d >= 0 && d <= kLevels);
  LevelIndex index;
  // Huge pages: the draws read it all over.
  const auto words = (static_cast<std::size_t>(level_size_[d]) + 2) / 2;
  index.ranks.reset(static_cast<int*>(static_cast<void*>(Zeroed(words))));
  if (!index.ranks) return index;
  index.size = RanksAt(tables_, d, level_size_[d], index.ranks.get());
  assert(index.size == level_size_[d]);
  return index;
}

void Study::CountBlocks() const {
  before_.assign(static_cast<std::size_t>(kLevels + 1) * (kBlocks + 1), 0);
  for (int b = 0; b < kBlocks; b++) {
    int in_block[kLevels + 1] = {};
    const int end = std::min(kRanks, (b + 1) * kBlockRanks);
    for (int r = b * kBlockRanks; r < end; r++) in_block[solver::DistanceOf(tables_, r)]++;
    for (int d = 0; d <= kLevels; d++) {
      const std::size_t at = static_cast<std::size_t>(d) * (kBlocks + 1) + static_cast<std::size_t>(b);
      before_[at + 1] = before_[at] + in_block[d];
    }
  }
}

int Study::RankOfLevel(int d, int i) const {
  assert(complete() && d >= 0 && d <= kLevels && i >= 0 && i < level_size_[d]);
  std::call_once(counted_, [this] { CountBlocks(); });
  const auto first = before_.begin() + static_cast<std::ptrdiff_t>(d) * (kBlocks + 1);
  // The last block whose count before it is at most i holds it.
  const int b = static_cast<int>(std::upper_bound(first, first + kBlocks + 1, i) - first) - 1;
  int left = i - first[b];
  for (int r = b * kBlockRanks;; r++) {
    if (solver::DistanceOf(tables_, r) != d) continue;
    if (left == 0) return r;
    left--;
  }
}

}  // namespace solver
