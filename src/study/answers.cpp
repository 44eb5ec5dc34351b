/*
 * Turns patterns into ranks, looks the ranks up in the store's distance table and turns the cells
 * back into distances and moves. A pattern is first checked for faults, then relabelled towards
 * the target, then ranked, and only a reached rank is followed to an answer. Bulk work is split
 * into runs across threads, and each run into batches on the stack. The listing goes the other
 * way, walking ranks in order and rebuilding the patterns. The solving, counting and listing paths
 * assert that the table is complete.
 */
#include "study/study.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "levels/distance_table.h"
#include "study/memory.h"
#include "study/store.h"
#include "threads/threads.h"

// The answers of a study's table: the distance and moves of patterns, one
// or many at once, every shortest string and their number, and the listing
// of every pattern reached.

namespace solver {

void Study::PatternOf(std::int64_t r, Pattern& P) const {
  P = Pattern{};
  Unrank(shape(), r, P.data());
}

// Gives -1 for a pattern outside the index, which ReachedRank then turns into false without
// touching the table.
std::int64_t Study::RankOf(const Pattern& P) const { return InIndex(shape(), P.data()) ? Rank(shape(), P.data()) : -1; }

bool Study::ReachedRank(std::int64_t r) const { return r >= 0 && store_->table().Reached(r); }

void Study::Prefetch(std::int64_t r) const { store_->table().Prefetch(r); }

// False can mean a fault or merely that the newest level lacks P; answer.fault tells them apart.
// The distance is written only on success.
bool Study::NewestLevelHas(const Pattern& P, Answer& answer) const {
  answer.fault = FindFault(shape(), P.data());
  if (answer.fault.fault != Fault::None) return false;
  const int moves = store_->codes().NewestMoves(P, answer.moves);
  if (moves < 0) return false;
  answer.distance = moves;
  return true;
}

// P is ranked as it stands, with no relabelling, so this judges it towards the solved pattern
// only.
PatternFault Study::FaultOf(const Pattern& P) const {
  const PatternFault fault = FindFault(shape(), P.data());
  if (fault.fault != Fault::None) return fault;
  if (!ReachedRank(RankOf(P))) return UnreachableFault(shape());
  return fault;
}

// Compacts rank and good in place, keeping their order and pairing. With ranks 5, 9, 7 and 9
// unreached, they become 5, 7 and the result is 2. The write position never passes the read
// position, so nothing unread is overwritten.
int Study::DropUnreachable(std::int64_t* rank, int* good, int count, Answer* answers) const {
  // A pattern the moves never reach is told apart by its cell.
  int reached = 0;
  for (int k = 0; k < count; k++) {
    if (!store_->table().Reached(rank[k])) {
      answers[good[k]].fault = UnreachableFault(shape());
      continue;
    }
    rank[reached] = rank[k];
    good[reached++] = good[k];
  }
  return reached;
}

Answer Study::Solve(const Pattern& P, const Target& target) const {
  Answer answer{};
  SolveMany(&P, 1, &answer, target);
  return answer;
}

// Writes the usable patterns densely: rank[k] belongs to P[good[k]], where good holds indices into
// the whole of P, not into the batch. Faulty patterns get their fault and distance 0 here and take
// no slot, so later steps never see them. The caller's arrays must hold end - start entries.
int Study::RankPatterns(const Pattern* P, int start, int end, const Target& target, std::int64_t* rank, int* good,
                        Answer* answers) const {
  const Shape of = shape();
  const bool relabel = !target.solved();
  int goods = 0;
  for (int i = start; i < end; i++) {
    answers[i].fault = FindFault(of, P[i].data());
    answers[i].distance = 0;
    if (answers[i].fault.fault != Fault::None) continue;
    const Pattern& towards = relabel ? target.Relabel(P[i]) : P[i];
    const std::int64_t r = InIndex(of, towards.data()) ? Rank(of, towards.data()) : -1;
    if (r < 0) {
      answers[i].fault = UnreachableFault(of);
      continue;
    }
    rank[goods] = r;
    good[goods++] = i;
  }
  return goods;
}

void Study::SolveMany(const Pattern* P, int count, Answer* answers, const Target& target) const {
  // Many are answered on every core, a run of at least kRunPatterns a thread.
  constexpr int kRunPatterns = 1024;
  // Each run gets its own slice of both arrays at the same offset, so threads never write the same
  // answer.
  OnRuns(count, ThreadsFor(count, kRunPatterns), [&](int /*t*/, std::int64_t low, std::int64_t high) {
    SolveRun(P + low, static_cast<int>(high - low), answers + low, target);
  });
}

void Study::SolveRun(const Pattern* P, int count, Answer* answers, const Target& target) const {
  assert(complete());
  // So few answers are read without the child-step tables, which take longer
  // to make than the answers take.
  constexpr int kFew = 8;
  constexpr int kBatch = 256;
  std::int64_t rank[kBatch];
  int good[kBatch];
  const bool relabel = !target.solved();
  // When every rank is reached, the pass that reads a cell per pattern just to test it is skipped.
  const bool all_reached = every_rank_reached();
  for (int start = 0; start < count; start += kBatch) {
    const int end = std::min(start + kBatch, count);
    const int goods = RankPatterns(P, start, end, target, rank, good, answers);
    const int reached = all_reached ? goods : DropUnreachable(rank, good, goods, answers);
    // Tests the whole run, not the batch: of 257 patterns, the last batch holds one and still goes
    // through MovesMany.
    if (count < kFew) {
      for (int k = 0; k < reached; k++) {
        const Pattern& p = P[good[k]];
        answers[good[k]].distance =
            store_->table().MovesOfPattern(relabel ? target.Relabel(p) : p, answers[good[k]].moves);
      }
      continue;
    }
    // One buffer per thread, reused between calls, since runs work at the same time. Only the
    // first length[k] characters of an entry are copied out.
    static thread_local MoveString moves[kBatch];
    int length[kBatch];
    store_->table().MovesMany(rank, reached, moves, length);
    for (int k = 0; k < reached; k++) {
      Answer& answer = answers[good[k]];
      answer.distance = length[k];
      std::memcpy(answer.moves, moves[k], static_cast<std::size_t>(length[k]));
    }
  }
}

PatternFault Study::EachShortest(const Pattern& P, const Target& target, const EachString& each) const {
  assert(complete());
  const PatternFault fault = FindFault(shape(), P.data());
  if (fault.fault != Fault::None) return fault;
  const std::int64_t r = RankOf(target.Relabel(P));
  if (!ReachedRank(r)) return UnreachableFault(shape());
  store_->table().EachShortest(r, each);
  return fault;
}

// The callback returns false to end the walk once the store is full. Because more is set only when
// a further string arrives, exactly kMostShortest strings leave it false.
PatternFault Study::Shortest(const Pattern& P, ShortestStrings& found, const Target& target) const {
  found.count = 0;
  found.length = 0;
  found.more = false;
  return EachShortest(P, target, [&](const char* moves, int length) {
    if (found.count == kMostShortest) {
      found.more = true;
      return false;
    }
    std::memcpy(found.moves[found.count++], moves, static_cast<std::size_t>(length));
    found.length = length;
    return true;
  });
}

// A faulty or unreachable pattern gives an empty count with no reason; FaultOf or EachShortest
// report one.
PathCount Study::CountShortest(const Pattern& P, const Target& target) const {
  assert(complete());
  if (FindFault(shape(), P.data()).fault != Fault::None) return {};
  const std::int64_t r = RankOf(target.Relabel(P));
  if (!ReachedRank(r)) return {};
  // Within what a build may take of the machine, beside the table itself.
  const std::uint64_t limit = BuildLimit(MachineBytes());
  const std::uint64_t table = store_->cell_bytes();
  // A limit of 0 is taken as no limit. Otherwise the table's own bytes come off first: limit 8 and
  // table 3 leave 5, while a table as large as the limit leaves 0 rather than wrapping round.
  const CountBudget budget{limit == 0 ? UINT64_MAX : limit > table ? limit - table : 0, store_->level_sizes()};
  return store_->table().CountShortest(r, budget);
}

// Ranks are taken as already valid and reached: nothing is tested here, and each answer is marked
// as having no fault.
void Study::AnswerRanks(const std::int64_t* r, int count, Answer* answers) const {
  assert(complete());
  // So few are answered by making their moves, as SolveMany does.
  constexpr int kFew = 8;
  if (count < kFew) {
    for (int i = 0; i < count; i++) {
      Pattern P{};
      PatternOf(r[i], P);
      answers[i].fault = kNoFault;
      answers[i].distance = store_->table().MovesOfPattern(P, answers[i].moves);
    }
    return;
  }
  constexpr int kBatch = 256;
  static thread_local MoveString moves[kBatch];
  int length[kBatch];
  for (int start = 0; start < count; start += kBatch) {
    const int n = std::min(kBatch, count - start);
    store_->table().MovesMany(r + start, n, moves, length);
    for (int i = 0; i < n; i++) {
      Answer& answer = answers[start + i];
      answer.fault = kNoFault;
      answer.distance = length[i];
      std::memcpy(answer.moves, moves[i], static_cast<std::size_t>(length[i]));
    }
  }
}

void Study::AnswerRank(std::int64_t r, Answer& answer) const {
  assert(complete() && r >= 0 && r < RanksOf(shape()));
  answer.fault = kNoFault;
  answer.distance = store_->table().Moves(r, answer.moves);
}

void Study::EachPattern(int level, const EachListed& each) const { EachPatternOfPart(level, 0, 1, each); }

// Rounds up, so no part exceeds the given number of ranks: 2500 ranks at 1000 a part make 3 parts.
// A table that keeps its ranks as a list is given whole, as one part. The argument must be above
// zero.
int Study::ListingParts(std::int64_t ranks) const {
  std::int64_t listed = 0;
  if (store_->table().ListedRanks(listed)) return 1;
  return static_cast<int>(std::max<std::int64_t>(1, (RanksOf(shape()) + ranks - 1) / ranks));
}

void Study::EachListedRank(const std::int64_t* rank, std::int64_t listed, int level, const EachListed& each) const {
  const DistanceTable& table = store_->table();
  Pattern P{};
  Answer answer{};
  bool first = true;
  for (std::int64_t i = 0; i < listed; i++) {
    if (level >= 0 && !table.IsAt(rank[i], level)) continue;
    Pattern Q{};
    PatternOf(rank[i], Q);
    // The ranks here may lie far apart, so the first changed position is found by comparing with
    // the last pattern given. The first pattern reports 0, as all of it is new.
    const int changed = first ? 0 : static_cast<int>(std::mismatch(P.begin(), P.end(), Q.begin()).first - P.begin());
    first = false;
    P = Q;
    answer.distance = table.Moves(rank[i], answer.moves);
    if (!each(P, changed, answer)) return;
  }
}

// A negative level lists every reached pattern. The callback gets the first position that differs
// from the pattern it was last given, so it can keep the unchanged front; returning false ends
// this part.
void Study::EachPatternOfPart(int level, int part, int parts, const EachListed& each) const {
  assert(complete() && part >= 0 && part < parts);
  const DistanceTable& table = store_->table();
  const Shape of = shape();
  const std::int64_t ranks = RanksOf(of);
  int changed = 0;  // the first position changed since the last pattern given
  Answer answer{};
  std::int64_t listed = 0;
  if (const std::int64_t* rank = table.ListedRanks(listed)) {
    // Part 0 gives the whole list and other parts give nothing, so no pattern is listed twice.
    if (part == 0) EachListedRank(rank, listed, level, each);
    return;
  }
  // The remainder goes one rank each to the first parts, leaving no gap or overlap: 10 ranks in 3
  // parts are 0 to 3, 4 to 6 and 7 to 9.
  const std::int64_t begin = ranks / parts * part + std::min<std::int64_t>(part, ranks % parts);
  const std::int64_t end = begin + (ranks / parts) + (part < ranks % parts ? 1 : 0);
  if (begin == end) return;
  Pattern P{};
  PatternOf(begin, P);
  for (std::int64_t r = begin; r < end; r++) {
    if (level < 0 ? table.Reached(r) : table.IsAt(r, level)) {
      answer.distance = table.Moves(r, answer.moves);
      if (!each(P, changed, answer)) return;
      // Reset to past the last position, so the minimum below starts afresh after each pattern
      // given.
      changed = of.pieces;
    }
    // The minimum also runs over skipped ranks: if steps change from positions 5, 2 and 6 before
    // the next match, it is told 2. The last rank is not stepped past, so P never leaves the part.
    if (r + 1 < end) changed = std::min(changed, NextInRankOrder(of, P.data()));
  }
}

}  // namespace solver
