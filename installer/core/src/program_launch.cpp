#include "core/program_launch.h"

#include <cstring>
#include <string>

#include "base/fixed_text.h"
#include "pc/backend.h"
#include "pc/dos.h"
#include "screenlib/gfx.h"
#include "screenlib/kbd.h"
#include "screenlib/pal.h"
#include "script/shutdown.h"
#include "script/values.h"

void LaunchProgram(const char* path) {
  // The saved video mode is the text mode the installer was started in.
  gfxRestoreText();
  // A child built on the same DOS extender would otherwise print its banner.
  pc::dos::putEnv("DOS4G=QUIET");
  kbdRemove();
  pc::backend().childRunning(true);
  RunProgram(path);
  pc::backend().childRunning(false);
  kbdInstall();
  gfxSetMode(kGfxMode13h, 1);
  palSet(loadedPalette);
}

namespace {

// A DOS program with no DOS emulator to run it is the one failed start the player is told of:
// the cure lies outside the installer, in the machine's set-up, and without a word the text
// screen would only flash by. It waits for a key, as the installer's other text-screen
// messages do.
void reportMissingEmulator() {
  std::string text = '\n' + pc::dos::executeProblem() + ".\n";
  text += "Press a key to go back to the installer.\n";
  pc::backend().consoleWrite(text);
  pc::backend().consoleReadKey();
}

}  // namespace

void RunProgram(const char* path) {
  char saved[128];
  getCurrentDirectory(saved, sizeof saved);
  base::FixedText<127> directory(path);
  const char* last = std::strrchr(directory.c_str(), '\\');
  base::FixedText<19> fileName(last ? last + 1 : directory.c_str());
  if (last) {
    directory.truncate(static_cast<std::size_t>(last - directory.c_str()));
    ChangeDirectory(directory.c_str());
  }
  if (pc::dos::execute(fileName.c_str(), {}) < 0 && pc::dos::executeLackedEmulator()) {
    reportMissingEmulator();
  }
  ChangeDirectory(saved);
}
