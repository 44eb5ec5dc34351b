#pragma once

#include "command/table.h"

// The commands of the table, each given its arguments as the option loop
// read them.

namespace solver {

int RunSolve(const Arguments& args, Console& console);
int RunList(const Arguments& args, Console& console);
int RunLevels(const Arguments& args, Console& console);
int RunApply(const Arguments& args, Console& console);
int RunRandom(const Arguments& args, Console& console);
int RunCache(const Arguments& args, Console& console);

}  // namespace solver
