#pragma once

#include <atomic>
#include <memory>

#include "pattern/result.h"
#include "pattern/target.h"
#include "search/ida.h"
#include "study/study.h"

// Answers without a table: a search guided by pattern databases
// (search/ida.h), for a shape whose table does not fit or is not wanted.
// The same answers as a table's, in distance; of the shortest strings, the
// first in move order.

namespace solver {

class SearchedStudy {
 public:
  // Builds the shape's databases in memory, on_step called as each level's
  // scan of each goes on.
  Outcome Start(Shape shape, const OnBuildStep& on_step = {});

  Shape shape() const { return searcher_->shape(); }

  // The answer for P towards the target; the fault of P if it is no
  // reachable pattern. `stopped` says the search was stopped by *stop.
  Answer Solve(const Pattern& P, const Target& target, const std::atomic<bool>* stop, bool& stopped,
               const OnSearchStep& on_step = {}) const;

 private:
  std::unique_ptr<Searcher> searcher_;
};

}  // namespace solver
