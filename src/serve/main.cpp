#include <unistd.h>

#include <cstring>
#include <iostream>
#include <vector>

#include "command/command.h"
#include "command/serve_command.h"
#include "command/solve.h"
#include "command/table.h"
#include "console/console.h"
#include "serve/serve.h"

// solver-serve [OPTIONS]: what `solver serve [OPTIONS]` runs, with the same
// options and the same words. The command line's option loop reads them;
// the server itself knows nothing of it.

namespace solver {
namespace {

int RunServe(const Arguments& args, Console& console) {
  if (const int status = TableOptionsClash(args, console)) return status;
  ServeOptions options;
  if (args.Has("--listen")) {
    options.where = args.Value("--listen");
    if (!ParseListen(options.where, options.address)) return BadValue(console.err, args, "--listen");
  }
  if (const int status = ReadShape(args, console, options.shape)) return status;
  options.tables = ChoiceOf(args);
  return Serve(options, console.out, console.err);
}

}  // namespace
}  // namespace solver

int main(int argc, char** argv) {
  solver::AddCommand(solver::ServeCommand(&solver::RunServe));
  solver::ConsoleInput input(STDIN_FILENO);
  solver::ConsoleOutput output(STDOUT_FILENO);
  std::istream in(&input);
  std::ostream out(&output);
  std::vector<const char*> args = {"serve"};
  for (int i = 1; i < argc; i++) args.push_back(argv[i]);
  const int status = solver::RunCommand(static_cast<int>(args.size()), args.data(), in, out, std::cerr, false);
  out.flush();
  return status;
}
