#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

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
  // Reads the shape's databases from their files beside the shape's table
  // file (the choice's, by default the cache's), or builds them and writes
  // them there, or builds them in memory (--no-cache); on_step is called as
  // each level's scan of each goes on. A damaged file is built again, as a
  // table file is, with the same notes in report.
  Outcome Start(Shape shape, const TableChoice& choice, TableReport& report, const OnBuildStep& on_step = {});
  // The file of the database of those pieces beside the table file at
  // path: PATH.placed-2-3-4 for pieces 2, 3 and 4.
  static std::string DatabasePath(const std::string& path, const std::vector<int>& pieces);

  Shape shape() const { return searcher_->shape(); }

  // The answer for P towards the target; the fault of P if it is no
  // reachable pattern. `stopped` says the search was stopped by *stop.
  Answer Solve(const Pattern& P, const Target& target, const std::atomic<bool>* stop, bool& stopped,
               const OnSearchStep& on_step = {}) const;

 private:
  std::unique_ptr<Searcher> searcher_;
};

}  // namespace solver
