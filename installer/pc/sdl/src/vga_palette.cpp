/*
 * Builds the default text-mode DAC and converts DAC triples into opaque ARGB values, which
 * composePicture uses as a lookup table for palette-indexed pixels.
 */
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

}  // namespace

Dac defaultTextDac() {
  // Zeroed first, so entries 64 to 255 stay black.
  Dac dac{};
  // Bits 0-2 are blue, green, red at two thirds, bits 3-5 the same at one third.
  for (int i = 0; i < 64; ++i) {
    // Index 20 has bits 2 and 4 set: red is 42, green 21 and blue 0. Both bits of a colour
    // together give 63, the largest six-bit value.
    auto level = [&](int hi, int lo) { return ((i >> hi) & 1) * 42 + ((i >> lo) & 1) * 21; };
    set(dac, i, level(2, 5), level(1, 4), level(0, 3));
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
