/*
 * Turns argv into a verb with parsed options and runs the matching entry of a Tool's verb table.
 * runTool answers help and version requests itself, has parseArgs sort the words after the verb
 * into values, flags and positionals, and returns whatever the verb's function returns as the exit
 * code. Usage faults go through report to stderr and end with kExitUsage.
 */
#include "paltool/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "tarnix_version.h"

namespace paltool {

std::string Args::value(const std::string& name, const std::string& fallback) const {
  const auto it = values.find(name);
  return it == values.end() ? fallback : it->second;
}

base::Expected<Args> parseArgs(int argc, char** argv, int first,
                               const std::set<std::string>& value_options,
                               const std::set<std::string>& flag_options) {
  Args args;
  bool options_done = false;
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    // A lone "--" has only two characters, so the length test lets it reach the check below; after
    // it, even "--form" is positional. A single dash, as in "-x", never starts an option here.
    if (options_done || a.size() < 3 || a.compare(0, 2, "--") != 0) {
      if (a == "--") {
        options_done = true;
        continue;
      }
      args.positional.push_back(a);
      continue;
    }
    std::string name = a.substr(2);
    std::string inline_value;
    bool has_inline = false;
    if (const auto eq = name.find('='); eq != std::string::npos) {
      inline_value = name.substr(eq + 1);
      name.resize(eq);
      has_inline = true;
    }
    if (value_options.count(name)) {
      if (has_inline) {
        args.values[name] = inline_value;
      } else if (i + 1 < argc) {
        // The next word is taken as it stands, even one starting with "--"; the increment keeps
        // the loop from parsing it again.
        args.values[name] = argv[++i];
      } else {
        return base::Error{"option --" + name + " needs a value"};
      }
    } else if (flag_options.count(name)) {
      if (has_inline) return base::Error{"option --" + name + " takes no value"};
      args.flags.insert(name);
    } else {
      return base::Error{"unknown option --" + name};
    }
  }
  return args;
}

base::Expected<int> parseInt(const std::string& text, int low, int high, const std::string& what) {
  // strtol sets errno on overflow but never clears it, so a leftover ERANGE would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // Empty text leaves end on the terminator just as a full parse does, hence its own test; "12x"
  // leaves end on the x.
  if (text.empty() || *end != '\0' || errno == ERANGE || v < low || v > high) {
    return base::Error{what + " must be a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high) + ", not \"" + text + "\""};
  }
  return static_cast<int>(v);
}

int report(std::string_view tool, const std::string& message, int code) {
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(tool.size()), tool.data(), message.c_str());
  return code;
}

int runTool(int argc, char** argv, const Tool& tool) {
  if (argc < 2) {
    std::fputs(tool.usage, stderr);
    return kExitUsage;
  }
  const std::string verb = argv[1];
  if (verb == "--help" || verb == "-h") {
    std::fputs(tool.usage, stdout);
    return kExitOk;
  }
  if (verb == "--version") {
    std::printf("%s %s\n", tool.name, TARNIX_VERSION);
    return kExitOk;
  }
  std::set<std::string> flags = tool.flagOptions;
  flags.insert("help");
  // Parsing comes before the verb look-up, so a bad option is reported ahead of an unknown
  // command.
  auto args = parseArgs(argc, argv, 2, tool.valueOptions, flags);
  if (!args) return report(tool.name, args.error().message, kExitUsage);
  if (args->has("help")) {
    std::fputs(tool.usage, stdout);
    return kExitOk;
  }
  for (const Verb& v : tool.verbs) {
    if (verb == v.name) return v.run(*args);
  }
  return report(tool.name, "unknown command \"" + verb + "\" (see --help)", kExitUsage);
}

}  // namespace paltool
