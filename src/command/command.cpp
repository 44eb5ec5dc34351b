/*
 * Turns the words of a command line into the run of one command and an exit status. RunCommand
 * answers --help and --version itself, else looks the first word up in Commands() and hands the
 * words after it to RunOne. There ReadCommandLine sorts them into operands and options, and the
 * command runs only if that returned 0 and no help was asked. A non-zero status means that the
 * complaint is already written, so callers just pass it on.
 */
#include "command/command.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

#include "command/table.h"
#include "console/console.h"
#include "text/number.h"
#include "text/tokens.h"

#ifndef SOLVER_VERSION
// Must be a string literal, since --version joins it to the literal before it at compile time.
#define SOLVER_VERSION "0"
#endif

namespace solver {

namespace {

bool IsHelp(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

// A word that starts with '-' and is no number is an option.
bool IsOption(const char* arg) {
  int value = 0;
  NumberItem item;
  // "--" and "--help" can pass this test too, so ReadCommandLine has to look for them before it
  // calls ReadOption.
  return arg[0] == '-' && ArgumentNumber(arg, value, item) == Item::NotNumber;
}

// Nothing may follow --help or --version. before is what the complaint
// says first: the program's name, then the command's, if any.
int Extra(std::ostream& err, const std::string& before, int count, const char* const* args, int at) {
  if (at + 1 >= count) return 0;
  // The hint keeps only what stands before the first colon: "solver: list: " suggests 'solver
  // --help'.
  err << before << "unexpected argument " << Quoted(args[at + 1]) << " after " << args[at] << "; try '"
      << before.substr(0, before.find(':')) << " --help'" << std::endl;
  return 2;
}

// Reads the option at args[i] (and its value, which may be the next word,
// moving i past it) into parsed; returns a usage error's status, or 0.
int ReadOption(const CommandSpec& entry, int count, const char* const* args, int& i, Arguments& parsed,
               std::ostream& err) {
  const char* arg = args[i];
  const char* equals = std::strchr(arg, '=');
  const std::string name = equals ? std::string(arg, equals) : std::string(arg);
  const auto option =
      std::find_if(entry.options.begin(), entry.options.end(), [&](const OptionSpec& o) { return name == o.name; });
  if (option == entry.options.end()) return Usage(err, parsed, "unknown option " + Quoted(arg));
  if (parsed.Has(option->name)) return Usage(err, parsed, name + " given twice");
  std::string value;
  if (option->value == nullptr) {
    if (equals) return Usage(err, parsed, name + " takes no value");
  } else if (equals) {
    // "--seed=" gives an empty value here and leaves the next word alone.
    value = equals + 1;
  } else if (i + 1 < count) {
    // The next word is taken whatever it looks like, even with a leading '-'. As i is the caller's
    // loop index, that word is not read again as an operand.
    value = args[++i];
  } else {
    return Usage(err, parsed, name + " needs " + Needs(*option));
  }
  // The two lists grow together, a flag adding an empty value, so that an option and its value
  // share an index.
  parsed.given.emplace_back(option->name);
  parsed.values.push_back(value);
  return 0;
}

int RunOne(const CommandSpec& entry, int count, const char* const* args, Console& console) {
  Arguments parsed{entry.name, &entry, {}, {}, {}};
  bool help = false;
  if (const int status = ReadCommandLine(entry, count, args, parsed, console.err, help)) return status;
  if (!help) return entry.run(parsed, console);
  console.out << UsageText() << std::flush;
  return 0;
}

}  // namespace

int ReadCommandLine(const CommandSpec& entry, int count, const char* const* args, Arguments& parsed, std::ostream& err,
                    bool& help) {
  help = false;
  bool options = true;
  for (int i = 0; i < count; i++) {
    const char* arg = args[i];
    if (!options || !IsOption(arg)) {
      if (!entry.operands) return Usage(err, parsed, "unexpected argument " + Quoted(arg));
      parsed.operands.push_back(arg);
    } else if (std::strcmp(arg, "--") == 0) {
      options = false;
    } else if (IsHelp(arg)) {
      // Set even when Extra then returns 2, so the status has to be tested before help. Words
      // before --help have been read by now, and a mistake among them is reported instead.
      help = true;
      return Extra(err, parsed.program + std::string(": ") + entry.name + ": ", count, args, i);
    } else if (const int status = ReadOption(entry, count, args, i, parsed, err)) {
      return status;
    }
  }
  return 0;
}

int RunCommand(int count, const char* const* args, std::istream& in, std::ostream& out, std::ostream& err,
               bool interactive, bool progress) {
  Console console{in, out, err, interactive, progress};
  const char* command = count > 0 ? args[0] : "";
  if (IsHelp(command)) {
    if (const int status = Extra(err, std::string(kProgram) + ": ", count, args, 0)) return status;
    out << UsageText() << std::flush;
    return 0;
  }
  if (std::strcmp(command, "--version") == 0) {
    if (const int status = Extra(err, std::string(kProgram) + ": ", count, args, 0)) return status;
    out << kProgram << " " SOLVER_VERSION << std::endl;
    return 0;
  }
  for (const CommandSpec& entry : Commands())
    if (std::strcmp(command, entry.name) == 0) return RunOne(entry, count - 1, args + 1, console);
  if (command[0] == '-') return Usage(err, "unknown option " + Quoted(command));
  return Usage(err, "unknown command " + Quoted(command));
}

}  // namespace solver
