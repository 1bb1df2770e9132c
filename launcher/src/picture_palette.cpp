/*
 * Reads the headers and colour table of a BMP held in memory, then derives from them the palette
 * for a display that uses one. readDibDescription holds the sizes it finds against the file length
 * before reading further, so a description it returns has a depth from its list, a positive width
 * and a complete colour table. BuildPicturePalette takes such a description and gives one of three
 * results: an untouched palette, a fixed 256-entry halftone set, or the bitmap's own colours
 * behind the reserved system ones. Neither function keeps state between calls, and the pixel data
 * is not looked at.
 */
#include "launcher/picture_palette.h"

#include <algorithm>
#include <string>

#include "base/little_endian.h"

namespace launcher {

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kBitfields = 3;
constexpr std::size_t kMaxPaletteColours = 256;

base::Error damaged(const std::string& why) {
  return base::Error{"bitmap: " + why};
}

}  // namespace

base::Expected<DibDescription> readDibDescription(const std::vector<uint8_t>& file) {
  if (file.size() < kFileHeaderBytes + 4 || file[0] != 'B' || file[1] != 'M') {
    return damaged("not a BMP file (no \"BM\" header)");
  }
  const uint8_t* info = file.data() + kFileHeaderBytes;
  const uint32_t headerBytes = base::readLe32(info);
  const std::size_t available = file.size() - kFileHeaderBytes;
  // Sizes of 12 and of 40 upwards pass, those between do not. The comparison with available keeps
  // the fixed-offset reads below inside the buffer: the furthest ends at byte 36 of a header with
  // at least 40.
  if ((headerBytes != kCoreHeaderBytes && headerBytes < kInfoHeaderBytes) ||
      headerBytes > available) {
    return damaged("bitmap header of " + std::to_string(headerBytes) +
                   " bytes is not one this reader knows or runs past the end of the file");
  }

  DibDescription dib;
  std::size_t entryBytes = 4;
  std::size_t tableOffset = kFileHeaderBytes + headerBytes;
  if (headerBytes == kCoreHeaderBytes) {
    dib.width = base::readLe16(info + 4);
    dib.height = base::readLe16(info + 6);
    dib.bitsPerPixel = base::readLe16(info + 10);
    entryBytes = 3;
  } else {
    dib.width = static_cast<int32_t>(base::readLe32(info + 4));
    dib.height = static_cast<int32_t>(base::readLe32(info + 8));
    dib.bitsPerPixel = base::readLe16(info + 14);
    dib.colorsUsed = base::readLe32(info + 32);
    // The three colour masks follow the plain header and come before any colour table.
    if (headerBytes == kInfoHeaderBytes && base::readLe32(info + 16) == kBitfields) {
      // Three 32-bit masks take 12 bytes, so the table starts at 14 + 40 + 12 = 66 instead of 54.
      tableOffset += 12;
    }
  }
  switch (dib.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return damaged(std::to_string(dib.bitsPerPixel) + " bits per pixel is not a BMP depth");
  }
  // A negative height passes, since BMP uses the sign to mark rows stored top down.
  if (dib.width <= 0 || dib.height == 0) return damaged("the bitmap has no pixels");

  uint64_t tableEntries = dib.colorsUsed;
  // A count of zero means a full table at the palette depths, 16 entries at 4 bits; at greater
  // depths it means no table.
  if (tableEntries == 0 && dib.bitsPerPixel <= 8) tableEntries = uint64_t{1} << dib.bitsPerPixel;
  if (dib.bitsPerPixel <= 8 && tableEntries > (uint64_t{1} << dib.bitsPerPixel)) {
    return damaged("the colour table claims " + std::to_string(tableEntries) + " colours for " +
                   std::to_string(dib.bitsPerPixel) + " bits per pixel");
  }
  // The first test keeps the subtraction from wrapping, and dividing avoids a product of two
  // file-supplied sizes.
  if (tableOffset > file.size() || tableEntries > (file.size() - tableOffset) / entryBytes) {
    return damaged("the colour table runs past the end of the file");
  }
  dib.colourTable.reserve(static_cast<std::size_t>(tableEntries));
  for (uint64_t i = 0; i < tableEntries; ++i) {
    const uint8_t* q = file.data() + tableOffset + i * entryBytes;
    // The file stores blue, green, red; the fourth byte of a long entry is ignored.
    dib.colourTable.push_back(Rgb{q[2], q[1], q[0]});
  }
  return dib;
}

PicturePalette BuildPicturePalette(const DisplayDescription& display, const DibDescription& dib) {
  PicturePalette palette;
  if (!display.hasPalette) return palette;

  uint64_t colours = dib.colorsUsed;
  if (colours == 0) colours = uint64_t{1} << std::min<uint16_t>(dib.bitsPerPixel, 32);

  const auto system = [&](std::size_t i) {
    return i < display.systemPalette.size() ? display.systemPalette[i] : Rgb{};
  };

  if (colours > kMaxPaletteColours) {
    // The reserved colours, a 6 x 6 x 6 colour cube and a grey ramp: 256 entries that cover
    // a true-colour picture evenly.
    palette.kind = PicturePalette::Kind::kHalftone;
    for (std::size_t i = 0; i < kReservedSystemColours; ++i) palette.entries.push_back({system(i)});
    for (int r = 0; r < 6; ++r) {
      for (int g = 0; g < 6; ++g) {
        for (int b = 0; b < 6; ++b) {
          palette.entries.push_back({Rgb{static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                                         static_cast<uint8_t>(b * 51)}});
        }
      }
    }
    const std::size_t greys = kMaxPaletteColours - palette.entries.size();
    for (std::size_t i = 1; i <= greys; ++i) {
      // The divisor greys + 1 leaves out black and white, which the cube already has. With 20
      // greys the ramp runs from 255 / 21 = 12 to 5100 / 21 = 242.
      const auto v = static_cast<uint8_t>(i * 255 / (greys + 1));
      palette.entries.push_back({Rgb{v, v, v}});
    }
    return palette;
  }

  palette.kind = PicturePalette::Kind::kLogical;
  const auto count = static_cast<std::size_t>(colours);
  palette.entries.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Indices are kept, not shifted: a system colour replaces the bitmap's colour in a reserved
    // slot, and slots beyond the table stay as resize made them.
    if (i < kReservedSystemColours) {
      palette.entries[i].colour = system(i);
    } else if (i < dib.colourTable.size()) {
      palette.entries[i].colour = dib.colourTable[i];
    }
  }
  return palette;
}

}  // namespace launcher
