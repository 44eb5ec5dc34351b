#include <unistd.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <new>

#include "command/command.h"
#include "command/table.h"
#include "console/console.h"
#include "dialogue/dialogue.h"
#include "study/answerer.h"
#include "text/words.h"
#include "threads/stack.h"

#ifdef SOLVER_HAS_SERVE
#include "command/serve_command.h"
#endif

// Without arguments the program is the menu dialogue; with them, the command
// line. Either way it reads and writes the console through stream buffers
// that tell a failed read from the end of the input and a failed write from
// a done one; a face stops once its output is lost.

namespace {

int RunDialogue(std::istream& in, std::ostream& out, std::ostream& err) {
  solver::Answerer answerer;
  if (const solver::Outcome started = answerer.OpenClassic(); !started) {
    solver::Complain(err, started.why());
    return 1;
  }
  solver::Dialogue(answerer.table(), in, out, err);
  return 0;
}

int Run(int argc, char** argv) {
#ifdef SOLVER_HAS_SERVE
  solver::AddCommand(solver::ServeCommand(&solver::StartServer));
#endif
  solver::ConsoleInput input(STDIN_FILENO);
  solver::ConsoleOutput output(STDOUT_FILENO);
  std::istream in(&input);
  std::ostream out(&output);
  const int status = argc > 1 ? solver::RunCommand(argc - 1, argv + 1, in, out, std::cerr, isatty(STDOUT_FILENO) == 1,
                                                   isatty(STDERR_FILENO) == 1)
                              : RunDialogue(in, out, std::cerr);
  return solver::EndConsole(out, input, output, std::cerr, status);
}

// One line on standard error, written with no memory of its own.
void Say(const char* text) {
  for (std::size_t left = std::strlen(text); left > 0;) {
    const ssize_t put = write(STDERR_FILENO, text, left);
    if (put <= 0) return;
    text += put;
    left -= static_cast<std::size_t>(put);
  }
}

}  // namespace

// Whatever memory, a thread or the system fails to give, wherever it is
// asked for, ends the program with one line and status 1, never a signal
// or std::terminate. The stack is grown first, while the address space has
// room for it, so that an exception's unwinding never runs out of stack.
int main(int argc, char** argv) {
  solver::GrowStack();
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    Say("solver: out of memory\n");
  } catch (const std::exception& failed) {
    Say("solver: ");
    Say(failed.what());
    Say("\n");
  }
  return 1;
}
