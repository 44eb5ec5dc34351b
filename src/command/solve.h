#pragma once

#include <atomic>

#include "command/progress.h"
#include "command/table.h"
#include "study/answerer.h"
#include "study/study.h"

namespace solver {

struct SolveOptions {
  Shape shape = kClassic;
  bool all = false;                         // every shortest string, a line each
  bool count = false;                       // a fourth field: how many shortest strings there are
  bool fast = false;                        // a short answer at once, and a fourth field: its bound
  Target target{kClassic};                  // where the moves lead, the solved pattern unless --to
  const Answerer* searched = nullptr;       // where it answers by search, not from the study's table
  const std::atomic<bool>* stop = nullptr;  // ends a search once set
  ProgressLine* progress = nullptr;         // where a search shows how far it is, at a terminal
};

// Answers every line of standard input from the complete list, in input
// order; a bad line is told on standard error with its number and skipped.
// Returns 1 if a line was rejected, else 0.
int AnswerLines(const Study& study, const SolveOptions& options, Console& console);

// Starts the tables and builds every level, or says why not: false then.
bool StartComplete(Answerer& answerer, Console& console);

// Opens the answerer of the shape, by the rule (study/answerer.h): the
// distances from the file that --tables names, or the cache unless
// --no-cache, or the search's databases beside it; with progress at a
// terminal, and tells what became of the files, then and later; false,
// told, if they cannot be had. A table file is read whole unless `reads` is
// OnDemand: then a chunk at a time, as answers need them.
enum class Reads { Whole, OnDemand };
bool StartAnswers(Answerer& answerer, Shape shape, const Arguments& args, Console& console, Reads reads,
                  const AnswerNeeds& needs);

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
