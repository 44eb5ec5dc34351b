/*
 * Routes each question about a pattern to one of two back ends, a table study or a search guided
 * by databases. Open applies the rule and starts the chosen one; from then on the answering
 * methods test whether searched_ is set and otherwise fall through to study_. The table path has
 * no use for the stop flag, progress calls or core share, so those reach the search alone.
 */
#include "study/answerer.h"

#include "pattern/check.h"
#include "pattern/reach.h"
#include "study/memory.h"
#include "study/searched.h"

namespace solver {

// The order settles conflicts: with both needs set, search wins. TableKept is asked only when the
// build would take longer than seconds.
AnsweredBy WayOf(Shape shape, const TableChoice& choice, const AnswerNeeds& needs) {
  if (needs.search) return AnsweredBy::kSearch;
  if (needs.table) return AnsweredBy::kTable;
  if (!TableFits(shape)) return AnsweredBy::kSearch;
  return BuildsInSeconds(shape) || TableKept(shape, choice) ? AnsweredBy::kTable : AnsweredBy::kSearch;
}

bool TableFits(Shape shape) { return FitsMemory(shape, MachineBytes()).ok(); }

// FindFault goes first, so only a well-formed pattern is relabelled and tested against the move
// group.
PatternFault FaultBeforeOpening(Shape shape, const Pattern& P, const Target& target) {
  if (const PatternFault fault = FindFault(shape, P.data()); fault.fault != Fault::None) return fault;
  if (!MoveGroupOf(shape).Reaches(target.Relabel(P).data())) return UnreachableFault(shape);
  return kNoFault;
}

Answerer::Answerer() : study_(std::make_unique<Study>()) {}

// Defined here because the header only forward-declares SearchedStudy, and unique_ptr needs the
// complete type to delete it.
Answerer::~Answerer() = default;

Outcome Answerer::Open(Shape shape, const TableChoice& choice, const AnswerNeeds& needs, TableReport& report,
                       const OnBuildStep& on_step) {
  by_ = WayOf(shape, choice, needs);
  if (by_ == AnsweredBy::kTable) return study_->StartCompact(shape, choice, report, on_step);
  auto searched = std::make_unique<SearchedStudy>();
  Outcome started = searched->Start(shape, choice, report, on_step);
  // Kept only after a successful start, so a failed one never becomes the back end that answers.
  if (started) searched_ = std::move(searched);
  return started;
}

Outcome Answerer::OpenClassic() {
  by_ = AnsweredBy::kTable;
  return study_->Start();
}

Shape Answerer::shape() const { return searched_ ? searched_->shape() : study_->shape(); }

Answer Answerer::Solve(const Pattern& P, const Target& target, const std::atomic<bool>* stop, bool& stopped,
                       const OnSearchProgress& on_step, const std::atomic<int>* share) const {
  stopped = false;
  if (searched_) return searched_->Solve(P, target, stop, stopped, on_step, share);
  return study_->Solve(P, target);
}

int Answerer::SolveMany(const Pattern* P, int count, Answer* answers, const Target& target,
                        const std::atomic<bool>* stop) const {
  if (searched_) return searched_->SolveMany(P, count, answers, target, stop);
  study_->SolveMany(P, count, answers, target);
  return count;
}

FastAnswer Answerer::SolveFast(const Pattern& P, const Target& target, const std::atomic<bool>* stop,
                               bool& stopped) const {
  stopped = false;
  if (searched_) return searched_->SolveFast(P, target, stop, stopped);
  FastAnswer fast;
  fast.answer = study_->Solve(P, target);
  fast.bound = fast.answer.distance;
  return fast;
}

// With most = 6, the report of bound 7 sets the flag that stops the search, and the result is
// false.
bool Answerer::SolveNear(const Pattern& P, const Target& target, int most, Answer& answer) const {
  bool stopped = false;
  if (!searched_) {
    answer = study_->Solve(P, target);
    return true;
  }
  // Each bound is told as its iteration begins, and a search that shallow
  // runs on this thread alone, so none goes past most; nor is a build of
  // the deep databases waited for.
  std::atomic<bool> farther{false};
  answer = searched_->Solve(P, target, &farther, stopped, [&](const SearchProgress& at) {
    if (at.database != 0 || at.bound > most) farther.store(true, std::memory_order_relaxed);
  });
  return !stopped;
}

}  // namespace solver
