/*
 * Checks the two steps that bring a picture's colours to a palette display: reading a DIB
 * description out of BMP bytes, and merging its colour table with the system colours. The palette
 * tests use computed colour ramps, so a wrong index or a wrong source shows up as a wrong colour.
 * The reader tests build small BMP files in memory, and the damage cases spoil one property of a
 * good file and expect the message to name it.
 */
#include "launcher/picture_palette.h"

#include <gtest/gtest.h>

#include "base/little_endian.h"

namespace launcher {
namespace {

// The seed shifts green alone, modulo 256, so ramps with different seeds differ at the same index.
// Entry 3 is (3, 103, 252) with seed 100 and (3, 10, 252) with seed 7, which tells system colours
// from the picture's.
std::vector<Rgb> Ramp(std::size_t n, uint8_t seed) {
  std::vector<Rgb> out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(seed + i),
                      static_cast<uint8_t>(255 - i)});
  }
  return out;
}

DisplayDescription PaletteDisplay() {
  return {true, Ramp(20, 100)};
}

TEST(BuildPicturePalette, NoPaletteDeviceMakesNone) {
  const DibDescription dib{125, 180, 8, 0, Ramp(256, 7)};
  // Both colour tables are filled, so the false flag alone must lead to no palette.
  const PicturePalette palette = BuildPicturePalette({false, Ramp(20, 100)}, dib);
  EXPECT_EQ(palette.kind, PicturePalette::Kind::kNone);
  EXPECT_TRUE(palette.entries.empty());
}

TEST(BuildPicturePalette, SystemColoursFirstThenThePicturesOwn) {
  struct Case {
    const char* name;
    uint16_t bitsPerPixel;
    uint32_t colorsUsed;
    std::size_t tableSize;
    std::size_t expectedEntries;
  };
  // With colorsUsed at 0 the bit depth sets the count: 8 bits give 256, 4 give 16, 1 gives 2.
  // Otherwise colorsUsed wins, as with 200. The last row has 40 table entries for a claimed 256,
  // so the palette keeps 256 entries and those from 40 on are black.
  const Case cases[] = {
      {"256 colours from the bit depth", 8, 0, 256, 256},
      {"colours used below the depth", 8, 200, 200, 200},
      {"16 colours", 4, 0, 16, 16},
      {"fewer than ten: only system colours", 8, 6, 6, 6},
      {"two colours", 1, 0, 2, 2},
      {"table shorter than it claims", 8, 0, 40, 256},
  };
  const DisplayDescription display = PaletteDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DibDescription dib{125, 180, c.bitsPerPixel, c.colorsUsed, Ramp(c.tableSize, 7)};
    const PicturePalette palette = BuildPicturePalette(display, dib);
    ASSERT_EQ(palette.kind, PicturePalette::Kind::kLogical);
    EXPECT_EQ(palette.version, 0x300);
    // The size is asserted first, because the loop runs over the palette's own size and would pass
    // on one that is too short.
    ASSERT_EQ(palette.entries.size(), c.expectedEntries);
    for (std::size_t i = 0; i < palette.entries.size(); ++i) {
      Rgb expected{};
      if (i < kReservedSystemColours) {
        expected = display.systemPalette[i];
      } else if (i < c.tableSize) {
        // The picture's colours keep their own index and are not moved up behind the system
        // colours. The picture's first colours are therefore replaced, and pixel values above the
        // reserved range still meet their own colour.
        expected = dib.colourTable[i];
      }
      EXPECT_EQ(palette.entries[i].colour, expected) << "entry " << i;
      EXPECT_EQ(palette.entries[i].flags, 0) << "entry " << i;
    }
  }
}

TEST(BuildPicturePalette, MoreThan256ColoursGetAHalftonePalette) {
  struct Case {
    uint16_t bitsPerPixel;
    uint32_t colorsUsed;
  };
  // The depth alone exceeds 256 colours in the first three rows; the last also states a count just
  // past the limit. The colour table is empty, so nothing can be taken from it.
  const Case cases[] = {{24, 0}, {16, 0}, {32, 0}, {24, 257}};
  const DisplayDescription display = PaletteDisplay();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bitsPerPixel) + " bits, " + std::to_string(c.colorsUsed));
    const PicturePalette palette =
        BuildPicturePalette(display, DibDescription{125, 180, c.bitsPerPixel, c.colorsUsed, {}});
    ASSERT_EQ(palette.kind, PicturePalette::Kind::kHalftone);
    ASSERT_EQ(palette.entries.size(), 256u);
    for (std::size_t i = 0; i < kReservedSystemColours; ++i) {
      EXPECT_EQ(palette.entries[i].colour, display.systemPalette[i]);
    }
    // Black and white and the pure primaries are all there.
    for (Rgb want :
         {Rgb{0, 0, 0}, Rgb{255, 255, 255}, Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}}) {
      // The place of these colours is not fixed, so the whole palette is searched. The reserved
      // entries cannot supply them: their green runs from 100 upwards in small steps, never 0 or
      // 255.
      bool found = false;
      for (const auto& e : palette.entries) found = found || e.colour == want;
      EXPECT_TRUE(found) << int(want.red) << "," << int(want.green) << "," << int(want.blue);
    }
  }
}

TEST(BuildPicturePalette, ShortSystemPaletteLeavesTheRestBlack) {
  const DisplayDescription display{true, Ramp(3, 50)};
  const PicturePalette palette =
      BuildPicturePalette(display, DibDescription{1, 1, 8, 0, Ramp(256, 7)});
  ASSERT_EQ(palette.entries.size(), 256u);
  EXPECT_EQ(palette.entries[2].colour, display.systemPalette[2]);
  // Entry 3 is reserved but has no system colour, and it must not fall back to the picture's
  // colour 3. The picture's colours start again at entry 10.
  EXPECT_EQ(palette.entries[3].colour, Rgb{});
  EXPECT_EQ(palette.entries[10].colour, Ramp(256, 7)[10]);
}

