/*
 * Checks the image code in memory, without starting the tool or writing files. The ImgFile tests
 * pin down the byte layout in both directions, the FromPng tests cover how picture pixels become
 * palette indices, and the last two cover the way back out to PNG and BMP. Most tests start from
 * testPalette, whose repeated colours make it visible whether an index was kept or looked up by
 * colour. The file names passed in are labels, which the reading test expects to find in error
 * messages.
 */
#include "imgtool/image.h"

#include <gtest/gtest.h>

#include "base/little_endian.h"

namespace {

using paltool::Rgb;
using tools::Rgba;

// Entry 0 black, 1 also black (a visible black for masked pictures), then a few distinct
// colours; the rest mid grey.
paltool::Palette testPalette() {
  paltool::Palette p;
  p.colours[0] = Rgb{0, 0, 0};
  p.colours[1] = Rgb{0, 0, 0};
  p.colours[2] = Rgb{252, 0, 0};
  p.colours[3] = Rgb{0, 252, 0};
  p.colours[4] = Rgb{0, 0, 252};
  // Entries 5 to 255 are the same grey, so a lookup by colour cannot tell 200 from 5.
  for (int i = 5; i < 256; ++i) p.colours[i] = Rgb{128, 128, 128};
  return p;
}

// Height comes from an integer division, so the number of pixels has to be a multiple of width, or
// the last partial row is not counted.
tools::PngImage rgbaPicture(std::initializer_list<Rgba> pixels, int width) {
  tools::PngImage png;
  png.width = width;
  png.height = static_cast<int>(pixels.size()) / width;
  for (const Rgba& c : pixels) {
    for (uint8_t v : {c.r, c.g, c.b, c.a}) png.pixels.push_back(v);
  }
  return png;
}

// Builds a one-row picture that carries a full copy of the palette with every entry opaque. Tests
// then change single entries to make the two palettes differ.
tools::PngImage indexedPicture(const paltool::Palette& p, std::vector<uint8_t> indices) {
  tools::PngImage png;
  // The width has to be read before indices is moved from below.
  png.width = static_cast<int>(indices.size());
  png.height = 1;
  png.indexed = true;
  for (const Rgb& c : p.colours) png.palette.push_back(Rgba{c.r, c.g, c.b, 255});
  png.pixels = std::move(indices);
  return png;
}

TEST(ImgFile, HeaderIsWidthAndHeightWithZerosAround) {
  // Twelve header bytes and six pixels give 18. Width 3 sits at bytes 4 and 5 and height 2 at
  // bytes 6 and 7, low byte first.
  imgtool::Image img{3, 2, {1, 2, 3, 4, 5, 6}};
  const auto bytes = imgtool::encodeImg(img);
  ASSERT_EQ(bytes.size(), 18u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12),
            (std::vector<uint8_t>{0, 0, 0, 0, 3, 0, 2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(bytes[12], 1);
  EXPECT_EQ(bytes[17], 6);
}

TEST(ImgFile, Reading) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    int width, height;
    const char* error;
  };
  // The order matters: the junk covers the whole header first, then width and height are written
  // over it. pixels is given apart from w and h so that a case can hold too few or too many.
  auto file = [](int w, int h, std::size_t pixels, uint8_t junk) {
    std::vector<uint8_t> b(12 + pixels, 7);
    std::fill(b.begin(), b.begin() + 12, junk);  // the unread header bytes may hold anything
    base::writeLe16(b.data() + 4, static_cast<uint16_t>(w));
    base::writeLe16(b.data() + 6, static_cast<uint16_t>(h));
    return b;
  };
  // 300 is 0x012C, so a reader that took only the low byte would see a width of 44. The 2 x 2 case
  // holds nine pixel bytes and must use four; the 4 x 4 case holds 15 of 16 and must fail.
  const Case cases[] = {
      {"exact size", file(4, 3, 12, 0), true, 4, 3, ""},
      {"unread header bytes ignored", file(4, 3, 12, 0xAB), true, 4, 3, ""},
      {"bytes after the pixels ignored", file(2, 2, 9, 0), true, 2, 2, ""},
      {"wide image, 16-bit width", file(300, 1, 300, 0), true, 300, 1, ""},
      {"empty image", file(0, 5, 0, 0), true, 0, 5, ""},
      {"pixels missing", file(4, 4, 15, 0), false, 0, 0,
       "a 4 x 4 image needs 16 pixel bytes but the file holds 15"},
      {"shorter than the header", std::vector<uint8_t>(11, 0), false, 0, 0,
       "11 bytes is too short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto img = imgtool::decodeImg(c.bytes, "t.img");
    // This has to stop the test on a mismatch, because the branches below read either the value or
    // the error, whichever c.ok promises.
    ASSERT_EQ(img.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(img->width, c.width);
      EXPECT_EQ(img->height, c.height);
      // The pixel count follows the header and not the file, so trailing bytes must have been
      // dropped.
      EXPECT_EQ(img->pixels.size(), static_cast<std::size_t>(c.width) * c.height);
    } else {
      EXPECT_NE(img.error().message.find(std::string("t.img: ") + c.error), std::string::npos)
          << img.error().message;
    }
  }
}

TEST(FromPng, IndexForIndexWhenThePalettesShowTheSame) {
  const paltool::Palette p = testPalette();
  // Index 200 shares its grey with 5 and many others, so getting 200 back proves that the pixel
  // was not looked up by colour.
  tools::PngImage png = indexedPicture(p, {0, 1, 2, 200});
  // Low bits that the 6-bit screen drops do not count as a difference.
  png.palette[2].r = 255;
  imgtool::EncodeReport report;
  auto img = imgtool::fromPng(png, p, {}, &report, "a.png");
  ASSERT_TRUE(img.ok());
  EXPECT_TRUE(report.indexForIndex);
  // Entries 0 and 1 show the same black, yet the picture's choice between them is kept.
  EXPECT_EQ(img->pixels, (std::vector<uint8_t>{0, 1, 2, 200}));
}

TEST(FromPng, IndexedPictureWithAnotherPaletteIsMappedByColour) {
  const paltool::Palette p = testPalette();
  tools::PngImage png = indexedPicture(p, {2, 3, 4});
  // Red and blue trade places, so pixels 2, 3, 4 must come out as 4, 3, 2. On six bits 250 becomes
  // 62 and 252 becomes 63, so these two are near matches, while the green in entry 3 is exact.
  png.palette[2] = Rgba{0, 0, 250, 255};  // now blue
  png.palette[4] = Rgba{250, 0, 0, 255};  // now red
  imgtool::EncodeReport report;
  auto img = imgtool::fromPng(png, p, {}, &report, "b.png");
  ASSERT_TRUE(img.ok());
  EXPECT_FALSE(report.indexForIndex);
  EXPECT_EQ(img->pixels, (std::vector<uint8_t>{4, 3, 2}));
  EXPECT_EQ(report.colours, 3);
  EXPECT_EQ(report.inexactColours, 2);  // 250 is not 252 on a 6-bit screen
}

TEST(FromPng, IndexZeroRules) {
  const paltool::Palette p = testPalette();
  struct Case {
    const char* name;
    Rgba pixel;
    bool transparent;
    uint8_t expected;
  };
  // Near black is equally far from entries 0 and 1, and only an exact match may take 0 in an
  // opaque picture. With a mask, 0 is kept for clear pixels, so even exact black moves to its twin
  // at 1. Alpha 128 still counts as visible.
  const Case cases[] = {
      {"opaque picture: exact entry-0 colour is index 0", {0, 0, 0, 255}, false, 0},
      {"opaque picture: near black avoids index 0", {8, 4, 4, 255}, false, 1},
      {"masked picture: clear pixel is index 0", {200, 10, 10, 0}, true, 0},
      {"masked picture: visible black never becomes transparent", {0, 0, 0, 255}, true, 1},
      {"masked picture: half-transparent pixel counts as visible", {252, 0, 0, 128}, true, 2},
      {"opaque picture: alpha is ignored", {0, 252, 0, 0}, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    imgtool::EncodeOptions options;
    options.transparent = c.transparent;
    // No report is wanted here; the argument may be null.
    auto img = imgtool::fromPng(rgbaPicture({c.pixel}, 1), p, options, nullptr, "c.png");
    ASSERT_TRUE(img.ok());
    EXPECT_EQ(img->pixels[0], c.expected);
  }
}

TEST(FromPng, TransparentEntriesOfAnIndexedPictureBecomeIndexZero) {
  const paltool::Palette p = testPalette();
  tools::PngImage png = indexedPicture(p, {7, 2, 0});
  png.palette[7] = Rgba{1, 2, 3, 0};  // its colour differs but it is clear, so it does not count
  imgtool::EncodeOptions options;
  options.transparent = true;
  imgtool::EncodeReport report;
  auto img = imgtool::fromPng(png, p, options, &report, "d.png");
  ASSERT_TRUE(img.ok());
  EXPECT_TRUE(report.indexForIndex);
  // The opaque pixel of index 0 stays 0, although a visible black in a true-colour masked picture
  // goes to 1: when the palettes agree, the picture's own indices win.
  EXPECT_EQ(img->pixels, (std::vector<uint8_t>{0, 2, 0}));
}

TEST(ToPng, ShowsTheInstallersColours) {
  paltool::Palette p = testPalette();
  p.colours[5] = Rgb{255, 130, 3};  // the screen shows 63, 32, 0
  imgtool::Image img{2, 1, {5, 0}};
  const tools::PngImage png = imgtool::toPng(img, p, true);
  ASSERT_TRUE(png.indexed);
  // Six-bit 63, 32 and 0 widen to 255, 130 and 0, so only the blue 3 is lost.
  EXPECT_EQ(png.palette[5], (Rgba{255, 130, 0, 255}));
  // The last argument of toPng decides whether entry 0 is written as clear or as opaque; the
  // pixels are the same indices either way.
  EXPECT_EQ(png.palette[0].a, 0);
  EXPECT_EQ(imgtool::toPng(img, p, false).palette[0].a, 255);
  EXPECT_EQ(png.pixels, img.pixels);
}

TEST(Bmp, EightBitBottomUpRowsPaddedToFourBytes) {
  paltool::Palette p = testPalette();
  p.colours[9] = Rgb{10, 20, 30};
  imgtool::Image img;
  // Five is not a multiple of four, so each stored row needs three bytes of padding and takes
  // eight.
  img.width = 5;
  img.height = 2;
  img.pixels = {9, 1, 2, 3, 4, /* second row */ 4, 3, 2, 1, 9};
  const auto bmp = imgtool::encodeBmp8(img, p);
  const uint32_t offset = base::readLe32(&bmp[10]);
  // File header, info header and 256 colour entries of four bytes put the pixels at 1078. The
  // checks below index from this offset, so a wrong value ends the test.
  ASSERT_EQ(offset, 14u + 40u + 1024u);
  EXPECT_EQ(bmp.size(), offset + 2 * 8);
  EXPECT_EQ(base::readLe32(&bmp[2]), bmp.size());
  EXPECT_EQ(base::readLe32(&bmp[18]), 5u);
  // A positive height marks rows stored from the bottom up.
  EXPECT_EQ(base::readLe32(&bmp[22]), 2u);
  EXPECT_EQ(base::readLe16(&bmp[28]), 8);
  EXPECT_EQ(base::readLe32(&bmp[46]), 256u);
  // Colour table entries are blue, green, red, 0.
  EXPECT_EQ(std::vector<uint8_t>(&bmp[54 + 36], &bmp[54 + 40]),
            (std::vector<uint8_t>{30, 20, 10, 0}));
  // The file's first row is the picture's bottom row.
  EXPECT_EQ(std::vector<uint8_t>(&bmp[offset], &bmp[offset + 8]),
            (std::vector<uint8_t>{4, 3, 2, 1, 9, 0, 0, 0}));
  // The second stored row is the picture's top row, which begins with 9.
  EXPECT_EQ(bmp[offset + 8], 9);
}

}  // namespace
