#pragma once

// PNG files as the tools need them: either an indexed picture with its own palette, kept
// index for index, or any other kind as 8-bit RGBA.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/expected.h"

namespace tools {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct PngImage {
  int width = 0;
  int height = 0;
  // Indexed pictures: one palette index a pixel, and the file's palette (with the alpha of
  // its transparency chunk). Others: four bytes a pixel, R G B A.
  bool indexed = false;
  std::vector<Rgba> palette;
  std::vector<uint8_t> pixels;

  Rgba rgbaAt(int x, int y) const;
};

// `path` only names the file in messages.
base::Expected<PngImage> decodePng(const std::vector<uint8_t>& bytes, const std::string& path);
base::Expected<PngImage> readPng(const std::string& path);

// An indexed picture is written with its palette (all entries, alpha kept as a transparency
// chunk when any entry is not opaque); any other as RGBA.
base::Expected<std::vector<uint8_t>> encodePng(const PngImage& image);
base::Status writePng(const std::string& path, const PngImage& image);

}  // namespace tools
