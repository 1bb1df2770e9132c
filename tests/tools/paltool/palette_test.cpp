/*
 * Checks the palette code in memory: the two binary .pal forms, the GIMP text form, the PNG swatch
 * and the search for the nearest colour. Most tests either feed hand-made bytes to a decoder and
 * look at the colours or the message, or encode a palette and decode it again. Two views of a
 * colour run through them all: the stored 8-bit components and what remains of them on a 6-bit
 * screen. The PNG reader is exercised too, since swatches pass through it.
 */
#include "paltool/palette.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <string>
#include <vector>

#include "tools/png_io.h"

namespace {

using paltool::Palette;
using paltool::Rgb;

// 256 entries of three components. A fill of 63 or less makes a valid 6-bit file.
std::vector<uint8_t> vgaBytes(uint8_t fill) {
  return std::vector<uint8_t>(768, fill);
}

TEST(PalFile, FormFollowsSize) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    Rgb first;          // entry 0 as 8-bit components when ok
    const char* error;  // part of the message otherwise
  };
  // Eight bytes come before the 768 colour bytes in this form, so entry 0 starts at byte 8.
  std::vector<uint8_t> rgb8(776, 0);
  rgb8[8] = 252;  // first component of entry 0
  rgb8[9] = 3;
  rgb8[10] = 255;
  // The copy is taken after entry 0 is filled in, so both files must decode to the same first
  // colour.
  std::vector<uint8_t> longer = rgb8;
  longer.resize(900, 0xEE);
  std::vector<uint8_t> bad6 = vgaBytes(10);
  // 64 is the first value that six bits cannot hold. Byte 301 is 3 x 100 + 1, the green of entry
  // 100, and the message must name both numbers.
  bad6[301] = 64;
  // The size alone selects the form: 768 bytes is 6-bit, 776 or more is 8-bit. 775 bytes must be
  // refused, not read as a 6-bit palette with a tail.
  const Case cases[] = {
      {"6-bit form expanded to 8 bits", vgaBytes(63), true, {255, 255, 255}, ""},
      {"6-bit zero", vgaBytes(0), true, {0, 0, 0}, ""},
      {"8-bit form keeps its bytes", rgb8, true, {252, 3, 255}, ""},
      {"bytes past the palette are ignored", longer, true, {252, 3, 255}, ""},
      {"6-bit form with an out-of-range byte", bad6, false, {}, "byte 301 (entry 100) is 64"},
      {"one byte short of the 8-bit form", std::vector<uint8_t>(775, 0), false, {}, "775 bytes"},
      {"empty file", {}, false, {}, "0 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = paltool::decodePalFile(c.bytes, "x.pal");
    // Ends the test on a mismatch, since the lines below read the value or the error according to
    // c.ok.
    ASSERT_EQ(p.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(p->colours[0], c.first);
    } else {
      EXPECT_NE(p.error().message.find("x.pal"), std::string::npos);
      EXPECT_NE(p.error().message.find(c.error), std::string::npos) << p.error().message;
    }
  }
}

TEST(PalFile, EightBitFormIsShiftedAsTheInstallerShiftsIt) {
  // The installer shifts the 8-bit form right by two: 252 shows as 63.
  std::vector<uint8_t> rgb8(776, 0);
  rgb8[8] = 252;
  auto p = paltool::decodePalFile(rgb8, "x.pal");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(paltool::reduce8(p->colours[0].r), 63);
  // shown gives the colour after the trip through six bits, 255, while colours still holds the 252
  // of the file.
  EXPECT_EQ(p->shown(0).r, 255);
}

TEST(PalFile, BothFormsRoundTrip) {
  Palette p;
  for (int i = 0; i < 256; ++i) {
    // Each component is made by expand6, so the 6-bit form can hold it without loss and the
    // colours must come back equal. Arbitrary 8-bit values would not survive this half of the
    // test.
    p.colours[i] = Rgb{paltool::expand6(static_cast<uint8_t>(i % 64)),
                       paltool::expand6(static_cast<uint8_t>((i * 7) % 64)),
                       paltool::expand6(static_cast<uint8_t>(63 - i % 64))};
  }
  const auto vga = paltool::encodePalFile(p, paltool::PalForm::kVga);
  ASSERT_EQ(vga.size(), 768u);
  // Three bytes per entry and no header, so byte 3 is the first component of entry 1.
  EXPECT_EQ(vga[3], 1);  // entry 1 red, as the 6-bit value
  auto back = paltool::decodePalFile(vga, "p.pal");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->colours, p.colours);

  Palette full;
  for (int i = 0; i < 256; ++i) {
    // These components use all eight bits, so equality after the round trip shows that the rgb8
    // form drops none.
    full.colours[i] =
        Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i ^ 0x5A)};
  }
  const auto rgb8 = paltool::encodePalFile(full, paltool::PalForm::kRgb8);
  ASSERT_EQ(rgb8.size(), 776u);
  // The leading eight bytes are written as zeros.
  EXPECT_EQ(std::vector<uint8_t>(rgb8.begin(), rgb8.begin() + 8), std::vector<uint8_t>(8, 0));
  auto back8 = paltool::decodePalFile(rgb8, "p.pal");
  ASSERT_TRUE(back8.ok());
  EXPECT_EQ(back8->colours, full.colours);
}

