#pragma once

// How the window opens and who drives it. Read from the environment by the program, before the
// window module is loaded, and handed to the window as they are.

#include <optional>
#include <string>

#include "pc/input_script.h"
#include "pc/sdl/pacing.h"

namespace pc::sdl {

struct SdlOptions {
  ScaleMode scale = ScaleMode::kAspect;
  bool fullscreen = false;
  std::string screenshotDir;  // empty: screenshotDirectory()
  // With a script the keyboard and the mouse are the script's: its keys and pointer reach the
  // program where the host's would, the host's own go nowhere (the window's shortcuts still
  // work), `snap` captures go to captureDirectory, and once the script is used up the run ends
  // as a headless one does (kExitScriptExhausted).
  std::optional<InputScript> script;
  std::string captureDirectory = ".";
};

// Reads TARNIX_SCALE and TARNIX_FULLSCREEN; an unknown value is reported on standard error and
// the default kept.
SdlOptions sdlOptionsFromEnvironment();

}  // namespace pc::sdl
