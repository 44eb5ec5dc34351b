#include "study/searched.h"

#include <algorithm>
#include <new>

#include "pattern/reach.h"

namespace solver {

Outcome SearchedStudy::Start(Shape shape, const OnBuildStep& on_step) {
  // Each database's levels, told as one build's chunks scanned.
  BuildStep step{1, 0, 0};
  OnChunk on_chunk;
  if (on_step)
    on_chunk = [&] {
      step.done++;
      on_step(step);
    };
  try {
    searcher_ = std::make_unique<Searcher>(shape, on_chunk);
  } catch (const std::bad_alloc&) {
    return Failure{"cannot obtain the memory of the search's pattern databases"};
  }
  return Done{};
}

Answer SearchedStudy::Solve(const Pattern& P, const Target& target, const std::atomic<bool>* stop, bool& stopped,
                            const OnSearchStep& on_step) const {
  const Shape of = searcher_->shape();
  Answer answer;
  stopped = false;
  if (const PatternFault fault = FindFault(of, P.data()); fault.fault != Fault::None) {
    answer.fault = fault;
    return answer;
  }
  const Pattern relabelled = target.Relabel(P);
  if (!MoveGroupOf(of).Reaches(relabelled.data())) {
    answer.fault = UnreachableFault(of);
    return answer;
  }
  const Searched found = searcher_->Solve(relabelled, stop, on_step);
  stopped = found.stopped;
  answer.distance = found.distance;
  std::copy(found.moves, found.moves + found.distance, answer.moves);
  return answer;
}

}  // namespace solver