TEST(SixBitValues, ExpandAndReduceAreInverse) {
  // Only this direction holds for every value. Going the other way, 252 reduces to 63 and expands
  // to 255.
  for (int v = 0; v < 64; ++v) {
    EXPECT_EQ(paltool::reduce8(paltool::expand6(static_cast<uint8_t>(v))), v);
  }
  // The ends of the range have to meet, so that full brightness in six bits is full brightness in
  // eight.
  EXPECT_EQ(paltool::expand6(0), 0);
  EXPECT_EQ(paltool::expand6(63), 255);
}

TEST(Gpl, Reading) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    const char* error;
  };
  const Case cases[] = {
      {"header, comments, name and columns skipped; CR LF accepted",
       "GIMP Palette\r\nName: Test\r\nColumns: 4\r\n# a comment\r\n  1   2   3\tFirst\r\n255 0 "
       "10\r\n",
       true, ""},
      {"not a GIMP palette", "JASC-PAL\n0100\n", false, "not a GIMP palette"},
      {"a line without three numbers", "GIMP Palette\n1 2\n", false, "x.gpl:2:"},
      {"a component above 255", "GIMP Palette\n#\n1 256 3\n", false, "x.gpl:3: colour components"},
      {"no colours at all", "GIMP Palette\nName: empty\n", false, "no colours"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = paltool::decodeGpl(c.text, "x.gpl");
    ASSERT_EQ(p.ok(), c.ok);
    if (!c.ok) {
      EXPECT_NE(p.error().message.find(c.error), std::string::npos) << p.error().message;
    }
  }
  // Decodes the first case again to look at its contents, so that case has to stay first in the
  // table.
  auto p = paltool::decodeGpl(cases[0].text, "x.gpl");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->colours[0], (Rgb{1, 2, 3}));
  // The name is the text after the numbers, without the tab before it or the carriage return after
  // it.
  EXPECT_EQ(p->names[0], "First");
  EXPECT_EQ(p->colours[1], (Rgb{255, 0, 10}));
  EXPECT_EQ(p->colours[2], (Rgb{0, 0, 0}));  // a short palette leaves the rest black
}

TEST(Gpl, MoreThan256ColoursIsAnError) {
  std::string text = "GIMP Palette\n";
  for (int i = 0; i < 257; ++i) text += "1 2 3\n";
  auto p = paltool::decodeGpl(text, "big.gpl");
  ASSERT_FALSE(p.ok());
  EXPECT_NE(p.error().message.find("big.gpl:258: more than 256"), std::string::npos)
      << p.error().message;
}

TEST(Gpl, RoundTripKeepsColoursAndNames) {
  Palette p;
  for (int i = 0; i < 256; ++i)
    p.colours[i] = Rgb{static_cast<uint8_t>(i), 7, static_cast<uint8_t>(255 - i)};
  // Only entry 3 has a name. The others are given one on the way out, which is why entry 4 comes
  // back as "Index 4".
  p.names[3] = "Active";
  auto back = paltool::decodeGpl(paltool::encodeGpl(p, "T"), "t.gpl");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->colours, p.colours);
  EXPECT_EQ(back->names[3], "Active");
  EXPECT_EQ(back->names[4], "Index 4");
}

TEST(SwatchPng, IndexedSwatchRoundTripsThroughPng) {
  Palette p;
  for (int i = 0; i < 256; ++i)
    p.colours[i] = Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(i / 2), 9};
  // Sixteen cells of four pixels make each side 64.
  const tools::PngImage swatch = paltool::swatchPng(p, 4);
  EXPECT_EQ(swatch.width, 64);
  // Row 20 and column 12 lie in cell row 5 and cell column 3, which shows entry 83.
  EXPECT_EQ(swatch.pixels[static_cast<std::size_t>(5 * 4) * 64 + 3 * 4], 5 * 16 + 3);
  auto bytes = tools::encodePng(swatch);
  ASSERT_TRUE(bytes.ok());
  auto png = tools::decodePng(*bytes, "s.png");
  ASSERT_TRUE(png.ok());
  ASSERT_TRUE(png->indexed);
  EXPECT_EQ(png->pixels, swatch.pixels);  // the file's palette order is kept
  auto back = paltool::paletteFromPng(*png, "s.png");
  ASSERT_TRUE(back.ok());
  // The PNG carries the full 8-bit components, so the colours are equal without any rounding.
  EXPECT_EQ(back->colours, p.colours);
}

