#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pattern/result.h"
#include "pattern/target.h"
#include "study/study.h"

// Answers without a table: a search guided by pattern databases
// (search/ida.h), for a shape whose table does not fit or is not wanted.
// The same answers as a table's, in distance; of the shortest strings, the
// first in move order.

namespace solver {

class Searcher;

class SearchedStudy {
 public:
  SearchedStudy();
  ~SearchedStudy();
  SearchedStudy(const SearchedStudy&) = delete;
  SearchedStudy& operator=(const SearchedStudy&) = delete;
  SearchedStudy(SearchedStudy&&) = delete;
  SearchedStudy& operator=(SearchedStudy&&) = delete;

  // Reads the shape's databases from their files beside the shape's table
  // file (the choice's, by default the cache's), or builds them and writes
  // them there, or builds them in memory (--no-cache); on_step is called as
  // each level's scan of each goes on. A damaged file is built again, as a
  // table file is, with the same notes in report.
  Outcome Start(Shape shape, const TableChoice& choice, TableReport& report, const OnBuildStep& on_step = {});
  // The file of the database of those pieces beside the table file at
  // path: PATH.placed-2-3-4 for pieces 2, 3 and 4.
  static std::string DatabasePath(const std::string& path, const std::vector<int>& pieces);

  Shape shape() const;

  // The answer for P towards the target; the fault of P if it is no
  // reachable pattern. `stopped` says the search was stopped by *stop.
  // A search that the quick databases leave long gets the deep ones
  // (DeepDatabasePieces), read from their files beside the quick ones, or
  // built and written there, and kept for the answers after.
  // share, where given, holds the cores it splits each iteration among
  // as the iteration starts; else every core.
  Answer Solve(const Pattern& P, const Target& target, const std::atomic<bool>* stop, bool& stopped,
               const OnSearchProgress& on_step = {}, const std::atomic<int>* share = nullptr) const;
  // The answers of P[0..count) in answers[0..count), several found at
  // once: each search on its share of the cores, one a core where there are
  // as many patterns, rather than each on every core in turn. Returns how
  // many from the first are answered, fewer where *stop stopped a search.
  int SolveMany(const Pattern* P, int count, Answer* answers, const Target& target,
                const std::atomic<bool>* stop) const;
  // A short answer for P at once (search/fast.h), not always shortest,
  // and the best lower bound of its distance proven on the way; by the
  // deep databases where they are held already, else by the quick ones.
  FastAnswer SolveFast(const Pattern& P, const Target& target, const std::atomic<bool>* stop, bool& stopped) const;

 private:
  Answer SolveOn(const Pattern& P, const Target& target, const std::atomic<bool>* stop, bool& stopped,
                 const OnSearchProgress& on_step, int threads, const std::atomic<int>* share = nullptr) const;
  // The searcher of the deep databases, obtained now if need be; null if
  // they cannot be had. Stopped as a build is, by *stop; on_step is told
  // how far their build is.
  const Searcher* Deep(const std::atomic<bool>* stop, const OnSearchProgress& on_step) const;
  // The nodes a search on the quick databases may take before the deep
  // ones are obtained; 0 where there are none to obtain.
  std::int64_t QuickNodes() const;

  std::unique_ptr<Searcher> searcher_;
  std::string table_;  // the table file the databases' files go beside, "" for none
  mutable std::mutex deep_state_;
  mutable std::unique_ptr<Searcher> deep_;
  mutable bool deep_failed_ = false;  // they could not be had: the quick ones go on alone
};

}  // namespace solver
