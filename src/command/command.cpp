#include "command/command.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "command/commands.h"
#include "pattern/number.h"

#ifndef SOLVER_VERSION
#define SOLVER_VERSION "0"
#endif

namespace {

const char kUsage[] =
    "Usage: solver                              the menu dialogue\n"
    "       solver solve [--all] [A0 ... A11]\n"
    "       solver list [--level K]\n"
    "       solver levels\n"
    "       solver --help | --version\n"
    "\n"
    "A pattern is twelve numbers, each of 1 to 12 once, 1 first; move m (1 to 6)\n"
    "reverses positions m to m + 5. The commands first build the complete list of\n"
    "all 39916800 patterns (about a second and 334 MB), showing nothing, then:\n"
    "\n"
    "  solve    answers the pattern given, or every line of standard input (one\n"
    "           pattern a line; blank lines and lines starting with # are skipped)\n"
    "  --all    gives every shortest move string of a pattern, one a line\n"
    "  list     writes every pattern in rank order, or those K moves from solved\n"
    "  levels   plots how many patterns lie at each distance\n"
    "\n"
    "solve and list write a line a pattern: the pattern, its distance and its\n"
    "moves, split by tabs; the moves, applied in order, solve the pattern.\n"
    "Exit status: 0 done, 1 a pattern rejected or a failure, 2 a usage error.\n";

// One line on err, and the status of a usage error.
int Usage(std::ostream& err, const std::string& problem) {
  err << "solver: " << problem << "; try 'solver --help'" << std::endl;
  return 2;
}

// The argument as a number: Item::Number with value set, or why not.
Item AsNumber(const char* arg, int& value, NumberItem& item) {
  item = NumberItem{};
  for (const char* c = arg; *c; c++) item.Add(*c);
  if (item.length == 0) return Item::NotNumber;
  return item.Result(value);
}

int SolveCommand(int count, const char* const* args, std::istream& in, std::ostream& out, std::ostream& err,
                 bool interactive) {
  bool all = false;
  bool options = true;  // until "--"
  std::vector<int> pattern;
  std::string out_of_range;  // the first number beyond 32 bits, why it is no pattern
  for (int i = 0; i < count; i++) {
    int value = 0;
    NumberItem item;
    const Item kind = AsNumber(args[i], value, item);
    if (kind == Item::Number) {
      pattern.push_back(value);
    } else if (kind == Item::OutOfRange) {
      pattern.push_back(0);
      if (out_of_range.empty()) out_of_range = item.Fault();
    } else if (options && std::strcmp(args[i], "--all") == 0) {
      all = true;
    } else if (options && std::strcmp(args[i], "--") == 0) {
      options = false;
    } else if (options && args[i][0] == '-') {
      return Usage(err, "solve: unknown option " + Quoted(args[i]));
    } else {
      return Usage(err, "solve: " + item.Fault());
    }
  }
  if (!pattern.empty() && pattern.size() != kPositions)
    return Usage(err, "solve: expected 12 numbers, got " + std::to_string(pattern.size()));
  if (!out_of_range.empty()) {
    err << "solver: " << out_of_range << std::endl;
    return 1;
  }
  return Solve(pattern, all, in, out, err, interactive);
}

int ListCommand(int count, const char* const* args, std::ostream& out, std::ostream& err) {
  int level = -1;
  for (int i = 0; i < count; i++) {
    const char* value = nullptr;
    if (std::strcmp(args[i], "--level") == 0) {
      if (i + 1 == count) return Usage(err, "list: --level needs a number from 0 to 15");
      value = args[++i];
    } else if (std::strncmp(args[i], "--level=", 8) == 0) {
      value = args[i] + 8;
    } else if (args[i][0] == '-') {
      return Usage(err, "list: unknown option " + Quoted(args[i]));
    } else {
      return Usage(err, "list: unexpected argument " + Quoted(args[i]));
    }
    NumberItem item;
    if (AsNumber(value, level, item) != Item::Number || level < 0 || level > kLevels)
      return Usage(err, "list: --level must be a number from 0 to 15, not " + Quoted(value));
  }
  return List(level, out, err);
}

}  // namespace

int RunCommand(int count, const char* const* args, std::istream& in, std::ostream& out, std::ostream& err,
               bool interactive) {
  const std::string command = count > 0 ? args[0] : "";
  if (command == "--help" || command == "-h") {
    out << kUsage << std::flush;
    return 0;
  }
  if (command == "--version") {
    out << "solver " SOLVER_VERSION << std::endl;
    return 0;
  }
  if (command == "solve") return SolveCommand(count - 1, args + 1, in, out, err, interactive);
  if (command == "list") return ListCommand(count - 1, args + 1, out, err);
  if (command == "levels") {
    if (count > 1) return Usage(err, "levels: unexpected argument " + Quoted(args[1]));
    return PlotLevels(out, err);
  }
  if (!command.empty() && command[0] == '-') return Usage(err, "unknown option " + Quoted(command));
  return Usage(err, "unknown command " + Quoted(command));
}
