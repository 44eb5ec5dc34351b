#pragma once

#include <iosfwd>

#include "command/table.h"

namespace solver {

// The one option loop, for any program's command: reads args, the words
// after the command's name, into parsed (whose program names the usage
// errors), as entry's options and operands allow. Options come anywhere
// before "--", each at most once, a value after "=" or as the next word;
// every other word is an operand. Returns 2 after one line on err for a
// usage error, else 0; help says that --help was asked, alone.
int ReadCommandLine(const CommandSpec& entry, int count, const char* const* args, Arguments& parsed, std::ostream& err,
                    bool& help);

// The command line: `solver COMMAND ...`, `--help` and `--version`. args are
// the words after the program's name. Returns the exit status: 0 done, 1 a
// rejected line or pattern, or a failure, 2 a usage error (then nothing is
// built). interactive says that standard output is a terminal, where every
// answer is flushed as soon as it is written; progress that standard error
// is one, where a long build shows how far it is.
int RunCommand(int count, const char* const* args, std::istream& in, std::ostream& out, std::ostream& err,
               bool interactive, bool progress);

}  // namespace solver
