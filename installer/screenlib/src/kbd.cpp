#include "screenlib/kbd.h"

#include <array>
#include <cstring>

#include "pc/backend.h"
#include "screenlib/workmem.h"

uint8_t kbdKeyState[128] = {};
std::atomic<uint8_t> kbdLastScan{0};
KbdModifiers kbdModifiers = {0, 0, 0, 0};

namespace {

constexpr uint8_t kScanExtraKey = 0x56;  // the extra key of 102-key keyboards
constexpr uint8_t kScanBackslash = 0x2B;

struct KeyTables {
  std::array<char, 128> plain{};
  std::array<char, 128> shifted{};
};

constexpr KeyTables makeKeyTables() {
  KeyTables t{};
  auto row = [&t](uint8_t first, const char* plain, const char* shifted) {
    for (int i = 0; plain[i] != '\0'; ++i) {
      t.plain[first + i] = plain[i];
      t.shifted[first + i] = shifted[i];
    }
  };
  row(0x02, "1234567890-=", "!@#$%^&*()_+");
  row(0x10, "qwertyuiop[]", "QWERTYUIOP{}");
  row(0x1E, "asdfghjkl;\"`", "ASDFGHJKL:\"~");
  row(0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?");
  row(0x37, "*", "*");
  row(0x39, " ", " ");
  row(0x4A, "-", "-");
  row(0x4E, "+", "+");
  t.plain[0x0E] = t.shifted[0x0E] = 0x08;
  t.plain[0x0F] = t.shifted[0x0F] = 0x09;
  t.plain[0x1C] = t.shifted[0x1C] = 0x0D;
  return t;
}
constexpr KeyTables kKeys = makeKeyTables();

struct KbdState {
  bool installed = false;
};
KbdState k;

void setModifier(uint8_t code, uint8_t held) {
  switch (code) {
    case kScanCtrl:
      kbdModifiers.ctrl = held;
      break;
    case kScanLeftShift:
      kbdModifiers.leftShift = held;
      break;
    case kScanRightShift:
      kbdModifiers.rightShift = held;
      break;
    case kScanAlt:
      kbdModifiers.alt = held;
      break;
    default:
      break;
  }
}

// Interrupt 9. The prefixes E0h and E1h have bit 7 set, so they arrive as releases of 60h and
// 61h: they clear the last key, and the grey keys that follow them set the same states as their
// keypad twins.
void keyboardInterrupt(uint8_t scan) {
  const bool released = (scan & 0x80) != 0;
  uint8_t code = scan & 0x7F;
  if (code == kScanExtraKey) code = kScanBackslash;
  setModifier(code, released ? 0 : 1);
  if (released) {
    // Any release clears the last key, so a key let go before it was taken never types.
    kbdLastScan.store(0);
    kbdKeyState[code] = 0;
  } else {
    kbdLastScan.store(code);
    kbdKeyState[code] = 1;
  }
  // The previous handler is not chained: while ours is in place the BIOS sees no keys.
}

}  // namespace

void kbdInstall() {
  if (k.installed) return;
  lockRegionOrExit(reinterpret_cast<const void*>(&keyboardInterrupt), 256);
  lockRegionOrExit(kbdKeyState, sizeof kbdKeyState);
  pc::backend().setKeyboardHandler(&keyboardInterrupt);
  k.installed = true;
}

void kbdRemove() {
  if (!k.installed) return;
  pc::backend().setKeyboardHandler(nullptr);
  unlockRegion(kbdKeyState, sizeof kbdKeyState);
  unlockRegion(reinterpret_cast<const void*>(&keyboardInterrupt), 256);
  k.installed = false;
}

int32_t kbdGetKey() {
  if (!k.installed) {
    auto& pcb = pc::backend();
    if (pcb.biosKeyPeek() == 0) return 0;
    return pcb.biosKeyRead();
  }
  const uint8_t code = kbdLastScan.exchange(0);
  if (code == 0) return 0;
  const bool shifted = kbdModifiers.leftShift != 0 || kbdModifiers.rightShift != 0;
  const char ch = (shifted ? kKeys.shifted : kKeys.plain)[code];
  return (static_cast<int32_t>(code) << 8) | static_cast<uint8_t>(ch);
}

void kbdWaitRelease() {
  if (!k.installed) return;
  auto anyHeld = [] {
    for (uint8_t held : kbdKeyState) {
      if (held != 0) return true;
    }
    return false;
  };
  while (anyHeld()) pc::backend().pumpEvents();
}

bool kbdEmergencyExitHeld() {
  return kbdModifiers.ctrl != 0 && kbdModifiers.alt != 0 && kbdModifiers.leftShift == 0 &&
         kbdModifiers.rightShift == 0 && kbdKeyState[kScanBackspace] != 0;
}

void kbdResetForTest() {
  if (k.installed && pc::hasBackend()) pc::backend().setKeyboardHandler(nullptr);
  k = KbdState{};
  std::memset(kbdKeyState, 0, sizeof kbdKeyState);
  kbdLastScan.store(0);
  kbdModifiers = {0, 0, 0, 0};
}
