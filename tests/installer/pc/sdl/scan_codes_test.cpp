/*
 * Compares the PC scan-code bytes and the window shortcuts with tables written out by hand.
 * scanBytesFor turns a host key number and a direction into a short byte sequence, possibly empty,
 * and hotkeyFor turns a key number and three modifier flags into a window action or kNone. Both
 * are checked as stateless lookups, so the cases may stand in any order.
 */
#include "pc/sdl/scan_codes.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc::sdl {
namespace {

// Entries of the array past count are not part of the sequence, so they are left out of the
// comparison.
std::vector<int> bytesOf(const ScanBytes& s) {
  return std::vector<int>(s.bytes.begin(), s.bytes.begin() + s.count);
}

// Host keys by USB HID usage, the numbering SDL's scan codes use.
struct Case {
  const char* name;
  int hid;
  std::vector<int> make;
  // Empty where letting the key go sends nothing, as for Pause.
  std::vector<int> release;
};

// A break is the make with 0x80 added to the code, while an 0xE0 prefix stays as it is: 0xE0 0x48
// becomes 0xE0 0xC8. The prefix is what tells the grey Up from keypad 8. Print Screen sends two
// prefixed codes and releases them in the opposite order. Pause has its break codes inside the
// make. Numbers outside the table, negative ones included, give no bytes.
const Case kCases[] = {
    {"A", 0x04, {0x1E}, {0x9E}},
    {"Z", 0x1D, {0x2C}, {0xAC}},
    {"Q", 0x14, {0x10}, {0x90}},
    {"1", 0x1E, {0x02}, {0x82}},
    {"0", 0x27, {0x0B}, {0x8B}},
    {"Enter", 0x28, {0x1C}, {0x9C}},
    {"Esc", 0x29, {0x01}, {0x81}},
    {"Backspace", 0x2A, {0x0E}, {0x8E}},
    {"Space", 0x2C, {0x39}, {0xB9}},
    {"apostrophe", 0x34, {0x28}, {0xA8}},
    {"F1", 0x3A, {0x3B}, {0xBB}},
    {"F10", 0x43, {0x44}, {0xC4}},
    {"F12", 0x45, {0x58}, {0xD8}},
    {"grey Up", 0x52, {0xE0, 0x48}, {0xE0, 0xC8}},
    {"grey Down", 0x51, {0xE0, 0x50}, {0xE0, 0xD0}},
    {"grey Left", 0x50, {0xE0, 0x4B}, {0xE0, 0xCB}},
    {"grey Right", 0x4F, {0xE0, 0x4D}, {0xE0, 0xCD}},
    {"grey Page Up", 0x4B, {0xE0, 0x49}, {0xE0, 0xC9}},
    {"grey Delete", 0x4C, {0xE0, 0x53}, {0xE0, 0xD3}},
    {"keypad 8 (Up)", 0x60, {0x48}, {0xC8}},
    {"keypad 2 (Down)", 0x5A, {0x50}, {0xD0}},
    {"keypad 4 (Left)", 0x5C, {0x4B}, {0xCB}},
    {"keypad 6 (Right)", 0x5E, {0x4D}, {0xCD}},
    {"keypad 0", 0x62, {0x52}, {0xD2}},
    {"keypad Enter", 0x58, {0xE0, 0x1C}, {0xE0, 0x9C}},
    {"keypad slash", 0x54, {0xE0, 0x35}, {0xE0, 0xB5}},
    {"keypad star", 0x55, {0x37}, {0xB7}},
    {"left Shift", 0xE1, {0x2A}, {0xAA}},
    {"right Shift", 0xE5, {0x36}, {0xB6}},
    {"left Ctrl", 0xE0, {0x1D}, {0x9D}},
    {"right Ctrl", 0xE4, {0xE0, 0x1D}, {0xE0, 0x9D}},
    {"left Alt", 0xE2, {0x38}, {0xB8}},
    {"right Alt", 0xE6, {0xE0, 0x38}, {0xE0, 0xB8}},
    {"102nd key", 0x64, {0x56}, {0xD6}},
    {"ISO hash key", 0x32, {0x2B}, {0xAB}},
    {"Print Screen", 0x46, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
    {"Pause", 0x48, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
    {"F13 (no PC key)", 0x68, {}, {}},
    {"beyond the table", 0x1FF, {}, {}},
    {"negative", -1, {}, {}},
};

TEST(SdlScanCodes, MakeAndBreakBytesOfHostKeys) {
  for (const Case& c : kCases) {
    EXPECT_EQ(bytesOf(scanBytesFor(c.hid, false)), c.make) << c.name;
    EXPECT_EQ(bytesOf(scanBytesFor(c.hid, true)), c.release) << c.name;
  }
}

TEST(SdlScanCodes, EveryLetterAndDigitHasItsOwnCode) {
  // A slip in the table shows up as two keys sharing a code.
  std::vector<int> seen;
  // The range covers 36 keys, 0x04 to 0x27: the letters, then the digits.
  for (int hid = 0x04; hid <= 0x27; ++hid) {
    const ScanBytes s = scanBytesFor(hid, false);
    // Stops the test here, since the first byte identifies the key only when it is the whole
    // sequence.
    ASSERT_EQ(s.count, 1) << hid;
    for (int other : seen) EXPECT_NE(other, s.bytes[0]) << hid;
    seen.push_back(s.bytes[0]);
  }
}

// An additional modifier spoils a match: Alt+Enter toggles full screen, but Ctrl+Alt+Enter and
// Alt+Shift+Enter give kNone and so stay ordinary keys.
TEST(SdlHotkeys, OnlyTheExactCombinationsAreTaken) {
  constexpr int kEnter = 0x28, kF5 = 0x3E, kF6 = 0x3F, kA = 0x04;
  struct HotkeyCase {
    int hid;
    bool ctrl, alt, shift;
    Hotkey expected;
  };
  const HotkeyCase cases[] = {
      {kEnter, false, true, false, Hotkey::kToggleFullscreen},
      {kEnter, false, false, false, Hotkey::kNone},
      {kEnter, true, true, false, Hotkey::kNone},
      {kEnter, false, true, true, Hotkey::kNone},
      {kF5, true, false, false, Hotkey::kScreenshot},
      {kF5, false, false, false, Hotkey::kNone},
      {kF5, true, true, false, Hotkey::kNone},
      {kF6, true, false, false, Hotkey::kToggleIntegerScaling},
      {kF6, false, true, false, Hotkey::kNone},
      {kA, true, true, false, Hotkey::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hotkeyFor(c.hid, c.ctrl, c.alt, c.shift), c.expected)
        << c.hid << " ctrl " << c.ctrl << " alt " << c.alt << " shift " << c.shift;
  }
}

}  // namespace
}  // namespace pc::sdl
