/*
 * Runs a whole script check from the command line: check() turns the arguments into Options, loads
 * the machine configuration if something needs it, then reads, decodes and splits the script into
 * rows. The splitting and the checks write into one Findings object, which is printed sorted and
 * followed by a summary line. Any failure before the checks leaves through fail() or a usage
 * error, so no summary is shown for a script that was not examined. The exit code depends on the
 * number of errors alone.
 */
#include "scriptcheck/tool.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/config.h"
#include "scriptcheck/cd_files.h"
#include "scriptcheck/check.h"
#include "scriptcheck/findings.h"
#include "scriptcheck/script_text.h"
#include "tools/file_io.h"

namespace scriptcheck {

namespace {

constexpr const char* kTool = "scriptcheck";

// A script that cannot be read or decoded has not been checked: that ends like a wrong command
// line, so that 1 always means "errors found".
constexpr int kExitNotChecked = tools::kExitUsage;

// An option described here must also be listed in tool() and read in check(), so the three places
// change together.
constexpr char kUsage[] =
    "Usage: scriptcheck [options] SCRIPT\n"
    "\n"
    "Checks an installer script, plain text or scrambled (install.scr), for what would stop or\n"
    "mislead install: menus, dialogs, text topics, variables and install types that items and\n"
    "settings name but the script lacks; settings the installer asks for and does not find;\n"
    "lines over 158 characters, more than 2,000 lines and tables over their limits; malformed\n"
    "\"#type\", \"#B\" and \"#C\" lines; menu items without \"^\", menus of more than 20 items\n"
    "and unknown commands. Settings, dialogs and topics that only some commands need are asked\n"
    "for when the script's menus use those commands.\n"
    "\n"
    "Each finding is one line, FILE:LINE: error: MESSAGE or FILE:LINE: warning: MESSAGE, and a\n"
    "summary follows. SCRIPT may be - for standard input.\n"
    "\n"
    "Options:\n"
    "  --cd DIR      also check the files the script names (palette, images, font, file lists\n"
    "                and the archives they name, VIEW's text files, EXEC's programs) on the CD\n"
    "                laid out in DIR, the directory install starts from\n"
    "  --plain       read SCRIPT as plain text\n"
    "  --scrambled   read SCRIPT as scrambled (without either, the form is detected)\n"
    "  --lf          lines end in LF, as in a source that the CD build turns into CR LF\n"
    "  --key PHRASE  key phrase of the scrambler (default: the key of the [installer] section\n"
    "                of the machine configuration)\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "\n"
    "Exit code: 0 no error found (warnings may have been shown), 1 errors found, 2 bad usage\n"
    "or input that cannot be read.\n";

// The optional members keep "not given" apart from "given but empty". The form and the line ends
// start at what applies when no flag is given: detection and CR LF.
struct Options {
  std::string script;
  std::optional<std::string> cd;
  FormChoice form = FormChoice::kDetect;
  LineEnds ends = LineEnds::kCrLf;
  std::optional<std::string> key;
};

int fail(const std::string& message) {
  return tools::report(kTool, message, kExitNotChecked);
}

// The machine configuration as the installer would read it, without the full load's first-use
// set-up: checking a script must not create the installer's drive directories.
base::Expected<machine::MachineConfig> machineConfig() {
  // Defaults come first and the file's text is applied over them, so a setting the file leaves out
  // keeps its default. No file means plain defaults, not a failure, while a file that is there but
  // cannot be read or applied ends the run.
  const machine::ConfigContext context = machine::hostContext();
  machine::MachineConfig config = machine::defaultConfig(context);
  const std::string file = machine::configFilePath(context);
  std::error_code ec;
  // The error_code overload does not throw. It returns false when the file's state cannot be found
  // out, and the defaults then stand.
  if (!file.empty() && std::filesystem::exists(file, ec)) {
    auto text = tools::readFile(file);
    if (!text) return text.error();
    const std::string_view view(reinterpret_cast<const char*>(text->data()), text->size());
    if (auto status = machine::applyConfigText(config, view, file); !status) return status.error();
  }
  return config;
}

// Words a number for the summary: with "error", 0 gives "no errors", 1 gives "1 error" and 2 gives
// "2 errors".
std::string count(int n, const char* one) {
  if (n == 0) return std::string("no ") + one + "s";
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

// Contradictory or missing arguments are refused before any file is touched. After that the order
// matters: the configuration supplies the key for decoding and the drive for the CD, and the CD
// must be open before the checks that use it.
int check(const tools::Args& args) {
  if (args.positional.empty()) return tools::usageError(kTool, "no SCRIPT given");
  if (args.positional.size() > 1) {
    return tools::usageError(kTool, "only one SCRIPT can be checked at a time");
  }
  if (args.has("plain") && args.has("scrambled")) {
    return tools::usageError(kTool, "--plain and --scrambled exclude each other");
  }
  Options options;
  options.script = args.positional[0];
  if (args.has("cd")) options.cd = args.value("cd");
  if (args.has("key")) options.key = args.value("key");
  if (args.has("plain")) options.form = FormChoice::kPlain;
  if (args.has("scrambled")) options.form = FormChoice::kScrambled;
  if (args.has("lf")) options.ends = LineEnds::kLf;

  std::optional<machine::MachineConfig> config;
  // The configuration is needed for two things: a default key when the script may be scrambled,
  // and the CD drive for --cd. With --plain alone, or with --key and no --cd, it is not read, so a
  // broken configuration file cannot stop those runs.
  if ((options.form != FormChoice::kPlain && !options.key) || options.cd) {
    auto loaded = machineConfig();
    if (!loaded) return fail(loaded.error().message);
    config = std::move(*loaded);
  }
  // --key wins over the configured key, even when --cd caused the configuration to be loaded. The
  // key is left empty only when neither exists, which the condition above allows for --plain
  // alone.
  const std::string key = options.key ? *options.key : config ? config->scramblerKey : "";
  const std::string shown = options.script == "-" ? "standard input" : options.script;

  auto raw = tools::readInput(options.script);
  if (!raw) return fail(raw.error().message);
  auto decoded = decodeScript(std::move(*raw), options.form, key);
  // Decoding errors get the script's name put in front here, whereas the messages of reading and
  // of the CD are passed on as they come.
  if (!decoded) return fail(shown + ": " + decoded.error().message);

  std::optional<CdFiles> cd;
  if (options.cd) {
    // config holds a value here, because the condition that loads it includes options.cd.
    // Loosening that condition would make this dereference undefined.
    auto opened = CdFiles::open(*options.cd, config->cdDrive);
    if (!opened) return fail(opened.error().message);
    cd.emplace(std::move(*opened));
  }

  // Splitting already reports into findings, so it must be created before the rows and handed on
  // to checkScript, or those findings would be missing from the output and the counts.
  Findings findings;
  const std::vector<std::string> rows =
      splitLines(decoded->bytes, options.ends, TextKind::kScript, shown, findings);
  // A null pointer tells the checks that no CD was given.
  checkScript(rows, shown, cd ? &*cd : nullptr, findings);

  for (const Finding& f : findings.sorted()) std::printf("%s\n", formatFinding(f).c_str());
  const int errors = findings.errorCount();
  std::printf("%s: %s script of %s: %s, %s\n", shown.c_str(),
              decoded->form == Form::kScrambled ? "scrambled" : "plain",
              rows.size() == 1 ? "1 line" : (std::to_string(rows.size()) + " lines").c_str(),
              count(errors, "error").c_str(), count(findings.warningCount(), "warning").c_str());
  std::fflush(stdout);
  // Warnings do not change the exit code: a script with three warnings and no error ends with
  // kExitOk.
  return errors > 0 ? tools::kExitFailed : tools::kExitOk;
}

}  // namespace

const tools::Tool& tool() {
  // The one verb has an empty name because the command line begins with SCRIPT directly. "cd" and
  // "key" take a value, the other three are flags. The static object is built on the first call
  // and the returned reference stays valid until the program ends.
  static const tools::Tool kCommandLine{
      kTool, kUsage, {"cd", "key"}, {"plain", "scrambled", "lf"}, {{"", check}}};
  return kCommandLine;
}

}  // namespace scriptcheck
