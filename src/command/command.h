#pragma once

#include <iosfwd>

namespace solver {

// The command line: `solver COMMAND ...`, `--help` and `--version`. args are
// the words after the program's name. Returns the exit status: 0 done, 1 a
// rejected line or pattern, or a failure, 2 a usage error (then nothing is
// built). interactive says that standard output is a terminal, where every
// answer is flushed as soon as it is written; progress that standard error
// is one, where a long build shows how far it is.
int RunCommand(int count, const char* const* args, std::istream& in, std::ostream& out, std::ostream& err,
               bool interactive, bool progress);

}  // namespace solver