TEST(SwatchPng, TrueColourSwatchIsReadAtCellCentres) {
  // With cells of one pixel the centre is at offset 0 and there is no border; with three it is at
  // offset 1 with a border all round.
  for (int cell : {1, 3}) {
    SCOPED_TRACE(cell);
    tools::PngImage img;
    img.width = img.height = 16 * cell;
    img.pixels.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    for (int y = 0; y < img.height; ++y) {
      for (int x = 0; x < img.width; ++x) {
        // Entries run left to right and then down, 16 to a row of cells.
        const int i = (y / cell) * 16 + x / cell;
        const bool centre = x % cell == cell / 2 && y % cell == cell / 2;
        uint8_t* px = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
        // Cell borders carry a different colour, so reading off-centre would show.
        px[0] = centre ? static_cast<uint8_t>(i) : 200;
        px[1] = 1;
        px[2] = 2;
        px[3] = 255;
      }
    }
    auto p = paltool::paletteFromPng(img, "rgb.png");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p->colours[0], (Rgb{0, 1, 2}));
    EXPECT_EQ(p->colours[255], (Rgb{255, 1, 2}));
  }
}

// A PNG whose header claims a huge picture: refused before memory is taken for it.
std::vector<uint8_t> pngHeaderOnly(uint32_t width, uint32_t height) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // Appends one PNG chunk: length, type, data and checksum, with the numbers high byte first. The
  // checksum covers type and data but not the length, which is why those two are first joined in
  // body.
  auto chunk = [&](const char* type, std::vector<uint8_t> data) {
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    const uLong crc = crc32(0, body.data(), static_cast<uInt>(body.size()));
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  };
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {width, height}) {
    for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  chunk("IHDR", ihdr);
  // Eight bytes cannot hold the pixels of a large picture, so a reader that went past the header
  // would fail for another reason than the size.
  chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  chunk("IEND", {});
  return out;
}

TEST(Png, HugePictureIsRefused) {
  // 25 million pixels would need 100 million bytes as RGBA. The message has to give the size,
  // which tells this refusal from one about damaged data.
  auto png = tools::decodePng(pngHeaderOnly(5000, 5000), "huge.png");
  ASSERT_FALSE(png.ok());
  EXPECT_NE(png.error().message.find("huge.png: 5000 x 5000 pixels is more than the tools take"),
            std::string::npos)
      << png.error().message;
}

TEST(SwatchPng, TrueColourPictureOfOtherSizeIsRefused) {
  tools::PngImage img;
  // 20 pixels do not divide into 16 equal cells, so the picture cannot be a swatch and must not be
  // sampled as one.
  img.width = 20;
  img.height = 16;
  img.pixels.resize(20 * 16 * 4, 0);
  auto p = paltool::paletteFromPng(img, "photo.png");
  ASSERT_FALSE(p.ok());
  EXPECT_NE(p.error().message.find("photo.png: 20 x 16"), std::string::npos);
}

TEST(Nearest, PicksTheClosestShownColour) {
  Palette p;
  p.colours[0] = Rgb{0, 0, 0};
  p.colours[1] = Rgb{0, 0, 0};
  p.colours[2] = Rgb{250, 10, 10};
  p.colours[3] = Rgb{10, 10, 250};
  for (int i = 4; i < 256; ++i) p.colours[i] = Rgb{128, 128, 128};
  // A std::array and not std::vector<bool>, whose packed bits cannot be viewed as a span of bool.
  std::array<bool, 256> noZero{};
  noZero[0] = true;
  struct Case {
    Rgb colour;
    bool excludeZero;
    int expected;
  };
  // (5, 5, 5) is as close to entry 0 as to entry 1, so it moves to 1 only when 0 is excluded. The
  // grey case expects 4, the lowest of 252 equal entries.
  const Case cases[] = {
      {{255, 0, 0}, false, 2}, {{0, 0, 200}, false, 3},
      {{5, 5, 5}, false, 0},  // equal distances keep the lower index
      {{5, 5, 5}, true, 1},    {{120, 130, 125}, false, 4},
  };
  for (const Case& c : cases) {
    // An empty span excludes nothing.
    const std::span<const bool> excluded =
        c.excludeZero ? std::span<const bool>(noZero) : std::span<const bool>();
    EXPECT_EQ(paltool::nearestIndex(p, c.colour, excluded), c.expected);
  }
}

}  // namespace
