#pragma once

#include "command/table.h"
#include "study/study.h"

namespace solver {

// Answers every line of standard input from the complete list, in input
// order; a bad line is told on standard error with its number and skipped.
// Returns 1 if a line was rejected, else 0.
int AnswerLines(const Study& study, bool all, Console& console);

// Starts the tables and builds every level, or says why not: false then.
bool StartComplete(Study& study, Console& console);

}  // namespace solver
