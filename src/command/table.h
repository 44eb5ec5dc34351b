#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "console/console.h"
#include "pattern/result.h"
#include "pattern/shape.h"

// The table of commands: each command's name, synopsis, help and options,
// from which the one option loop reads the arguments and the usage text is
// made.

namespace solver {

struct OptionSpec {
  const char* name = "";        // "--level"
  const char* value = nullptr;  // the value's name in the synopsis ("K"), nullptr for a flag
  const char* needs = "";       // what the value must be, for the messages; "" for a number's range
  // A number's range, both ends in: an option with low <= high takes a
  // number, in the one number syntax, and nothing else.
  std::uint64_t low = 1;
  std::uint64_t high = 0;
};

// What an option's value must be: its needs, or "a number from 0 to 15".
std::string Needs(const OptionSpec& option);

// A command's arguments once the option loop has read them.
struct CommandSpec;

struct Arguments {
  const char* command;
  const CommandSpec* entry;         // the command's own entry of the table
  std::vector<std::string> given;   // the options given, by name
  std::vector<std::string> values;  // their values, "" for flags
  std::vector<const char*> operands;
  const char* program = kProgram;  // the program whose usage errors they are

  bool Has(const char* option) const;
  // The value of an option given; "" if it was not.
  const std::string& Value(const char* option) const;
};

struct Console {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool interactive;  // standard output is a terminal: every answer goes out at once
  bool progress;     // standard error is a terminal: a long build shows how far it is
};

struct CommandSpec {
  const char* name;
  const char* synopsis;  // what follows the name on its usage line
  const char* help;      // its paragraph of the usage text, lines indented by 11
  std::vector<OptionSpec> options;
  bool operands;  // whether it takes words other than options
  int (*run)(const Arguments& args, Console& console);
};

// The options of every command that answers from the compact table.
inline const OptionSpec kTablesOption = {"--tables", "FILE", "a file name"};
inline const OptionSpec kNoCacheOption = {"--no-cache", nullptr, ""};
// The shape's, which every command takes.
inline const OptionSpec kPiecesOption = {"--pieces", "N", "", kFewestPieces, kMostPieces};
inline const OptionSpec kWindowOption = {"--window", "W", "", 2, kMostPieces - 1};
// A distance from solved: up to 15 for the classic shape, up to the
// deepest level of another (which only its table tells).
inline const OptionSpec kLevelOption = {"--level", "K", "", 0, kClassicLevels};

const std::vector<CommandSpec>& Commands();

// Adds a command of another face (the server's), before the first use of
// the table.
void AddCommand(const CommandSpec& entry);

// The usage text, made from the table.
std::string UsageText();

// One line on err naming the problem, and the status of a usage error, 2.
int Usage(std::ostream& err, const std::string& problem);

// A usage error of a command: "solver: list: problem; try 'solver --help'",
// with the program of the arguments.
int Usage(std::ostream& err, const Arguments& args, const std::string& problem);

// An option's value that is not what it needs: "--level must be a number
// from 0 to 15, not "16"", and as a usage error.
Failure WrongValue(const Arguments& args, const char* option);
int BadValue(std::ostream& err, const Arguments& args, const char* option);

// The readers of typed options: a value, or the problem for the command's
// usage error (Usage above).

// The value of a number option when it is given and in its range, else
// fallback when it is not given.
Result<std::uint64_t> NumberValue(const Arguments& args, const char* option, std::uint64_t fallback);

// The shape of --pieces and --window, the classic one unless given.
Result<Shape> ReadShape(const Arguments& args);

// --level K for a shape, -1 when not given; beyond the 15 levels of the
// classic shape, or (CheckLevel) beyond the deepest level of another once
// its table tells it, a usage error.
Result<int> ReadLevel(const Arguments& args, Shape shape);
Outcome CheckLevel(const Arguments& args, int level, int deepest);

}  // namespace solver
