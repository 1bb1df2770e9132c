#pragma once

// What the menu and program-start runs share: a fixture CD with the sample CD's art and a script
// of our own (the settings and dialogs of settings.txt beside this file, then the test's menus),
// and a reading of the captured frames that knows where a menu puts its items.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e_harness.h"
#include "pc/png.h"

namespace menu_e2e {

namespace fs = std::filesystem;

// From the start until the main menu is faded in and takes input.
inline constexpr const char* kToMenu = "wait 300\n";
inline constexpr const char* kEmergency = "down Ctrl\ndown Alt\npress Backspace\n";
inline constexpr const char* kMagic = "Pressed the magic combination.";
inline constexpr const char* kExhausted = "input script exhausted";

// The layout values of settings.txt.
inline constexpr int kMidX = 160;
inline constexpr int kMidY = 100;
inline constexpr int kSpacingY = 4;
inline constexpr int kActive = 2;
inline constexpr int kPassive = 3;
// The palette entries of the sample CD's pointer: its outline and its fill.
inline constexpr int kPointerLight = 7;
inline constexpr int kPointerEdge = 9;

inline fs::path SampleCdData() {
  return e2e::binaryDir() / "cd-image" / "INSTALL";
}

// The sample CD's font, read from its file, so that the tests know the widths the installer
// measures without asking the installer.
class Font {
 public:
  Font() : bytes_(e2e::readFile(SampleCdData() / "FONT0001.FNT")) {}
  bool loaded() const { return bytes_.size() > 4; }
  int height() const { return Word(2); }
  int textWidth(std::string_view text) const {
    int width = 0;
    for (unsigned char ch : text) width += ch >= 33 ? Word(6 + 4 * (ch - 33)) + 1 : Word(0);
    return width;
  }

 private:
  int Word(std::size_t at) const {
    if (at + 1 >= bytes_.size()) return 0;
    return static_cast<uint8_t>(bytes_[at]) | static_cast<uint8_t>(bytes_[at + 1]) << 8;
  }
  std::string bytes_;
};

struct Rect {
  int left, top, right, bottom;  // right and bottom excluded
};

// Where a menu of these displayed texts stands: the hit band and each item's row and box.
struct MenuLayout {
  int bandLeft = 0;
  int bandRight = 0;
  int fontHeight = 0;
  std::vector<int> rows;
  std::vector<Rect> boxes;

  explicit MenuLayout(const std::vector<std::string>& texts) {
    const Font font;
    fontHeight = font.height();
    int widest = 0;
    for (const auto& t : texts) widest = std::max(widest, font.textWidth(t));
    const int band = 22 * (widest / 22 + 2);
    bandLeft = kMidX - band / 2;
    bandRight = bandLeft + band;
    const int step = kSpacingY + fontHeight - 1;
    const int n = static_cast<int>(texts.size());
    const int y0 = kMidY - ((n - 1) * step + fontHeight) / 2;
    for (int i = 0; i < n; ++i) {
      const int row = y0 + i * step;
      const int x = kMidX - font.textWidth(texts[i]) / 2;
      rows.push_back(row);
      boxes.push_back({x, row, x + font.textWidth(texts[i]), row + fontHeight});
    }
  }
  // Where the keyboard puts the pointer for item i.
  std::pair<int, int> anchor(int i) const { return {kMidX, rows[i] + fontHeight / 2}; }
};

// A palette entry of the sample CD as a capture shows it.
inline uint32_t Rgb(int index) {
  const std::string palette = e2e::readFile(SampleCdData() / "TARNIX.PAL");
  uint32_t rgb = 0;
  for (int c = 0; c < 3; ++c) {
    const auto value = static_cast<uint8_t>(palette.at(3 * static_cast<std::size_t>(index) + c));
    rgb = (rgb << 8) | pc::dacTo8Bit(value);
  }
  return rgb;
}

inline int CountColour(const e2e::Image& image, uint32_t rgb, const Rect& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) n += e2e::pixelAt(image, x, y) == rgb;
  }
  return n;
}

// The items drawn in the Active colour, in order.
inline std::vector<int> ActiveItems(const e2e::Image& image, const MenuLayout& layout) {
  std::vector<int> active;
  const uint32_t rgb = Rgb(kActive);
  for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
    if (CountColour(image, rgb, layout.boxes[i]) > 0) active.push_back(static_cast<int>(i));
  }
  return active;
}

// The pointer's tip (its top-left pixel), found by the outline and fill of the arrow's top
// rows; (-1, -1) when no pointer is drawn.
inline std::pair<int, int> PointerAt(const e2e::Image& image) {
  const uint32_t edge = Rgb(kPointerEdge);
  const uint32_t fill = Rgb(kPointerLight);
  for (int y = 0; y + 3 < image.height; ++y) {
    for (int x = 0; x + 2 < image.width; ++x) {
      if (e2e::pixelAt(image, x, y) == edge && e2e::pixelAt(image, x, y + 1) == edge &&
          e2e::pixelAt(image, x + 1, y + 1) == edge && e2e::pixelAt(image, x, y + 2) == edge &&
          e2e::pixelAt(image, x + 1, y + 2) == fill && e2e::pixelAt(image, x + 2, y + 2) == edge) {
        return {x, y};
      }
    }
  }
  return {-1, -1};
}

inline bool SameFrame(const e2e::Image& a, const e2e::Image& b) {
  return a.width == b.width && a.height == b.height && a.rgb == b.rgb && !a.rgb.empty();
}

// One run of install on a fresh fixture CD: the sample CD's art, settings.txt and `menus`.
class MenuRun {
 public:
  explicit MenuRun(const std::string& menus) {
    m.useSampleCd();
    m.writeScript(e2e::readFile(e2e::sourceDir() / "tests" / "e2e" / "menu" / "settings.txt") +
                  menus);
  }
  // `input` starts once the main menu takes input.
  e2e::RunResult run(const std::string& input, bool mouse = true) {
    return m.run({}, std::string(mouse ? "" : "nomouse\n") + kToMenu + input);
  }
  e2e::Image capture(const std::string& name) const {
    return e2e::readPng(m.captures() / (name + ".png"));
  }
  std::string golden(const std::string& name, const std::string& golden) const {
    return e2e::compareWithGolden(m.captures() / (name + ".png"), golden);
  }

  e2e::FixtureMachine m;
};

// Ended by the emergency keys, so the menu was still taking input.
inline void ExpectEndedByEmergencyKeys(const e2e::RunResult& r) {
  EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_NE(r.console.find(kMagic), std::string::npos) << r.console;
}

}  // namespace menu_e2e
