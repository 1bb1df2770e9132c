// crlf: makes a text file of the CD the way the installer reads text. Its loader ends a line
// at a carriage return and skips the byte after it, and drops whatever follows the last one,
// so every line, the last included, must end in CR LF whatever line ends the repository
// keeps. A line longer than the loader's 158 characters would stop the installer, so it
// stops the build instead.
//
//   crlf IN OUT [--max N]

#include <cstdio>
#include <string>

#include "tarnix_version.h"
#include "tools/cli.h"
#include "tools/file_io.h"

int main(int argc, char** argv) {
  constexpr const char* kTool = "crlf";
  auto args = tools::parseArgs(argc, argv, 1, {"max"}, {"help", "version"});
  if (!args) return tools::report(kTool, args.error().message, tools::kExitUsage);
  if (args->has("help")) {
    std::puts(
        "Usage: crlf IN OUT [--max N]\n"
        "Writes IN with CR LF after every line; fails on a line longer than N (158).");
    return tools::kExitOk;
  }
  if (args->has("version")) {
    std::printf("crlf %s\n", TARNIX_VERSION);
    return tools::kExitOk;
  }
  if (args->positional.size() != 2) {
    return tools::report(kTool, "needs IN and OUT (see --help)", tools::kExitUsage);
  }
  int max = 158;
  if (args->has("max")) {
    auto v = tools::parseInt(args->value("max"), 1, 100000, "--max");
    if (!v) return tools::report(kTool, v.error().message, tools::kExitUsage);
    max = *v;
  }
  const std::string& in = args->positional[0];
  auto bytes = tools::readFile(in);
  if (!bytes) return tools::report(kTool, bytes.error().message, tools::kExitFailed);
  std::string out;
  std::string line;
  int number = 0;
  auto finish = [&]() -> bool {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (static_cast<int>(line.size()) > max) {
      tools::report(kTool,
                    in + ":" + std::to_string(number) + ": the line has " +
                        std::to_string(line.size()) + " characters; the installer reads at most " +
                        std::to_string(max),
                    tools::kExitFailed);
      return false;
    }
    if (line.find('\r') != std::string::npos) {
      tools::report(
          kTool,
          in + ":" + std::to_string(number) + ": a carriage return inside the line would split it",
          tools::kExitFailed);
      return false;
    }
    out += line;
    out += "\r\n";
    line.clear();
    return true;
  };
  for (uint8_t b : *bytes) {
    if (b == '\n') {
      if (!finish()) return tools::kExitFailed;
    } else {
      line += static_cast<char>(b);
    }
  }
  if (!line.empty() && !finish()) return tools::kExitFailed;
  auto saved = tools::writeTextAtomic(args->positional[1], out);
  if (!saved) return tools::report(kTool, saved.error().message, tools::kExitFailed);
  return tools::kExitOk;
}
