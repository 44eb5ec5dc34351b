#include <unistd.h>

#include <cstring>
#include <iostream>

#include "command/command.h"
#include "command/console.h"
#include "dialogue/dialogue.h"
#include "levels/tables.h"

// Without arguments the program is the menu dialogue; with them, the command
// line. Either way it reads and writes the console through stream buffers
// that tell a failed read from the end of the input and end the process when
// a write fails.

namespace {

int RunDialogue(std::istream& in, std::ostream& out, std::ostream& err) {
  Tables tables{};
  if (!StartTables(tables, err)) return 1;
  Dialogue(tables, 1, in, out, err);
  ReleaseTables(tables);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ConsoleInput input(STDIN_FILENO);
  ConsoleOutput output(STDOUT_FILENO);
  std::istream in(&input);
  std::ostream out(&output);
  int status = argc > 1 ? RunCommand(argc - 1, argv + 1, in, out, std::cerr, isatty(STDOUT_FILENO) == 1)
                        : RunDialogue(in, out, std::cerr);
  out.flush();
  if (input.error() != 0) {
    std::cerr << "solver: read error: " << std::strerror(input.error()) << std::endl;
    status = 1;
  }
  return status;
}
