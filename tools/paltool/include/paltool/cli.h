#pragma once

// The command-line conventions the authoring tools share: a verb, positional arguments and
// --options (with a value, as "--name value" or "--name=value", or as plain flags). Exit
// codes: 0 done, 1 the work failed, 2 the command line was wrong.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"

namespace paltool {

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

// Parses argv[first..]; option names are given without their leading dashes.
base::Expected<Args> parseArgs(int argc, char** argv, int first,
                               const std::set<std::string>& value_options,
                               const std::set<std::string>& flag_options);

// A whole decimal number within [low, high]; `what` names it in the message.
base::Expected<int> parseInt(const std::string& text, int low, int high, const std::string& what);

// Prints "tool: message" on standard error and gives the exit code back.
int report(std::string_view tool, const std::string& message, int code);

// A tool's whole command line: `TOOL VERB ARGS...`, with --help (or -h, or --help after a verb)
// printing `usage`, --version, and a clear message for a missing or unknown verb.
struct Verb {
  const char* name;
  int (*run)(const Args& args);
};
struct Tool {
  const char* name;
  const char* usage;
  std::set<std::string> valueOptions;
  std::set<std::string> flagOptions;  // "help" is always one
  std::vector<Verb> verbs;
};
int runTool(int argc, char** argv, const Tool& tool);

}  // namespace paltool
