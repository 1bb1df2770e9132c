#pragma once

// The 256 colours the VGA BIOS loads into the DAC when mode 13h is set: the 16 text colours, 16
// greys, then nine runs of 24 hues (three intensities times three saturations), then 8 blacks.
// Components are 6-bit (0 to 63).

#include <cstdint>

namespace pc {

void defaultVgaPalette(uint8_t dac768[768]);

}  // namespace pc
