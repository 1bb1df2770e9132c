#pragma once

// Frame capture: the 320x200 mode 13h picture through a DAC palette into a PNG file (RGB, 8 bits
// a component; a 6-bit DAC value v becomes v * 255 / 63). Used by the headless backend's `snap`,
// by the window's screenshot key and by tests that compare frames with reviewed files.

#include <cstdint>
#include <string>
#include <vector>

#include "base/expected.h"

namespace pc {

// Writes through a temporary file beside `path` that is renamed into place, so a failure never
// leaves a half-written picture. The message names the file.
base::Status writePng(const std::string& path, const uint8_t* pixels320x200, const uint8_t* dac768);

// An RGB picture read back from a PNG (any colour type libpng can turn into 8-bit RGB).
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes, row after row
};
base::Expected<RgbImage> readPng(const std::string& path);

// The 8-bit RGB form of one 6-bit DAC component.
inline uint8_t dacTo8Bit(uint8_t value) {
  return static_cast<uint8_t>((value & 63) * 255 / 63);
}

}  // namespace pc
