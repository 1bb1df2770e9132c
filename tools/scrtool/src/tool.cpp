/*
 * Provides the scramble and unscramble commands, two thin wrappers around run(), which differ in
 * direction and in the verb named in messages. run() settles the key, reads the whole input into
 * memory, transforms it there and writes it out. Each step that fails reports its message and ends
 * the run, so output is written only after the transformation has succeeded.
 */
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
    "install ends a line only at CR LF: it reads lines that end in LF alone as one long line.\n"
    "scramble warns of such line ends and scrambles the bytes as they are, unless --crlf is\n"
    "given.\n"
    "\n"
    "Options:\n"
    "  --crlf        scramble: put a CR before every LF that has none, and say so\n"
    "  --key PHRASE  key phrase of the scrambler (default: the key of the [installer] section\n"
    "                of the machine configuration)\n"
    "  --help        show this text\n"
    "  --version     show the version\n";

// Handles both verbs. Exactly two positional arguments are required, and verb serves only the
// usage message.
int run(const tools::Args& args, Direction direction, const char* verb) {
  if (args.positional.size() != 2) {
    return tools::usageError(kTool, std::string(verb) + " needs IN and OUT");
  }
  std::string key = args.value("key");
  // The configuration is read only when --key is absent, so a given key works even where the
  // configuration file is broken.
  if (!args.has("key")) {
    auto configured = configuredKeyPhrase();
    if (!configured) return tools::report(kTool, configured.error().message, tools::kExitFailed);
    key = *configured;
  }
  auto bytes = tools::readInput(args.positional[0]);
  if (!bytes) return tools::report(kTool, bytes.error().message, tools::kExitFailed);
  const std::string& in = args.positional[0];
  const std::string source = in == "-" ? "standard input" : in;
  std::string note;
  // Line ends are looked at only when scrambling, because only then is the input plain text. This
  // must happen before transform, which overwrites the same buffer. The note is kept for later
  // instead of being reported at once.
  if (direction == Direction::kScramble) {
    if (const std::size_t bare = countBareLineFeeds(*bytes); bare > 0) {
      const std::string lines = bare == 1 ? "1 line" : std::to_string(bare) + " lines";
      if (args.has("crlf")) {
        *bytes = withCrLf(*bytes);
        note = source + ": " + lines + " ended in LF alone; scrambled with CR LF";
      } else {
        note = "warning: " + source + ": " + lines +
               " end in LF alone: install ends a line only at CR LF and reads them as one "
               "long line (--crlf converts them)";
      }
    }
  }
  if (auto status = transform(*bytes, direction, key); !status) {
    return tools::report(kTool, status.error().message, tools::kExitFailed);
  }
  if (auto status = tools::writeOutput(args.positional[1], *bytes); !status) {
    return tools::report(kTool, status.error().message, tools::kExitFailed);
  }
  // The note comes last, so it speaks of scrambled output only once that has been written. Bare
  // line feeds without --crlf lead to a warning, not a failure: the exit code is still kExitOk.
  if (!note.empty()) tools::report(kTool, note, tools::kExitOk);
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
  // "key" belongs to both verbs, while "crlf" is listed as a flag of scramble alone, which matches
  // run() asking for it only in that direction.
  static const tools::Tool kCommandLine{
      kTool,
      kUsage,
      {"key"},
      {},
      {{"scramble", scramble, {}, {"crlf"}}, {"unscramble", unscramble}}};
  return kCommandLine;
}

}  // namespace scrtool
