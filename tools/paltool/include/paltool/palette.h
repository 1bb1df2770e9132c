#pragma once

// The installer's palette and the files it is kept in.
//
// Palette files (.pal) come in two forms, told apart by their size alone:
//   - exactly 768 bytes: 256 entries of red, green, blue, each 0 to 63 (the VGA DAC's
//     6-bit form), used as they stand;
//   - any other size: 8 header bytes that nothing reads, then 256 entries of 8-bit red,
//     green, blue, which the installer shifts right by 2. We write the header as zeros.
//
// In memory a palette keeps 8-bit components, so converting an 8-bit source to the 8-bit
// file form loses nothing. A 6-bit value v becomes (v << 2) | (v >> 4), which spreads 0..63
// over the full 0..255 range and shifts back to v exactly.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/expected.h"
#include "tools/png_io.h"

namespace paltool {

constexpr int kPaletteEntries = 256;
constexpr std::size_t kVgaPaletteBytes = 768;
constexpr std::size_t kRgb8HeaderBytes = 8;
constexpr std::size_t kRgb8PaletteBytes = kRgb8HeaderBytes + 768;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline uint8_t expand6(uint8_t v) {
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}
inline uint8_t reduce8(uint8_t v) {
  return static_cast<uint8_t>(v >> 2);
}

struct Palette {
  std::array<Rgb, kPaletteEntries> colours{};
  // Names carried through GIMP palette files; empty when the source had none.
  std::array<std::string, kPaletteEntries> names{};

  // The colour the installer puts on screen for this entry, as 8-bit components.
  Rgb shown(int index) const;
};

enum class PalForm { kVga, kRgb8 };

// Reading ----------------------------------------------------------------------------------
// `path` names the file in messages.
base::Expected<Palette> decodePalFile(std::span<const uint8_t> bytes, const std::string& path);
base::Expected<Palette> decodeGpl(const std::string& text, const std::string& path);
// The palette of an indexed PNG, or the colours of a 16 x 16 swatch picture (one pixel an
// entry, or 16 x 16 equal cells, read at each cell's centre).
base::Expected<Palette> paletteFromPng(const tools::PngImage& png, const std::string& path);
// By extension: .pal, .gpl or .png.
base::Expected<Palette> loadPalette(const std::string& path);

// Writing ----------------------------------------------------------------------------------
std::vector<uint8_t> encodePalFile(const Palette& palette, PalForm form);
std::string encodeGpl(const Palette& palette, const std::string& name);
// A swatch picture: 16 x 16 cells of cellSize pixels, cell n in colour n, indexed, whose
// PNG palette is the palette itself.
tools::PngImage swatchPng(const Palette& palette, int cellSize);
// By extension: .pal (in the given form), .gpl or .png.
struct SaveOptions {
  PalForm form = PalForm::kVga;
  int cellSize = 16;
  std::string name = "Tarnix";
};
base::Status savePalette(const std::string& path, const Palette& palette,
                         const SaveOptions& options);

// Nearest colour as the installer shows it (squared distance of the shown 8-bit colours).
// Entries in `excluded` are never picked.
int nearestIndex(const Palette& palette, Rgb colour, std::span<const bool> excluded = {});

}  // namespace paltool
