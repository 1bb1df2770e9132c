#pragma once

// The virtual PC in a window (SDL2). Nothing of SDL shows through this header; the installer's
// targets link SDL only through tarnix_pc_sdl.

#include <memory>
#include <string>

#include "pc/backend.h"

namespace pc {

// Opens the window. Returns null when no display can be opened, with SDL's reason in *error
// (such as "No available video device"), for the caller to put after its own words, or when the
// input script is bad (the file and line in *error). Settings come from the environment:
//   TARNIX_SCALE=aspect   (default) the picture as large as fits, 4:3
//   TARNIX_SCALE=integer  whole multiples of a pixel's width (Ctrl+F6 switches while running)
//   TARNIX_FULLSCREEN=1   start in full screen (Alt+Enter switches)
//   TARNIX_INPUT=FILE     the keyboard and mouse are this input script's, as headless; `snap`
//                         captures go to TARNIX_CAPTURE=DIR (see README.md)
std::unique_ptr<Backend> makeSdlBackend(std::string* error);

}  // namespace pc
