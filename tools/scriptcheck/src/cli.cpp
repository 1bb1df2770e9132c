/*
 * Turns the command line into one run of the script checks and an exit code. The options are
 * parsed first, then the machine configuration is loaded if something needs it, the script is
 * read, decoded and split into lines, and the checks run, with the CD directory if one was given.
 * Errors up to the decoding and the opening of the CD end the run with the usage code and a
 * message on stderr. Findings and the summary go to stdout.
 */
#include "scriptcheck/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/config.h"
#include "scriptcheck/cd_files.h"
#include "scriptcheck/check.h"
#include "scriptcheck/findings.h"
#include "scriptcheck/script_text.h"
#include "tarnix_version.h"

namespace scriptcheck {

namespace {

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

// The optional members tell an option that was not given from one given with an empty value.
struct Options {
  std::string script;
  std::optional<std::string> cd;
  FormChoice form = FormChoice::kDetect;
  LineEnds ends = LineEnds::kCrLf;
  std::optional<std::string> key;
};

// Returns the code it is given, so that a caller can report and leave in one statement.
int fail(const std::string& message, int code) {
  std::fprintf(stderr, "scriptcheck: %s\n", message.c_str());
  return code;
}

// Reads a whole file as bytes, or standard input for "-".
base::Expected<std::vector<uint8_t>> readAll(const std::string& name) {
  if (name == "-") {
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    for (;;) {
      const std::size_t n = std::fread(buf, 1, sizeof buf, stdin);
      bytes.insert(bytes.end(), buf, buf + n);
      // A short read means either the end of the input or an error; ferror below tells which.
      if (n < sizeof buf) break;
    }
    if (std::ferror(stdin)) return base::Error{"cannot read standard input"};
    return bytes;
  }
  std::error_code ec;
  // On some platforms a directory opens like a file, so it is refused before the stream is tried.
  if (std::filesystem::is_directory(name, ec))
    return base::Error{"cannot read " + name + ": Is a directory"};
  std::ifstream in(name, std::ios::binary);
  if (!in) return base::Error{"cannot read " + name + ": " + std::strerror(errno)};
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) return base::Error{"cannot read " + name + ": " + std::strerror(errno)};
  return bytes;
}

// The machine configuration as the installer would read it, without the full load's first-use
// set-up: checking a script must not create the installer's drive directories.
base::Expected<machine::MachineConfig> machineConfig() {
  const machine::ConfigContext context = machine::hostContext();
  machine::MachineConfig config = machine::defaultConfig(context);
  const std::string file = machine::configFilePath(context);
  std::error_code ec;
  // Without a configuration file the defaults stand; with one, its text is applied on top of them.
  if (!file.empty() && std::filesystem::exists(file, ec)) {
    auto text = readAll(file);
    if (!text) return text.error();
    const std::string_view view(reinterpret_cast<const char*>(text->data()), text->size());
    if (auto status = machine::applyConfigText(config, view, file); !status) return status.error();
  }
  return config;
}

// Gives "no errors" for 0, "1 error" for 1 and "2 errors" for 2.
std::string count(int n, const char* one) {
  if (n == 0) return std::string("no ") + one + "s";
  return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

}  // namespace

int run(int argc, char** argv) {
  Options options;
  bool haveScript = false;
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Accepts both "--cd=DIR" and "--cd DIR". The second form advances the loop's index, so the
    // value is not parsed again as an argument, and it takes the next argument even if that begins
    // with "--". "--cd=" gives an empty value, which counts as given; nothing is returned only
    // when "--cd" is the last argument.
    auto value = [&](std::string_view name) -> std::optional<std::string> {
      if (a.size() > name.size() && a.substr(0, name.size()) == name && a[name.size()] == '=') {
        return std::string(a.substr(name.size() + 1));
      }
      if (a == name && i + 1 < argc) return std::string(argv[++i]);
      return std::nullopt;
    };
    // Only arguments that begin with two dashes are options, so "-x" is taken as a script name.
    // After a bare "--", names with two dashes are accepted too.
    if (optionsDone || a == "-" || a.substr(0, 2) != "--") {
      if (haveScript)
        return fail("only one SCRIPT can be checked at a time\n" + std::string(kUsage), kExitUsage);
      options.script = std::string(a);
      haveScript = true;
    } else if (a == "--") {
      optionsDone = true;
    } else if (a == "--help") {
      // Help and version leave at once: arguments after them are not looked at, but an error in an
      // earlier one has already ended the run.
      std::fputs(kUsage, stdout);
      return kExitClean;
    } else if (a == "--version") {
      std::printf("scriptcheck %s\n", TARNIX_VERSION);
      return kExitClean;
    } else if (a == "--plain" || a == "--scrambled") {
      const FormChoice form = a == "--plain" ? FormChoice::kPlain : FormChoice::kScrambled;
      // Repeating the same form is accepted; only the two different ones conflict.
      if (options.form != FormChoice::kDetect && options.form != form) {
        return fail("--plain and --scrambled exclude each other", kExitUsage);
      }
      options.form = form;
    } else if (a == "--lf") {
      options.ends = LineEnds::kLf;
    } else if (a == "--cd" || a.substr(0, 5) == "--cd=") {
      auto v = value("--cd");
      if (!v) return fail("option --cd needs a directory\n" + std::string(kUsage), kExitUsage);
      options.cd = *v;
    } else if (a == "--key" || a.substr(0, 6) == "--key=") {
      auto v = value("--key");
      if (!v) return fail("option --key needs a phrase\n" + std::string(kUsage), kExitUsage);
      options.key = *v;
    } else {
      return fail("unknown option " + std::string(a) + "\n" + kUsage, kExitUsage);
    }
  }
  if (!haveScript) return fail("no SCRIPT given\n" + std::string(kUsage), kExitUsage);

