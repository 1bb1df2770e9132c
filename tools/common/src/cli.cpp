/*
 * Turns a command line into one call of a verb's run function. runTool merges the options of the
 * tool and its verbs, lets parseArgs sort the arguments into positionals, values and flags, then
 * picks the verb by the first positional and refuses options that belong to another verb. Wrong
 * usage is reported on stderr and ends with kExitUsage, while help and version go to stdout with
 * kExitOk.
 */
#include "tools/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "tarnix_version.h"

namespace tools {

// An option given an empty value, as in --name=, returns that empty text and not the fallback.
std::string Args::value(const std::string& name, const std::string& fallback) const {
  const auto it = values.find(name);
  return it == values.end() ? fallback : it->second;
}

// A repeated value option keeps its last value, and the first bad option ends the parse with an
// error.
base::Expected<Args> parseArgs(int argc, char** argv, int first,
                               const std::set<std::string>& valueOptions,
                               const std::set<std::string>& flagOptions) {
  Args args;
  bool optionsDone = false;
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    // Words under three characters, such as "-" or "-x", count as positionals. The first "--" is
    // dropped, and what follows it is positional even when it starts with dashes.
    if (optionsDone || a.size() < 3 || a.compare(0, 2, "--") != 0) {
      if (a == "--" && !optionsDone) {
        optionsDone = true;
        continue;
      }
      args.positional.push_back(a);
      continue;
    }
    std::string name = a.substr(2);
    std::string inlineValue;
    bool hasInline = false;
    // The split is at the first '=', so --a=b=c gives the name a and the value b=c.
    if (const auto eq = name.find('='); eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
      hasInline = true;
    }
    if (valueOptions.count(name)) {
      if (hasInline) {
        args.values[name] = inlineValue;
      } else if (i + 1 < argc) {
        // The next argument is taken whatever it looks like, dashes included, and ++i keeps the
        // loop from reading it again.
        args.values[name] = argv[++i];
      } else {
        return base::Error{"option --" + name + " needs a value"};
      }
    } else if (flagOptions.count(name)) {
      if (hasInline) return base::Error{"option --" + name + " takes no value"};
      args.flags.insert(name);
    } else {
      return base::Error{"unknown option --" + name};
    }
  }
  return args;
}

base::Expected<int> parseInt(const std::string& text, int low, int high, const std::string& what) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // strtol leaves end at the terminator and returns 0 for an empty text, so that case needs its
  // own test. "12x" stops at the x and is refused. ERANGE is tested because strtol clamps an
  // overflowing number instead of failing.
  if (text.empty() || *end != '\0' || errno == ERANGE || v < low || v > high) {
    return base::Error{what + " must be a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high) + ", not \"" + text + "\""};
  }
  return static_cast<int>(v);
}

int report(std::string_view tool, const std::string& message, int code) {
  // A string_view need not end in a null, so its length is passed along.
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(tool.size()), tool.data(), message.c_str());
  return code;
}

int usageError(std::string_view tool, const std::string& message) {
  return report(tool, message + " (see --help)", kExitUsage);
}

namespace {

void insertAll(std::set<std::string>& into, const std::set<std::string>& from) {
  into.insert(from.begin(), from.end());
}

// The option of `args` that neither the tool nor the verb takes, or empty.
std::string foreignOption(const Args& args, const Tool& tool, const Verb& verb) {
  auto allowed = [&](const std::string& name) {
    return name == "help" || name == "version" || tool.valueOptions.count(name) ||
           tool.flagOptions.count(name) || verb.valueOptions.count(name) ||
           verb.flagOptions.count(name);
  };
  for (const auto& [name, value] : args.values) {
    if (!allowed(name)) return name;
  }
  for (const std::string& name : args.flags) {
    if (!allowed(name)) return name;
  }
  return {};
}

}  // namespace

int runTool(int argc, char** argv, const Tool& tool) {
  if (argc < 2) {
    std::fputs(tool.usage, stderr);
    return kExitUsage;
  }
  if (std::string_view(argv[1]) == "-h") {
    std::fputs(tool.usage, stdout);
    return kExitOk;
  }
  // The verb is not known before the arguments are parsed, so every verb's options are
  // recognised here and those that belong to another verb are refused below.
  std::set<std::string> values = tool.valueOptions;
  std::set<std::string> flags = tool.flagOptions;
  flags.insert("help");
  flags.insert("version");
  for (const Verb& v : tool.verbs) {
    insertAll(values, v.valueOptions);
    insertAll(flags, v.flagOptions);
  }
  auto args = parseArgs(argc, argv, 1, values, flags);
  if (!args) return usageError(tool.name, args.error().message);
  // Tested before the verb is chosen, so --help works without a command and wins over --version.
  if (args->has("help")) {
    std::fputs(tool.usage, stdout);
    return kExitOk;
  }
  if (args->has("version")) {
    std::printf("%s %s\n", tool.name, TARNIX_VERSION);
    return kExitOk;
  }
  const Verb* verb = nullptr;
  // A single verb with an empty name makes a tool without commands, and its first positional stays
  // an operand.
  if (tool.verbs.size() == 1 && *tool.verbs.front().name == '\0') {
    verb = &tool.verbs.front();
  } else {
    if (args->positional.empty()) return usageError(tool.name, "no command given");
    const std::string name = args->positional.front();
    for (const Verb& v : tool.verbs) {
      if (name == v.name) verb = &v;
    }
    if (verb == nullptr) return usageError(tool.name, "unknown command \"" + name + "\"");
    args->positional.erase(args->positional.begin());
  }
  if (const std::string foreign = foreignOption(*args, tool, *verb); !foreign.empty()) {
    return usageError(tool.name, std::string(verb->name) + " takes no option --" + foreign);
  }
  return verb->run(*args);
}

}  // namespace tools
