/*
 * Checks the colour path from six-bit palette components to finished ARGB pixels. The default text
 * and mode 13h palettes are sampled at known entries and then checked in full for range.
 * argbPalette() turns such a table into opaque 32-bit colours, and composePicture() uses a table
 * of that form to translate a screen of index bytes.
 */
#include "pc/sdl/vga_palette.h"

#include <gtest/gtest.h>

#include <array>

#include "pc/backend.h"
#include "pc/vga_palette.h"

namespace pc::sdl {
namespace {

// What the window loads when mode 13h is set: the virtual PC's BIOS palette.
Dac graphicsDac() {
  Dac dac{};
  defaultVgaPalette(dac.data());
  return dac;
}

// An entry is three consecutive bytes, red first: entry 20 occupies bytes 60 to 62.
std::array<int, 3> entry(const Dac& dac, int i) {
  return {dac[static_cast<std::size_t>(i * 3)], dac[static_cast<std::size_t>(i * 3 + 1)],
          dac[static_cast<std::size_t>(i * 3 + 2)]};
}

TEST(SdlDefaultPalettes, KnownEntries) {
  struct Case {
    const char* name;
    bool graphics;
    int index;
    std::array<int, 3> rgb;
  };
  // Indexes are DAC entries, not text attributes. In mode 13h the wheels have 24 entries each and
  // start at 32, with blue, red and green 8 apart: 88 is 80 + 8, the red of the third wheel. Nine
  // wheels end at 32 + 9 * 24 - 1 = 247.
  const Case cases[] = {
      {"text black", false, 0, {0, 0, 0}},
      {"text blue", false, 1, {0, 0, 42}},
      {"text brown (attribute 6 maps to DAC 20)", false, 20, {42, 21, 0}},
      {"text light grey", false, 7, {42, 42, 42}},
      {"text dark grey (attribute 8 maps to DAC 56)", false, 56, {21, 21, 21}},
      {"text white", false, 63, {63, 63, 63}},
      {"text past 63", false, 64, {0, 0, 0}},
      {"13h brown", true, 6, {42, 21, 0}},
      {"13h white", true, 15, {63, 63, 63}},
      {"13h grey ramp start", true, 16, {0, 0, 0}},
      {"13h grey ramp end", true, 31, {63, 63, 63}},
      {"13h wheel blue", true, 32, {0, 0, 63}},
      {"13h wheel violet", true, 33, {16, 0, 63}},
      {"13h wheel magenta", true, 36, {63, 0, 63}},
      {"13h wheel red", true, 40, {63, 0, 0}},
      {"13h wheel yellow", true, 44, {63, 63, 0}},
      {"13h wheel green", true, 48, {0, 63, 0}},
      {"13h wheel cyan", true, 52, {0, 63, 63}},
      {"13h wheel last", true, 55, {0, 16, 63}},
      {"13h pale blue", true, 56, {31, 31, 63}},
      {"13h palest red", true, 88, {63, 45, 45}},
      {"13h dark blue", true, 104, {0, 0, 28}},
      {"13h last of the wheel", true, 247, {11, 12, 16}},
      {"13h black tail", true, 248, {0, 0, 0}},
      {"13h black end", true, 255, {0, 0, 0}},
  };
  const Dac text = defaultTextDac();
  const Dac graphics = graphicsDac();
  for (const Case& c : cases)
    EXPECT_EQ(entry(c.graphics ? graphics : text, c.index), c.rgb) << c.name;
}

TEST(SdlDefaultPalettes, AllComponentsAreSixBit) {
  for (const Dac& dac : {defaultTextDac(), graphicsDac()}) {
    // The components are unsigned, so the upper bound is enough.
    for (uint8_t v : dac) EXPECT_LE(v, 63);
  }
}

TEST(SdlArgbPalette, ScalesSixBitComponentsAndIgnoresHighBits) {
  Dac dac{};
  dac[0] = 63;
  dac[1] = 32;
  dac[2] = 1;
  dac[3] = 0x40 | 63;  // bits above the sixth are not part of the colour
  const auto argb = argbPalette(dac);
  // Scaling is v * 255 / 63 rounded down: 63 gives 0xFF, 32 gives 129 or 0x81, and 1 gives 4.
  EXPECT_EQ(argb[0], 0xFFFF8104u);
  EXPECT_EQ(argb[1], 0xFFFF0000u);
  EXPECT_EQ(argb[2], 0xFF000000u);
}

TEST(SdlComposePicture, EveryPixelThroughThePalette) {
  std::array<uint8_t, kScreenBytes> pixels{};
  pixels[0] = 1;
  pixels[kScreenBytes - 1] = 255;
  std::array<uint32_t, 256> palette{};
  // Each colour carries its own index in the low byte, so an output pixel shows which entry was
  // looked up.
  for (std::size_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u + static_cast<uint32_t>(i);
  std::array<uint32_t, kScreenBytes> out{};
  composePicture(pixels.data(), palette, out.data());
  EXPECT_EQ(out[0], 0xFF000001u);
  EXPECT_EQ(out[1], 0xFF000000u);
  EXPECT_EQ(out[kScreenBytes - 1], 0xFF0000FFu);
}

}  // namespace
}  // namespace pc::sdl