  std::optional<machine::MachineConfig> config;
  // The configuration supplies the key phrase and the CD drive letter. With --plain and no --cd
  // neither is needed, so an unreadable configuration cannot stop the check.
  if ((options.form != FormChoice::kPlain && !options.key) || options.cd) {
    auto loaded = machineConfig();
    if (!loaded) return fail(loaded.error().message, kExitUsage);
    config = std::move(*loaded);
  }
  // A phrase from the command line wins over the configured one.
  const std::string key = options.key ? *options.key : config ? config->scramblerKey : "";
  // This name goes into the messages, the findings and the summary, so all of them agree.
  const std::string shown = options.script == "-" ? "standard input" : options.script;

  auto raw = readAll(options.script);
  if (!raw) return fail(raw.error().message, kExitUsage);
  auto decoded = decodeScript(std::move(*raw), options.form, key);
  if (!decoded) return fail(shown + ": " + decoded.error().message, kExitUsage);

  std::optional<CdFiles> cd;
  if (options.cd) {
    // Reading the configuration here relies on the condition above, which loads it whenever --cd
    // is given.
    auto opened = CdFiles::open(*options.cd, config->cdDrive);
    if (!opened) return fail(opened.error().message, kExitUsage);
    cd.emplace(std::move(*opened));
  }

  Findings findings;
  // Splitting reports into the same findings as the checks. The rows and the shown name must
  // outlive the checks, whose context holds references to both.
  const std::vector<std::string> rows =
      splitLines(decoded->bytes, options.ends, TextKind::kScript, shown, findings);
  // The pointer is null without --cd, which leaves out the CD checks.
  checkScript(rows, shown, cd ? &*cd : nullptr, findings);

  for (const Finding& f : findings.sorted()) std::printf("%s\n", formatFinding(f).c_str());
  // The counts leave out duplicates just as the printed list does, so the summary matches the
  // lines above it.
  const int errors = findings.errorCount();
  std::printf("%s: %s script of %s: %s, %s\n", shown.c_str(),
              decoded->form == Form::kScrambled ? "scrambled" : "plain",
              rows.size() == 1 ? "1 line" : (std::to_string(rows.size()) + " lines").c_str(),
              count(errors, "error").c_str(), count(findings.warningCount(), "warning").c_str());
  std::fflush(stdout);
  // Warnings alone do not change the exit code.
  return errors > 0 ? kExitFaults : kExitClean;
}

}  // namespace scriptcheck
