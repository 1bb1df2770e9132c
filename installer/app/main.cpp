// The host entry of `install`: picks the virtual PC's backend, loads the machine configuration,
// and runs the DOS program with its DOS command line.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/no_window.h"
#include "core/shutdown.h"
#include "core/startup.h"
#include "core/values.h"
#include "machine/config.h"
#include "pc/backend.h"
#include "pc/dos.h"
#include "pc/headless.h"
#include "pc/sdl/sdl_backend.h"
#include "tarnix_version.h"

namespace {

void PrintHostHelp() {
  std::printf(
      "tarnix-install " TARNIX_VERSION " - the Tarnix CD installer\n\n"
      "  Usage: tarnix-install [/u]       install the game from the CD\n"
      "         tarnix-install /?         the installer's own usage text\n"
      "         tarnix-install FILE.LST   print the size of a file list\n\n"
      "On the CD this program is INSTALL.EXE. The CD is the directory that holds install.scr\n"
      "(the program's own directory, or else the current directory); C: and the Windows\n"
      "directory come from the machine configuration (~/.config/tarnix/machine.conf, or\n"
      "TARNIX_CONFIG=FILE).\n\n"
      "Environment:\n"
      "  TARNIX_CONFIG=FILE    the machine configuration to use\n"
      "  TARNIX_PC=headless    run without a window (tests)\n"
      "  TARNIX_INPUT=FILE     an input script gives the keys and the mouse (in the window\n"
      "                        too), TARNIX_CAPTURE=DIR is where its captures go\n");
}

std::unique_ptr<pc::Backend> MakeBackend() {
  const char* kind = std::getenv("TARNIX_PC");
  if (kind && std::strcmp(kind, "headless") == 0) {
    auto options = pc::headlessOptionsFromEnvironment();
    if (!options) {
      std::fprintf(stderr, "install: %s\n", options.error().message.c_str());
      std::exit(2);
    }
    return pc::makeHeadlessBackend(options.value());
  }
  if (kind && *kind && std::strcmp(kind, "sdl") != 0) {
    std::fprintf(stderr, "install: TARNIX_PC=%s: unknown backend (use sdl or headless)\n", kind);
    std::exit(2);
  }
  pc::SdlOpenFailure failure;
  auto backend = pc::makeSdlBackend(&failure);
  if (!backend) {
    if (failure.kind == pc::SdlOpenFailure::Kind::kInputScript) {
      std::fprintf(stderr, "install: %s\n", failure.reason.c_str());
      std::exit(2);
    }
    // A window that cannot be opened ends the program as a missing file of the installer does.
    const std::string message =
        app::NoWindowMessage(failure.kind == pc::SdlOpenFailure::Kind::kNoDisplay, failure.reason,
                             std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    std::fputs(message.c_str(), stderr);
    std::exit(255);
  }
  return backend;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    PrintHostHelp();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tarnix-install " TARNIX_VERSION "\n");
    return 0;
  }
  auto config = machine::loadMachineConfig();
  if (!config) {
    std::fprintf(stderr, "install: %s\n", config.error().message.c_str());
    return 2;
  }
  pc::installBackend(MakeBackend());
  pc::dos::init(config.value());
  pc::setStopHook(ShutDown);
  scriptKeyPhrase.assign(config->scramblerKey);

  // The DOS program sees itself started from the CD's root.
  std::string self = std::string(1, config->cdDrive) + ":\\INSTALL.EXE";
  std::vector<char*> dosArgs;
  dosArgs.push_back(self.data());
  for (int i = 1; i < argc; ++i) dosArgs.push_back(argv[i]);
  dosArgs.push_back(nullptr);
  const int code = InstallerMain(argc, dosArgs.data());
  pc::terminate(code);
}
