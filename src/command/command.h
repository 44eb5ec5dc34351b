#pragma once

#include <iosfwd>

#include "levels/tables.h"

// The command line: `solver solve ...`, `solver list ...`, `solver levels`,
// `--help` and `--version`. args are the words after the program's name.
// Returns the exit status: 0 done, 1 a rejected pattern or a failure, 2 a
// usage error (then nothing is built). interactive says that standard output
// is a terminal, where every answer is flushed as soon as it is written.
// Start-up of either face: obtains the tables and seeds the solved pattern,
// or says on err that the memory cannot be had and returns false.
bool StartTables(Tables& tables, std::ostream& err);

int RunCommand(int count, const char* const* args, std::istream& in, std::ostream& out, std::ostream& err,
               bool interactive);
