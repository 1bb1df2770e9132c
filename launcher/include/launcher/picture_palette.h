#pragma once

// The picture's palette, worked out from a description of the display and of the picture,
// so that the 256-colour case can be checked without such a display. The window side then
// turns the result into the toolkit's palette.

#include <cstdint>
#include <vector>

#include "base/expected.h"

namespace launcher {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// What the palette needs of a device-independent bitmap.
struct DibDescription {
  int32_t width = 0;
  int32_t height = 0;  // negative for a top-down bitmap, as the file says
  uint16_t bitsPerPixel = 0;
  uint32_t colorsUsed = 0;  // 0: as many as the bits per pixel allow
  std::vector<Rgb> colourTable;
};

// The header and colour table of a BMP file (BITMAPINFOHEADER and its later forms, or the
// old BITMAPCOREHEADER). Damage is an error that says what is wrong.
base::Expected<DibDescription> readDibDescription(const std::vector<uint8_t>& bmpFile);

struct DisplayDescription {
  bool hasPalette = false;         // the device works through a palette (256 colours)
  std::vector<Rgb> systemPalette;  // the system palette's first entries, as many as known
};

struct PaletteEntry {
  Rgb colour;
  uint8_t flags = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

struct PicturePalette {
  enum class Kind { kNone, kHalftone, kLogical };
  Kind kind = Kind::kNone;
  uint16_t version = 0x300;
  std::vector<PaletteEntry> entries;  // also filled for a halftone palette
};

// The ten colours a palette device reserves at its low end come first.
inline constexpr std::size_t kReservedSystemColours = 10;

// No palette device: no palette. More than 256 colours: a halftone palette. Otherwise a
// logical palette of the picture's colour count: the system palette's first entries (up to
// ten), then the picture's own colours from entry 10 on.
PicturePalette BuildPicturePalette(const DisplayDescription& display, const DibDescription& dib);

}  // namespace launcher
