#include "scrtool/tool.h"

#include <string>
#include <vector>

#include "scrtool/scrtool.h"
#include "tools/file_io.h"

namespace scrtool {

namespace {

constexpr const char* kTool = "scrtool";

constexpr char kUsage[] =
    "Usage: scrtool scramble IN OUT\n"
    "       scrtool unscramble IN OUT\n"
    "\n"
    "Scrambles a plain installer script into the form install reads (install.scr), or turns a\n"
    "scrambled script back into plain text. IN or OUT may be - for standard input or output.\n"
    "\n"
    "Options:\n"
    "  --key PHRASE  key phrase of the scrambler (default: the key of the [installer] section\n"
    "                of the machine configuration)\n"
    "  --help        show this text\n"
    "  --version     show the version\n";

int run(const tools::Args& args, Direction direction, const char* verb) {
  if (args.positional.size() != 2) {
    return tools::usageError(kTool, std::string(verb) + " needs IN and OUT");
  }
  std::string key = args.value("key");
  if (!args.has("key")) {
    auto configured = configuredKeyPhrase();
    if (!configured) return tools::report(kTool, configured.error().message, tools::kExitFailed);
    key = *configured;
  }
  auto bytes = tools::readInput(args.positional[0]);
  if (!bytes) return tools::report(kTool, bytes.error().message, tools::kExitFailed);
  if (auto status = transform(*bytes, direction, key); !status) {
    return tools::report(kTool, status.error().message, tools::kExitFailed);
  }
  if (auto status = tools::writeOutput(args.positional[1], *bytes); !status) {
    return tools::report(kTool, status.error().message, tools::kExitFailed);
  }
  return tools::kExitOk;
}

int scramble(const tools::Args& args) {
  return run(args, Direction::kScramble, "scramble");
}

int unscramble(const tools::Args& args) {
  return run(args, Direction::kUnscramble, "unscramble");
}

}  // namespace

const tools::Tool& tool() {
  static const tools::Tool kCommandLine{
      kTool, kUsage, {"key"}, {}, {{"scramble", scramble}, {"unscramble", unscramble}}};
  return kCommandLine;
}

}  // namespace scrtool
