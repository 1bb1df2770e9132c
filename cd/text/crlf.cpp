// crlf: makes a text file of the CD the way the installer reads text. Its loader ends a line
// at a carriage return and skips the byte after it, and drops whatever follows the last one,
// so every line, the last included, must end in CR LF whatever line ends the repository
// keeps. A line longer than the loader's 158 characters would stop the installer, so it
// stops the build instead.
//
//   crlf IN OUT [--max N]

#include <cstdio>
#include <string>

#include "paltool/cli.h"
#include "paltool/file_io.h"
#include "tarnix_version.h"

int main(int argc, char** argv) {
  constexpr const char* kTool = "crlf";
  auto args = paltool::parseArgs(argc, argv, 1, {"max"}, {"help", "version"});
  if (!args) return paltool::report(kTool, args.error().message, paltool::kExitUsage);
  if (args->has("help")) {
    std::puts(
        "Usage: crlf IN OUT [--max N]\n"
        "Writes IN with CR LF after every line; fails on a line longer than N (158).");
    return paltool::kExitOk;
  }
  if (args->has("version")) {
    std::printf("crlf %s\n", TARNIX_VERSION);
    return paltool::kExitOk;
  }
  if (args->positional.size() != 2) {
    return paltool::report(kTool, "needs IN and OUT (see --help)", paltool::kExitUsage);
  }
  int max = 158;
  if (args->has("max")) {
    auto v = paltool::parseInt(args->value("max"), 1, 100000, "--max");
    if (!v) return paltool::report(kTool, v.error().message, paltool::kExitUsage);
    max = *v;
  }
  const std::string& in = args->positional[0];
  auto bytes = paltool::readFile(in);
  if (!bytes) return paltool::report(kTool, bytes.error().message, paltool::kExitFailed);
  std::string out;
  std::string line;
  int number = 0;
  auto finish = [&]() -> bool {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (static_cast<int>(line.size()) > max) {
      paltool::report(kTool,
                      in + ":" + std::to_string(number) + ": the line has " +
                          std::to_string(line.size()) +
                          " characters; the installer reads at most " + std::to_string(max),
                      paltool::kExitFailed);
      return false;
    }
    if (line.find('\r') != std::string::npos) {
      paltool::report(
          kTool,
          in + ":" + std::to_string(number) + ": a carriage return inside the line would split it",
          paltool::kExitFailed);
      return false;
    }
    out += line;
    out += "\r\n";
    line.clear();
    return true;
  };
  for (uint8_t b : *bytes) {
    if (b == '\n') {
      if (!finish()) return paltool::kExitFailed;
    } else {
      line += static_cast<char>(b);
    }
  }
  if (!line.empty() && !finish()) return paltool::kExitFailed;
  auto saved = paltool::writeTextAtomic(args->positional[1], out);
  if (!saved) return paltool::report(kTool, saved.error().message, paltool::kExitFailed);
  return paltool::kExitOk;
}
