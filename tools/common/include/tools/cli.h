#pragma once

// The command line that every authoring tool shares: `TOOL [VERB] ARGS...` with positional
// arguments and --options (with a value, as "--name value" or "--name=value", or as plain
// flags; "--" ends the options). Exit codes: 0 done, 1 the work failed, 2 the command line was
// wrong. Every message is one line "tool: message" on standard error; a usage error ends in
// "(see --help)".

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"

namespace tools {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;

  bool has(const std::string& name) const { return flags.count(name) || values.count(name); }
  std::string value(const std::string& name, const std::string& fallback = {}) const;
};

// Parses argv[first..]; option names are given without their leading dashes. A lone "-" is a
// positional argument (standard input or output).
base::Expected<Args> parseArgs(int argc, char** argv, int first,
                               const std::set<std::string>& valueOptions,
                               const std::set<std::string>& flagOptions);

// A whole decimal number within [low, high]; `what` names it in the message.
base::Expected<int> parseInt(const std::string& text, int low, int high, const std::string& what);

// Prints "tool: message" on standard error and gives the exit code back.
int report(std::string_view tool, const std::string& message, int code);
// The same for a wrong command line: "tool: message (see --help)", exit code 2.
int usageError(std::string_view tool, const std::string& message);

// A verb and the options only it takes, beside those of the whole tool. A tool without verbs
// has one Verb with an empty name, which gets every positional argument.
struct Verb {
  const char* name;
  int (*run)(const Args& args);
  std::set<std::string> valueOptions = {};
  std::set<std::string> flagOptions = {};
};
struct Tool {
  const char* name;
  const char* usage;
  std::set<std::string> valueOptions;
  std::set<std::string> flagOptions;  // "help" and "version" are always there
  std::vector<Verb> verbs;
};

// Runs the whole command line: with no argument the usage goes to standard error (exit code
// 2); --help (or -h first) prints it on standard output, --version prints "tool VERSION",
// before any verb or after it; the verb is the first positional argument.
int runTool(int argc, char** argv, const Tool& tool);

}  // namespace tools
