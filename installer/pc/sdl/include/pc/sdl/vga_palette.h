#pragma once

// The DAC contents a video BIOS loads when it sets a mode, and the conversion of 6-bit DAC
// components to the 8-bit colours the host shows.

#include <array>
#include <cstdint>

namespace pc::sdl {

using Dac = std::array<uint8_t, 768>;

// Mode 3: the 64 colours of the EGA-compatible text palette, the rest black. (Mode 13h loads
// the virtual PC's BIOS palette, pc/vga_palette.h, the same the headless PC loads.)
Dac defaultTextDac();

// 0xFFRRGGBB for every DAC entry, scaled as the PNG captures scale it.
std::array<uint32_t, 256> argbPalette(const Dac& dac);

// Mode 13h memory through the palette, kScreenBytes pixels to `out`.
void composePicture(const uint8_t* pixels, const std::array<uint32_t, 256>& palette, uint32_t* out);

}  // namespace pc::sdl
