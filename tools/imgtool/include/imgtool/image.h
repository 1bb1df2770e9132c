#pragma once

// The installer's image file: a 12-byte header and the pixels.
//
//   offset 0   4 bytes  not read by the installer; written as zeros
//   offset 4   2 bytes  width, little-endian
//   offset 6   2 bytes  height, little-endian
//   offset 8   4 bytes  not read by the installer; written as zeros
//   offset 12  width x height palette indices, rows from the top, left to right
//
// There is no palette in the file: indices refer to the palette file the script names. When
// an image is drawn masked (the mouse pointer), index 0 is transparent.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/expected.h"
#include "paltool/palette.h"
#include "tools/png_io.h"

namespace imgtool {

constexpr std::size_t kHeaderBytes = 12;
constexpr int kMaxSide = 65535;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// `path` names the file in messages. Bytes after the last pixel are ignored, as the installer
// ignores them.
base::Expected<Image> decodeImg(std::span<const uint8_t> bytes, const std::string& path);
base::Expected<Image> loadImg(const std::string& path);
std::vector<uint8_t> encodeImg(const Image& image);

// How a PNG becomes palette indices:
//   - an indexed PNG whose palette shows the same colours as the target palette (compared as
//     the installer shows them, 6 bits a component) is taken index for index;
//   - anything else is mapped colour by colour to the nearest entry of the palette.
// Index 0 is special. With `transparent`, pixels of alpha 0 become index 0 and no visible
// pixel is ever mapped to 0, so a masked image shows exactly its opaque pixels. Without it,
// the nearest-colour search uses index 0 only for pixels that match it exactly, so that an
// image made for opaque drawing does not pick up the transparent index by accident when
// it is later drawn masked.
struct EncodeOptions {
  bool transparent = false;
};
struct EncodeReport {
  bool indexForIndex = false;
  int colours = 0;         // distinct source colours mapped
  int inexactColours = 0;  // of those, the ones without an exact match
};
base::Expected<Image> fromPng(const tools::PngImage& png, const paltool::Palette& palette,
                              const EncodeOptions& options, EncodeReport* report,
                              const std::string& path);

// An indexed PNG in the colours the installer shows; with `transparent`, index 0 is given
// alpha 0.
tools::PngImage toPng(const Image& image, const paltool::Palette& palette, bool transparent);

// An uncompressed 8-bit Windows bitmap with the palette's 256 colours as its colour table.
std::vector<uint8_t> encodeBmp8(const Image& image, const paltool::Palette& palette);

}  // namespace imgtool
