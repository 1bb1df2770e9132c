#pragma once

// What the window takes from the program that opens it. The window is built into a module of
// its own (see window_module.h), and a copy of the virtual DOS or of the backend registry in
// there would be a second one that the program never sees: the window would pace by a disk
// that never works and stop through a hook that is never set. So it holds none of them and
// reaches the program's own through this table; nothing else of the program is linked into it.

#include <cstdint>
#include <string>

#include "base/expected.h"
#include "pc/backend.h"

namespace pc::sdl {

struct WindowHost {
  // pc::dos::diskWorkCount: presents that follow disk work are not paced.
  uint64_t (*diskWorkCount)() = nullptr;
  // pc::stopHook and pc::terminate, for the window's own ends (closed, script used up).
  StopHook (*stopHook)() = nullptr;
  void (*terminate)(int code) = nullptr;  // does not return
  // pc::writePng and pc::defaultVgaPalette, which the headless PC uses too: captures and the
  // BIOS palette of mode 13h are the same in both.
  base::Status (*writePng)(const std::string& path, const uint8_t* pixels320x200,
                           const uint8_t* dac768) = nullptr;
  void (*defaultVgaPalette)(uint8_t dac768[768]) = nullptr;
};

// This program's own services, for the module it loads and for tests that open the window in
// the test itself.
WindowHost programWindowHost();

}  // namespace pc::sdl
