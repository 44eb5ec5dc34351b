#pragma once

#include <iosfwd>
#include <vector>

#include "levels/level.h"
#include "levels/tables.h"

// The commands behind RunCommand, each given arguments already checked.

// Obtains the tables and builds every level, showing nothing; the size of
// each level goes into level_size[0..kLevels]. False, with the reason on
// err, if the tables cannot be had.
bool BuildAll(Tables& tables, int* level_size, std::ostream& err);

// Answers `pattern` (twelve numbers) or, if it is empty, every line of in.
int Solve(const std::vector<int>& pattern, bool all, std::istream& in, std::ostream& out, std::ostream& err,
          bool interactive);

// Every pattern, or (level 0 to 15) those of one level.
int List(int level, std::ostream& out, std::ostream& err);

// Answers every line of in from the complete list; 1 if a line was
// rejected, else 0.
int AnswerLines(const Tables& tables, bool all, std::istream& in, std::ostream& out, std::ostream& err,
                bool interactive);

int PlotLevels(std::ostream& out, std::ostream& err);
