// The host entry of `install`: takes its own options off the command line, loads the machine
// configuration, makes sure there is a CD to read, picks the virtual PC's backend, and runs the
// DOS program with its DOS command line.

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/cd_check.h"
#include "app/host_options.h"
#include "app/no_window.h"
#include "core/startup.h"
#include "machine/config.h"
#include "pc/backend.h"
#include "pc/dos.h"
#include "pc/headless.h"
#include "pc/sdl/sdl_backend.h"
#include "script/shutdown.h"
#include "script/values.h"
#include "tarnix_version.h"

namespace {

// A window that cannot be opened ends the program as a missing file of the installer does.
constexpr int kExitNoWindow = 255;
// The same number as for a window that does not open, so a calling script cannot tell the two
// apart by the exit code; the text on stderr does.
constexpr int kExitNoCd = 255;
constexpr int kExitUsage = 2;

void printHostHelp() {
  std::printf(
      "tarnix-install " TARNIX_VERSION
      " - the Tarnix CD installer\n\n"
      "  Usage: tarnix-install [--cd DIR] [/u]   install the game from the CD\n"
      "         tarnix-install /?                the installer's own usage text\n"
      "         tarnix-install FILE.LST          print the size of a file list\n\n"
      "On the CD this program is INSTALL.EXE. The CD is the directory that holds install.scr:\n"
      "the one --cd DIR names, else the CD drive of the machine configuration when it maps\n"
      "one, else the program's own directory when it holds install.scr, else the current\n"
      "directory. C: and the Windows directory come from the machine configuration\n"
      "(~/.config/tarnix/machine.conf, or TARNIX_CONFIG=FILE).\n\n"
      "Options:\n"
      "  --cd DIR              the CD's directory, or its image (an ISO or a CUE sheet);\n"
      "                        it comes before the arguments above\n\n"
      "Environment:\n"
      "  TARNIX_CONFIG=FILE    the machine configuration to use\n"
      "  TARNIX_PC=headless    run without a window (scripts and tests)\n"
      "  TARNIX_INPUT=FILE     an input script gives the keys and the mouse (in the window\n"
      "                        too), TARNIX_CAPTURE=DIR is where its captures go\n\n"
      "Exit codes: 255 when there is no CD, a file of the CD is missing or no window can be\n"
      "opened; 2 for a bad option, input script or machine configuration; otherwise the\n"
      "installer's own (0 after a completed installation, 1 when the user quits).\n");
}

// DOS switches count in either case: "/H" is taken as "/h".
bool equalsIgnoringCase(const std::string& a, const char* b) {
  return strcasecmp(a.c_str(), b) == 0;
}

// Whether the DOS program will go on to read install.scr: not for its usage text, and not in
// measuring mode (a single argument that names a file it can open).
bool dosProgramReadsItsScript(const std::vector<std::string>& dosArguments) {
  // A bare `install` goes straight to the installation, which needs the CD.
  if (dosArguments.empty()) return true;
  const std::string& first = dosArguments.front();
  // The first argument alone decides here: "/?" followed by others still skips the CD check, while
  // "/u /?" does not.
  if (equalsIgnoringCase(first, "/?") || equalsIgnoringCase(first, "/h") ||
      equalsIgnoringCase(first, "-h")) {
    return false;
  }
  if (dosArguments.size() == 1) {
    // Tries the name through the DOS layer, so pc::dos::init must have run before. The handle
    // serves as a test and is closed at once. A lone "/u" is tried as a file name too; when
    // nothing opens under it, the result is true and the CD is checked.
    const int handle = pc::dos::open(first, pc::dos::OpenMode::kRead);
    if (handle > 0) {
      pc::dos::close(handle);
      return false;
    }
  }
  return true;
}

// Picks the backend by TARNIX_PC. The failures handled here end the process with a message on
// stderr, so main gets no error to deal with.
std::unique_ptr<pc::Backend> makeBackend() {
  const char* kind = std::getenv("TARNIX_PC");
  if (kind && std::strcmp(kind, "headless") == 0) {
    auto options = pc::headlessOptionsFromEnvironment();
    if (!options) {
      std::fprintf(stderr, "install: %s\n", options.error().message.c_str());
      std::exit(kExitUsage);
    }
    return pc::makeHeadlessBackend(options.value());
  }
  // Unset, empty and "sdl" all lead to the window. The compare is exact, so "SDL" is refused
  // rather than taken for it.
  if (kind && *kind && std::strcmp(kind, "sdl") != 0) {
    std::fprintf(stderr, "install: TARNIX_PC=%s: unknown backend (use sdl or headless)\n", kind);
    std::exit(kExitUsage);
  }
  // Read only when no backend comes back. Its kind chooses both the wording and the exit code: a
  // bad input script counts as a usage error (2), a module that does not load or a refused window
  // as 255.
  pc::SdlOpenFailure failure;
  auto backend = pc::makeSdlBackend(&failure);
  if (!backend) {
    if (failure.kind == pc::SdlOpenFailure::Kind::kInputScript) {
      std::fprintf(stderr, "install: %s\n", failure.reason.c_str());
      std::exit(kExitUsage);
    }
    if (failure.kind == pc::SdlOpenFailure::Kind::kModule) {
      std::fputs(app::noWindowModuleMessage(failure.reason).c_str(), stderr);
      std::exit(kExitNoWindow);
    }
    const std::string message =
        app::noWindowMessage(failure.kind == pc::SdlOpenFailure::Kind::kNoDisplay, failure.reason,
                             std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    std::fputs(message.c_str(), stderr);
    std::exit(kExitNoWindow);
  }
  return backend;
}

}  // namespace

int main(int argc, char** argv) {
  // Recognised only as the sole argument; together with others it goes to parseHostOptions like
  // any other word.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    printHostHelp();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tarnix-install " TARNIX_VERSION "\n");
    return 0;
  }
  auto options = app::parseHostOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::fprintf(stderr, "install: %s\n(install --help tells more)\n",
                 options.error().message.c_str());
    return kExitUsage;
  }
  const machine::ConfigContext context = machine::hostContext();
  auto config = machine::loadMachineConfig(context);
  if (!config) {
    std::fprintf(stderr, "install: %s\n", config.error().message.c_str());
    return kExitUsage;
  }
  app::CdSearch search;
  if (options->cdDirectory) {
    auto directory = app::resolveCdDirectory(*options->cdDirectory, context.currentDirectory);
    if (!directory) {
      std::fprintf(stderr, "install: %s\n", directory.error().message.c_str());
      return kExitUsage;
    }
    // A reference into config: mapping the drive changes the configuration that pc::dos::init is
    // given below, so --cd has to be applied before that call.
    machine::DriveConfig& cd = config->drive(config->cdDrive);
    if (auto mapped = machine::mapDrive(cd, directory.value()); !mapped) {
      std::fprintf(stderr, "install: --cd %s: %s\n", options->cdDirectory->c_str(),
                   mapped.error().message.c_str());
      return kExitUsage;
    }
    search.fromHostOption = true;
  }
  pc::dos::init(config.value());
  // Checked before a backend is made, so a missing CD is reported without a window being opened
  // first.
  if (dosProgramReadsItsScript(options->dosArguments)) {
    search.cdDrive = config->cdDrive;
    search.cdDirectory = config->drive(config->cdDrive).hostRoot;
    search.cdImage = config->drive(config->cdDrive).image;
    search.origin = config->cdOrigin;
    search.programDirectory = context.programDirectory;
    search.configFile = machine::configFilePath(context);
    if (const auto message = app::missingCdMessage(search)) {
      // The installer's own words come first, as it would have said them itself.
      std::fputs("\n\aERROR: Unable to open install.scr\n", stdout);
      // Where stdout is buffered, as in a pipe, the error line could otherwise come out after the
      // explanation on stderr.
      std::fflush(stdout);
      std::fputs(message->c_str(), stderr);
      return kExitNoCd;
    }
  }
  pc::installBackend(makeBackend());
  pc::setStopHook(ShutDown);
  scriptKeyPhrase.assign(config->scramblerKey);

  // The DOS program sees itself started from the CD's root.
  std::string self = std::string(1, config->cdDrive) + ":\\INSTALL.EXE";
  // Holds bare pointers into self and options->dosArguments; both outlive the call, and neither
  // may be changed once its pointers are taken.
  std::vector<char*> dosArgs;
  dosArgs.push_back(self.data());
  for (std::string& argument : options->dosArguments) dosArgs.push_back(argument.data());
  dosArgs.push_back(nullptr);
  // The count leaves out the closing null: with "/u" alone the vector has three entries and the
  // program is told of two.
  const int code = installerMain(static_cast<int>(dosArgs.size()) - 1, dosArgs.data());
  pc::terminate(code);
}
