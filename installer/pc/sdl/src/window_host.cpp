/*
 * Collects the program's own functions in a table that travels with the window request, so the SDL
 * backend receives them as pointers.
 */
#include "pc/sdl/window_host.h"

#include "pc/dos.h"
#include "pc/png.h"
#include "pc/vga_palette.h"

namespace pc::sdl {

WindowHost programWindowHost() {
  WindowHost host;
  host.diskWorkCount = &dos::diskWorkCount;
  host.stopHook = &pc::stopHook;
  host.terminate = &pc::terminate;
  host.writePng = &pc::writePng;
  host.defaultVgaPalette = &pc::defaultVgaPalette;
  return host;
}

}  // namespace pc::sdl
