#pragma once

// Host keys to the bytes a PC/XT keyboard (scan code set 1) puts on port 60h. Host keys are named
// by their USB HID usage (keyboard page), which is also how SDL numbers its scan codes, so the
// table needs no SDL and works with any host that reports physical key positions.

#include <array>
#include <cstdint>

namespace pc::sdl {

// The bytes one key event sends: at most six (Pause), usually one or two.
struct ScanBytes {
  std::array<uint8_t, 6> bytes{};
  int count = 0;

  bool empty() const { return count == 0; }
};

// The make (press) or break (release) bytes of a host key; empty for keys a PC keyboard lacks.
// Grey keys come with their E0 prefix, releases with bit 7 set. A repeated press from the host's
// key repeat sends the make bytes again, as a real keyboard's typematic does. Pause sends its
// whole sequence on press and nothing on release.
ScanBytes scanBytesFor(int hidUsage, bool release);

// Window shortcuts that are taken by the window instead of being passed to the program.
enum class Hotkey { kNone, kToggleFullscreen, kScreenshot, kToggleIntegerScaling };

// Alt+Enter, Ctrl+F5 and Ctrl+F6 with no other modifier held (Ctrl+Alt+Enter stays a key of the
// program).
Hotkey hotkeyFor(int hidUsage, bool ctrl, bool alt, bool shift);

}  // namespace pc::sdl
