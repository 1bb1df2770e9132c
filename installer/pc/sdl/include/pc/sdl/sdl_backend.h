#pragma once

// The virtual PC in a window (SDL2). Nothing of SDL shows through this header, and the program
// does not link SDL at all: the window is in a module of its own that makeSdlBackend loads
// (pc/sdl/window_module.h).

#include <memory>
#include <string>

#include "pc/backend.h"

namespace pc {

// Why the window did not open: there is no display at all (SDL cannot reach one, or finds only
// its drivers that draw into memory, which SDL_VIDEODRIVER did not ask for), the display would
// not give a window, the input script is bad, or the window's module cannot be loaded.
// `reason` is SDL's words, the script's file and line, or the module's file and what is wrong
// with it, for the caller to put after its own.
struct SdlOpenFailure {
  enum class Kind { kNoDisplay, kWindow, kInputScript, kModule };
  Kind kind = Kind::kWindow;
  std::string reason;
};

// Loads the window's module from beside the program or from where an installation puts it
// (pc/sdl/window_module.h) and opens the window; null on failure, with *failure saying why.
// Settings come from the environment:
//   TARNIX_SCALE=aspect   (default) the picture as large as fits, 4:3
//   TARNIX_SCALE=integer  whole multiples of a pixel's width (Ctrl+F6 switches while running)
//   TARNIX_FULLSCREEN=1   start in full screen (Alt+Enter switches)
//   TARNIX_INPUT=FILE     the keyboard and mouse are this input script's, as headless; `snap`
//                         captures go to TARNIX_CAPTURE=DIR (see README.md)
std::unique_ptr<Backend> makeSdlBackend(SdlOpenFailure* failure);

}  // namespace pc
