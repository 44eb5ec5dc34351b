#pragma once

#include <atomic>

#include "command/progress.h"
#include "command/table.h"
#include "study/searched.h"
#include "study/study.h"

namespace solver {

struct SolveOptions {
  Shape shape = kClassic;
  bool all = false;                         // every shortest string, a line each
  bool count = false;                       // a fourth field: how many shortest strings there are
  Target target{kClassic};                  // where the moves lead, the solved pattern unless --to
  const SearchedStudy* searched = nullptr;  // answers by search, not from the study's table
  const std::atomic<bool>* stop = nullptr;  // ends a search once set
  ProgressLine* progress = nullptr;         // where a search shows how far it is, at a terminal
};

// Answers every line of standard input from the complete list, in input
// order; a bad line is told on standard error with its number and skipped.
// Returns 1 if a line was rejected, else 0.
int AnswerLines(const Study& study, const SolveOptions& options, Console& console);

// Starts the tables and builds every level, or says why not: false then.
bool StartComplete(Study& study, Console& console);

// Starts the distances of the shape, from the file that --tables names, or
// the cache unless --no-cache, and tells what became of the file, then and
// later; false if even memory for them cannot be had. A file is read whole
// unless `reads` is OnDemand: then a chunk at a time, as answers need them.
enum class Reads { Whole, OnDemand };
bool StartAnswers(Study& study, Shape shape, const Arguments& args, Console& console, Reads reads);

// Reads or builds the search's databases for the shape, with progress at a
// terminal and the notes of their files; false, told, if they cannot be had.
bool StartSearch(SearchedStudy& searched, Shape shape, const Arguments& args, Console& console);

// Says that a search was stopped by a signal (nothing where its reader is
// gone); returns the status to end with, 128 plus the signal.
int Stopped(Console& console);

// The choice of table file that --tables and --no-cache make.
TableChoice ChoiceOf(const Arguments& args);

// What every command that answers from the tables reads first, else the
// usage problem: that --tables and --no-cache agree, the shape, and --level
// (-1 when not given).
struct TableOptions {
  Shape shape;
  int level;
};
Result<TableOptions> ReadTableOptions(const Arguments& args);

// Whether --tables and --no-cache agree: not both given, and a file's name
// that is no folder's; else the usage problem.
Outcome TableOptionsAgree(const Arguments& args);

}  // namespace solver
