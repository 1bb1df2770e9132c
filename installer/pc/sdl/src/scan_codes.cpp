#include "pc/sdl/scan_codes.h"

namespace pc::sdl {
namespace {

constexpr uint16_t kGrey = 0x100;  // the key is sent with an E0 prefix

// Indexed by HID usage 0x00 to 0xE7; 0 for keys a PC keyboard has no code for.
constexpr std::array<uint16_t, 0xE8> makeTable() {
  std::array<uint16_t, 0xE8> t{};
  constexpr uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                   0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                   0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) t[0x04 + i] = letters[i];
  for (int i = 0; i < 10; ++i) t[0x1E + i] = static_cast<uint16_t>(0x02 + i);  // 1..9, 0
  t[0x28] = 0x1C;                                                              // Enter
  t[0x29] = 0x01;                                                              // Esc
  t[0x2A] = 0x0E;                                                              // Backspace
  t[0x2B] = 0x0F;                                                              // Tab
  t[0x2C] = 0x39;                                                              // Space
  t[0x2D] = 0x0C;
  t[0x2E] = 0x0D;
  t[0x2F] = 0x1A;
  t[0x30] = 0x1B;
  t[0x31] = 0x2B;  // backslash
  t[0x32] = 0x2B;  // the ISO keyboard's # key sits where the US backslash is
  t[0x33] = 0x27;
  t[0x34] = 0x28;
  t[0x35] = 0x29;
  t[0x36] = 0x33;
  t[0x37] = 0x34;
  t[0x38] = 0x35;
  t[0x39] = 0x3A;                                                              // Caps Lock
  for (int i = 0; i < 10; ++i) t[0x3A + i] = static_cast<uint16_t>(0x3B + i);  // F1..F10
  t[0x44] = 0x57;                                                              // F11
  t[0x45] = 0x58;                                                              // F12
  t[0x47] = 0x46;                                                              // Scroll Lock
  t[0x49] = kGrey | 0x52;                                                      // Insert
  t[0x4A] = kGrey | 0x47;                                                      // Home
  t[0x4B] = kGrey | 0x49;                                                      // Page Up
  t[0x4C] = kGrey | 0x53;                                                      // Delete
  t[0x4D] = kGrey | 0x4F;                                                      // End
  t[0x4E] = kGrey | 0x51;                                                      // Page Down
  t[0x4F] = kGrey | 0x4D;                                                      // Right
  t[0x50] = kGrey | 0x4B;                                                      // Left
  t[0x51] = kGrey | 0x50;                                                      // Down
  t[0x52] = kGrey | 0x48;                                                      // Up
  t[0x53] = 0x45;                                                              // Num Lock
  t[0x54] = kGrey | 0x35;                                                      // keypad /
  t[0x55] = 0x37;                                                              // keypad *
  t[0x56] = 0x4A;                                                              // keypad -
  t[0x57] = 0x4E;                                                              // keypad +
  t[0x58] = kGrey | 0x1C;                                                      // keypad Enter
  constexpr uint8_t keypad[11] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D,
                                  0x47, 0x48, 0x49, 0x52, 0x53};  // 1..9, 0, .
  for (int i = 0; i < 11; ++i) t[0x59 + i] = keypad[i];
  t[0x64] = 0x56;          // the 102nd key, left of Z on ISO keyboards
  t[0x65] = kGrey | 0x5D;  // Menu
  t[0xE0] = 0x1D;          // left Ctrl
  t[0xE1] = 0x2A;          // left Shift
  t[0xE2] = 0x38;          // left Alt
  t[0xE3] = kGrey | 0x5B;  // left Windows
  t[0xE4] = kGrey | 0x1D;  // right Ctrl
  t[0xE5] = 0x36;          // right Shift
  t[0xE6] = kGrey | 0x38;  // right Alt
  t[0xE7] = kGrey | 0x5C;  // right Windows
  return t;
}

constexpr auto kTable = makeTable();
constexpr int kHidPrintScreen = 0x46;
constexpr int kHidPause = 0x48;

ScanBytes of(std::initializer_list<uint8_t> bytes) {
  ScanBytes out;
  for (uint8_t b : bytes) out.bytes[static_cast<std::size_t>(out.count++)] = b;
  return out;
}

}  // namespace

ScanBytes scanBytesFor(int hidUsage, bool release) {
  if (hidUsage == kHidPause)
    return release ? ScanBytes{} : of({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
  if (hidUsage == kHidPrintScreen) {
    return release ? of({0xE0, 0xB7, 0xE0, 0xAA}) : of({0xE0, 0x2A, 0xE0, 0x37});
  }
  if (hidUsage < 0 || hidUsage >= static_cast<int>(kTable.size())) return {};
  const uint16_t entry = kTable[static_cast<std::size_t>(hidUsage)];
  if (entry == 0) return {};
  const auto code = static_cast<uint8_t>((entry & 0x7F) | (release ? 0x80 : 0));
  return (entry & kGrey) ? of({0xE0, code}) : of({code});
}

Hotkey hotkeyFor(int hidUsage, bool ctrl, bool alt, bool shift) {
  constexpr int kHidEnter = 0x28, kHidF5 = 0x3E, kHidF6 = 0x3F;
  if (shift) return Hotkey::kNone;
  if (alt && !ctrl && hidUsage == kHidEnter) return Hotkey::kToggleFullscreen;
  if (ctrl && !alt && hidUsage == kHidF5) return Hotkey::kScreenshot;
  if (ctrl && !alt && hidUsage == kHidF6) return Hotkey::kToggleIntegerScaling;
  return Hotkey::kNone;
}

}  // namespace pc::sdl
