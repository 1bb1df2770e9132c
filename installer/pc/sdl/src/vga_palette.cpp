#include "pc/sdl/vga_palette.h"

#include "pc/backend.h"
#include "pc/png.h"

namespace pc::sdl {
namespace {

void set(Dac& dac, int index, int r, int g, int b) {
  dac[static_cast<std::size_t>(index * 3)] = static_cast<uint8_t>(r);
  dac[static_cast<std::size_t>(index * 3 + 1)] = static_cast<uint8_t>(g);
  dac[static_cast<std::size_t>(index * 3 + 2)] = static_cast<uint8_t>(b);
}

// The sixteen text colours; colour 6 is brown, not dark yellow.
constexpr uint8_t kText16[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

}  // namespace

Dac defaultTextDac() {
  Dac dac{};
  // Bits 0-2 are blue, green, red at two thirds, bits 3-5 the same at one third.
  for (int i = 0; i < 64; ++i) {
    auto level = [&](int hi, int lo) { return ((i >> hi) & 1) * 42 + ((i >> lo) & 1) * 21; };
    set(dac, i, level(2, 5), level(1, 4), level(0, 3));
  }
  return dac;
}

Dac defaultGraphicsDac() {
  Dac dac{};
  for (int i = 0; i < 16; ++i) set(dac, i, kText16[i][0], kText16[i][1], kText16[i][2]);
  constexpr int grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) set(dac, 16 + i, grey[i], grey[i], grey[i]);
  // Each block walks the colour wheel blue, magenta, red, yellow, green, cyan in 24 steps; a
  // block's five levels run from its darkest component to its brightest.
  constexpr int levels[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  int index = 32;
  for (const auto& l : levels) {
    // A component's level at each of the 24 hue steps: rises over 4 steps, stays, falls.
    auto component = [&](int step) {
      step = ((step % 24) + 24) % 24;
      if (step <= 4) return l[4];
      if (step < 8) return l[8 - step];
      if (step <= 16) return l[0];
      if (step < 20) return l[step - 16];
      return l[4];
    };
    for (int hue = 0; hue < 24; ++hue) {
      // Blue is full over hues 20..4, red over 4..12, green over 12..20 (wrapping).
      set(dac, index++, component(hue + 16), component(hue + 8), component(hue));
    }
  }
  return dac;
}

std::array<uint32_t, 256> argbPalette(const Dac& dac) {
  std::array<uint32_t, 256> out{};
  for (std::size_t i = 0; i < 256; ++i) {
    out[i] = 0xFF000000u | static_cast<uint32_t>(dacTo8Bit(dac[i * 3])) << 16 |
             static_cast<uint32_t>(dacTo8Bit(dac[i * 3 + 1])) << 8 | dacTo8Bit(dac[i * 3 + 2]);
  }
  return out;
}

void composePicture(const uint8_t* pixels, const std::array<uint32_t, 256>& palette,
                    uint32_t* out) {
  for (int i = 0; i < kScreenBytes; ++i) out[i] = palette[pixels[i]];
}

}  // namespace pc::sdl
