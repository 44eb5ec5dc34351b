#pragma once

#include <atomic>
#include <memory>

#include "pattern/result.h"
#include "pattern/target.h"
#include "study/study.h"

// What answers a shape, chosen here and nowhere else: its table, kept in
// its file or built now, or a search guided by pattern databases, by the
// rule that `solver solve --help` words. Every face opens one answerer for
// its shape and asks it; a new way of answering is a function here. What
// only a table gives (every shortest string, their count, a level, the
// listing) is asked of table().

namespace solver {

class SearchedStudy;

// What a face asks of the rule beyond one answer a pattern.
struct AnswerNeeds {
  bool search = false;  // by search wherever a search answers: solve --search
  bool table = false;   // what only a table gives: never by search
};

enum class AnsweredBy { kTable, kSearch };

// The rule. By search where asked; else from the table where it is
// needed (which is then refused where it does not fit, as any table is);
// else by search where the table does not fit this machine, or where its
// file is not kept and would take more than seconds to build.
AnsweredBy WayOf(Shape shape, const TableChoice& choice, const AnswerNeeds& needs);

// Whether the shape's table fits this machine at all.
bool TableFits(Shape shape);

// The fault of P towards target, the moves never reaching it included, told
// from the shape alone: what every face checks before anything is built or
// read.
PatternFault FaultBeforeOpening(Shape shape, const Pattern& P, const Target& target);

class Answerer {
 public:
  Answerer();
  ~Answerer();
  Answerer(const Answerer&) = delete;
  Answerer& operator=(const Answerer&) = delete;
  Answerer(Answerer&&) = delete;
  Answerer& operator=(Answerer&&) = delete;

  // Opens what the rule chooses for the shape: the table from the choice's
  // file (table()'s settings, made before, apply), or built and written
  // there, or the search's databases beside it; on_step as their builds go
  // on, and what became of the files in report.
  Outcome Open(Shape shape, const TableChoice& choice, const AnswerNeeds& needs, TableReport& report,
               const OnBuildStep& on_step = {});
  // The classic shape's full tables, the move codes, whose levels the
  // dialogue builds one at a time (table().BuildLevel).
  Outcome OpenClassic();

  Shape shape() const;
  bool searches() const { return by_ == AnsweredBy::kSearch; }

  // The table, for what only it answers, and for its settings before Open.
  const Study& table() const { return *study_; }
  Study& table() { return *study_; }

  // The answer for P towards target, or its fault. A search stops once
  // *stop is set, and says so in `stopped`; on_step is told how far it is;
  // share, where given, holds the cores it shares (SearchedStudy::Solve).
  Answer Solve(const Pattern& P, const Target& target, const std::atomic<bool>* stop, bool& stopped,
               const OnSearchProgress& on_step = {}, const std::atomic<int>* share = nullptr) const;
  Answer Solve(const Pattern& P, const Target& target) const {
    bool stopped = false;
    return Solve(P, target, nullptr, stopped);
  }
  // The answers of P[0..count) in answers[0..count): from the table on
  // every core, or several searches at once, each on its share of the
  // cores. Returns how many from the first are answered, fewer where *stop
  // stopped a search.
  int SolveMany(const Pattern* P, int count, Answer* answers, const Target& target,
                const std::atomic<bool>* stop = nullptr) const;
  // The answer where P is at most `most` moves from target, or its fault,
  // found at once on the calling thread alone; false, and nothing found,
  // where a search would go farther than that.
  bool SolveNear(const Pattern& P, const Target& target, int most, Answer& answer) const;
  // A short answer for P at once, and the fewest moves proven: by a fast
  // search (SearchedStudy::SolveFast) where it searches; from the table
  // where it holds one, whose answer is shortest, its bound its length.
  FastAnswer SolveFast(const Pattern& P, const Target& target, const std::atomic<bool>* stop, bool& stopped) const;

 private:
  AnsweredBy by_ = AnsweredBy::kTable;
  std::unique_ptr<Study> study_;
  std::unique_ptr<SearchedStudy> searched_;
};

}  // namespace solver