// A BMP file with a BITMAPINFOHEADER and `colours` table entries.
std::vector<uint8_t> Bmp(uint16_t bits, uint32_t colorsUsed, std::size_t tableEntries,
                         uint32_t headerBytes = 40) {
  // 14 bytes of file header, the info header, four bytes per table entry and 16 bytes of pixels.
  // The writes below reach byte 49, so with an empty table headerBytes must be at least 20, which
  // gives exactly 50 bytes.
  std::vector<uint8_t> f(14 + headerBytes + tableEntries * 4 + 16, 0);
  f[0] = 'B';
  f[1] = 'M';
  base::writeLe32(&f[2], static_cast<uint32_t>(f.size()));
  base::writeLe32(&f[10], static_cast<uint32_t>(14 + headerBytes + tableEntries * 4));
  base::writeLe32(&f[14], headerBytes);
  base::writeLe32(&f[18], 125);
  base::writeLe32(&f[22], 180);
  base::writeLe16(&f[26], 1);
  base::writeLe16(&f[28], bits);
  base::writeLe32(&f[46], colorsUsed);
  for (std::size_t i = 0; i < tableEntries; ++i) {
    // The table follows the header at its stated size, so a longer header moves it.
    uint8_t* q = &f[14 + headerBytes + i * 4];
    q[0] = static_cast<uint8_t>(i);        // blue
    q[1] = static_cast<uint8_t>(i * 2);    // green
    q[2] = static_cast<uint8_t>(255 - i);  // red
  }
  return f;
}

TEST(readDibDescription, ReadsHeaderAndColourTable) {
  const auto dib = readDibDescription(Bmp(8, 0, 256));
  ASSERT_TRUE(dib.ok()) << dib.error().message;
  EXPECT_EQ(dib->width, 125);
  EXPECT_EQ(dib->height, 180);
  EXPECT_EQ(dib->bitsPerPixel, 8);
  EXPECT_EQ(dib->colorsUsed, 0u);
  ASSERT_EQ(dib->colourTable.size(), 256u);
  // Entry 3 is stored as blue 3, green 6, red 252, so the reader has to turn the order round.
  EXPECT_EQ(dib->colourTable[3], (Rgb{252, 6, 3}));

  // With a 124-byte header the table starts at byte 138, and the stated 12 colours outrank the 256
  // of the depth.
  const auto v5 = readDibDescription(Bmp(8, 12, 12, 124));
  ASSERT_TRUE(v5.ok()) << v5.error().message;
  EXPECT_EQ(v5->colourTable.size(), 12u);

  const auto trueColour = readDibDescription(Bmp(24, 0, 0));
  ASSERT_TRUE(trueColour.ok());
  EXPECT_TRUE(trueColour->colourTable.empty());
}

TEST(readDibDescription, OldCoreHeaderHasThreeByteEntries) {
  // The 12-byte header has 16-bit width and height and no colour count, so the 16 entries follow
  // from the 4 bits. Entry 5 starts at 14 + 12 + 15 = 41, with its red at 43.
  std::vector<uint8_t> f(14 + 12 + 16 * 3, 0);
  f[0] = 'B';
  f[1] = 'M';
  base::writeLe32(&f[14], 12);
  base::writeLe16(&f[18], 32);
  base::writeLe16(&f[20], 16);
  base::writeLe16(&f[22], 1);
  base::writeLe16(&f[24], 4);
  f[14 + 12 + 3 * 5 + 2] = 200;  // red of entry 5
  const auto dib = readDibDescription(f);
  ASSERT_TRUE(dib.ok()) << dib.error().message;
  EXPECT_EQ(dib->bitsPerPixel, 4);
  ASSERT_EQ(dib->colourTable.size(), 16u);
  EXPECT_EQ(dib->colourTable[5], (Rgb{200, 0, 0}));
}

TEST(readDibDescription, DamageIsNamed) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* expectedPart;
  };
  std::vector<uint8_t> notBmp = Bmp(8, 0, 256);
  notBmp[0] = 'P';
  std::vector<uint8_t> cut = Bmp(8, 0, 256);
  // The headers stay whole and 100 bytes of table remain, room for 25 of the 256 entries.
  cut.resize(14 + 40 + 100);
  std::vector<uint8_t> oddDepth = Bmp(8, 0, 256);
  base::writeLe16(&oddDepth[28], 7);
  std::vector<uint8_t> noPixels = Bmp(8, 0, 256);
  base::writeLe32(&noPixels[18], 0);
  // 4 bits can number 16 colours, so 17 is one too many.
  const Case cases[] = {
      {"empty", {}, "not a BMP"},
      {"wrong magic", notBmp, "not a BMP"},
      {"table cut off", cut, "colour table runs past"},
      {"too many colours for the depth", Bmp(4, 17, 17), "17 colours for 4 bits"},
      {"odd depth", oddDepth, "7 bits per pixel"},
      {"no pixels", noPixels, "no pixels"},
      {"header size unknown", Bmp(8, 0, 0, 20), "header of 20 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dib = readDibDescription(c.file);
    ASSERT_FALSE(dib.ok());
    EXPECT_NE(dib.error().message.find(c.expectedPart), std::string::npos) << dib.error().message;
  }
}

}  // namespace
}  // namespace launcher
