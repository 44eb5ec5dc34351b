#pragma once

#include "command/table.h"

namespace solver {

// Applies the moves of every line of standard input, as solve writes them,
// to the line's pattern; a bad line is told on standard error with its number
// and skipped. Returns 1 if a line was rejected, else 0.
int ApplyLines(Shape shape, bool steps, Console& console);

}  // namespace solver
