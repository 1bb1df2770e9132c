/*
 * Takes a font through its whole life in memory: BDF text is built into a Font, encoded to .fnt
 * bytes, decoded again, measured and drawn. Most expectations are exact pixel rows, in which bit
 * 15 is the leftmost column, and glyph tables start at code 33. The helpers build, range and glyph
 * keep the cases short, and build also reports a failed build as a test failure. Damaged input is
 * made by hand, either as BDF text added to a common head or by overwriting one 16-bit field of a
 * good file.
 */
#include "fonttool/font.h"

#include <gtest/gtest.h>

#include "base/little_endian.h"
#include "test_font.h"

namespace {

using fonttool::BuildOptions;
using fonttool::Font;

// Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
// After a failure the caller gets an empty Font without glyphs.
Font build(const BuildOptions& options, fonttool::BuildReport* report = nullptr) {
  auto font = fonttool::buildFromBdf(fonttest::kBdf, "tiny.bdf", options, report);
  EXPECT_TRUE(font.ok()) << (font.ok() ? "" : font.error().message);
  return font.ok() ? *font : Font{};
}

// Index 0 is code 33, so 'A' (65) is at 32. The character must lie between 33 and the font's last
// code. The result refers into f, so f has to outlive it.
const fonttool::Glyph& glyph(const Font& f, char c) {
  return f.glyphs[static_cast<unsigned char>(c) - 33];
}

// Sets only the last code and leaves the other options at their defaults.
BuildOptions range(int last) {
  BuildOptions o;
  o.last = last;
  return o;
}

TEST(BuildFromBdf, FixedWidthGlyphsKeepTheirPlaceInTheCell) {
  const Font f = build(range(103));
  EXPECT_EQ(f.height, 8);  // ascent 6 + descent 2
  EXPECT_EQ(f.spaceAdvance, 6);
  EXPECT_EQ(f.lastCode(), 103);
  // The installer adds a pixel after each glyph, so a 6-pixel advance is a 5-pixel glyph.
  EXPECT_EQ(glyph(f, '!').width, 5);
  // 0x2000 is bit 13, the third column from the left. Rows 0 to 3 are the stroke, row 4 the gap,
  // row 5 the dot, and the last two lie below the baseline.
  EXPECT_EQ(glyph(f, '!').rows,
            (std::vector<uint16_t>{0x2000, 0x2000, 0x2000, 0x2000, 0, 0x2000, 0, 0}));
  EXPECT_EQ(glyph(f, 'A').rows[0], 0x7000);  // bit 15 is the leftmost pixel
  // 0xF800 sets bits 15 to 11, so the bar of 'A' fills all five columns.
  EXPECT_EQ(glyph(f, 'A').rows[3], 0xF800);
  // The descender reaches the last row; its top is two rows below the cap height.
  EXPECT_EQ(glyph(f, 'g').rows,
            (std::vector<uint16_t>{0, 0, 0x7000, 0x9000, 0x9000, 0x7000, 0x1000, 0x6000}));
}

TEST(BuildFromBdf, CodesWithoutGlyphGetTheDefaultChar) {
  fonttool::BuildReport report;
  const Font f = build(range(70), &report);
  EXPECT_TRUE(report.standInIsDefaultChar);
  // Codes 34 to 62, 64 and 66 to 70 have no glyph: 29 + 1 + 5 = 35.
  ASSERT_EQ(report.missingCodes.size(), (62 - 34 + 1) + 1 + (70 - 66 + 1));
  EXPECT_EQ(report.missingCodes.front(), 34);
  EXPECT_EQ(glyph(f, 'B').rows, glyph(f, '?').rows);
  EXPECT_EQ(glyph(f, '"').rows, glyph(f, '?').rows);
}

TEST(BuildFromBdf, CodesBelowFirstGetTheStandInToo) {
  BuildOptions o = range(65);
  // The table still starts at code 33. The BDF has a '!', but as 33 lies below first it is
  // replaced by the '?' glyph like a missing one.
  o.first = 63;
  fonttool::BuildReport report;
  const Font f = build(o, &report);
  EXPECT_EQ(glyph(f, '!').rows, glyph(f, '?').rows);
  EXPECT_EQ(report.missingCodes, std::vector<int>{64});  // only the asked-for range is reported
}

TEST(BuildFromBdf, Options) {
  struct Case {
    const char* name;
    BuildOptions options;
    char code;
    int width;
    uint16_t firstRow;
    int height;
    int space;
  };
  BuildOptions prop = range(103);
  prop.proportional = true;
  BuildOptions bold = range(103);
  bold.bold = true;
  // Reaches up to 'm', code 109, which the bold gap case looks at.
  BuildOptions boldM = range(109);
  boldM.bold = true;
  BuildOptions trim = range(65);  // without g, nothing uses the two rows under the baseline
  trim.trim = true;
  BuildOptions space = range(65);
  space.space = 3;
  // Bold draws the row again one column to the right: 0x7000 with 0x3800 gives 0x7800. For 'm',
  // 0xAC00 lights columns 0, 2, 4 and 5, so 1 and 3 stay open. Proportional moves the '!' stroke
  // from 0x2000 to 0x8000, while 'A' keeps 5 columns because its bar uses them all. Neither
  // changes the space advance.
  const Case cases[] = {
      {"proportional cuts to the ink", prop, '!', 1, 0x8000, 8, 6},
      {"proportional keeps a glyph starting at its origin", prop, 'A', 5, 0x7000, 8, 6},
      {"bold adds a column and thickens strokes", bold, 'A', 6, 0x7800, 8, 6},
      {"bold keeps one-pixel gaps open", boldM, 'm', 6, 0xAC00, 8, 6},
      {"trim drops rows nothing uses", trim, 'A', 5, 0x7000, 6, 6},
      {"space advance set by hand", space, 'A', 5, 0x7000, 8, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Font f = build(c.options);
    EXPECT_EQ(glyph(f, c.code).width, c.width);
    EXPECT_EQ(glyph(f, c.code).rows[0], c.firstRow);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(f.spaceAdvance, c.space);
  }
}

TEST(BuildFromBdf, GlyphWiderThan16IsAnErrorNamingIt) {
  // Code 36 is inside this range. A row is one 16-bit word, so a glyph 17 pixels wide has no place
  // for its last column.
  BuildOptions o = range(40);
  auto f = fonttool::buildFromBdf(fonttest::kWideBdf, "wide.bdf", o, nullptr);
  ASSERT_FALSE(f.ok());
  EXPECT_NE(f.error().message.find("wide.bdf:4: glyph \"wide\" (code 36 '$') is 17 pixels wide"),
            std::string::npos)
      << f.error().message;
  // Outside the range it does not matter.
  EXPECT_TRUE(fonttool::buildFromBdf(fonttest::kWideBdf, "wide.bdf", range(35), nullptr).ok());
}

TEST(BuildFromBdf, DamagedBdf) {
  const std::string head =
      "STARTFONT 2.1\nFONTBOUNDINGBOX 8 2 0 0\nCHARS 1\nSTARTCHAR x\nENCODING 65\n";
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"not a BDF", "hello\n", "d.bdf: not a BDF font"},
      {"no ENDFONT", head + "BBX 8 1 0 0\nBITMAP\nFF\nENDCHAR\n", "ends without ENDFONT"},
      {"ends inside a glyph", head + "BBX 8 1 0 0\n", "ends inside glyph \"x\""},
      {"not hexadecimal", head + "BBX 8 1 0 0\nBITMAP\nZZ\nENDCHAR\nENDFONT\n",
       "d.bdf:8: bitmap row \"ZZ\""},
      {"too few rows", head + "BBX 8 2 0 0\nBITMAP\nFF\nENDCHAR\nENDFONT\n",
       "d.bdf:9: glyph \"x\" has 1 bitmap rows"},
      {"too many rows", head + "BBX 8 1 0 0\nBITMAP\nFF\nFF\nENDCHAR\n",
       "d.bdf:9: glyph \"x\" has more bitmap rows"},
      {"row too short", head + "BBX 12 1 0 0\nBITMAP\nFF\nENDCHAR\nENDFONT\n",
       "too short for its width 12"},
      {"bitmap before BBX", head + "BITMAP\nFF\nENDCHAR\nENDFONT\n",
       "d.bdf:6: glyph \"x\" has no BBX"},
      {"bad BBX", head + "BBX 8\nBITMAP\n", "d.bdf:6: BBX needs"},
      {"huge BBX", head + "BBX 4000 4000 0 0\nBITMAP\n",
       "d.bdf:6: BBX needs width, height, x and y offsets from -1024"},
      {"huge ascent", "STARTFONT 2.1\nSTARTPROPERTIES 1\nFONT_ASCENT 2000000000\n",
       "d.bdf:3: FONT_ASCENT needs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = fonttool::buildFromBdf(c.text, "d.bdf", range(126), nullptr);
    ASSERT_FALSE(f.ok());
    EXPECT_NE(f.error().message.find(c.error), std::string::npos) << f.error().message;
  }
}

TEST(FntFile, RoundTripAndLayout) {
  const Font f = build(range(103));
  auto bytes = fonttool::encodeFnt(f);
  ASSERT_TRUE(bytes.ok());
  const std::size_t glyphs = 103 - 33 + 1;
  // A header of 4 bytes, a 4-byte table entry for each glyph, then 8 rows of 2 bytes for each: 4 +
  // 284 + 1136 = 1424 for 71 glyphs.
  ASSERT_EQ(bytes->size(), 4 + 4 * glyphs + 2 * 8 * glyphs);
  // The header is the space advance followed by the height, both 16-bit little-endian.
  EXPECT_EQ(base::readLe16(bytes->data()), 6);
  EXPECT_EQ(base::readLe16(bytes->data() + 2), 8);
  // The first glyph's rows follow the table directly.
  EXPECT_EQ(base::readLe16(bytes->data() + 4), 4 + 4 * glyphs);
  EXPECT_EQ(base::readLe16(bytes->data() + 6), 5);
  // A table entry is the offset of the rows, counted from the start of the file, then the width.
  // The entry of 'A' is at 4 + 4 * 32 = 132, and 6 bytes into its rows is row 3, the bar.
  const std::size_t a = base::readLe16(bytes->data() + 4 + 4 * ('A' - 33));
  EXPECT_EQ(base::readLe16(bytes->data() + a + 6), 0xF800);
  auto back = fonttool::decodeFnt(*bytes, "t.fnt");
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->lastCode(), 103);
  EXPECT_EQ(back->height, 8);
  for (std::size_t i = 0; i < glyphs; ++i) {
    EXPECT_EQ(back->glyphs[i].width, f.glyphs[i].width);
    EXPECT_EQ(back->glyphs[i].rows, f.glyphs[i].rows);
  }
}

TEST(FntFile, DamagedFiles) {
  auto good = fonttool::encodeFnt(build(range(40)));
  ASSERT_TRUE(good.ok());
  // Works on a fresh copy each time, so a case has exactly one damaged field. Offset 2 is the
  // height, 4 and 6 are the first glyph's offset and width, 8 and 10 the second's.
  auto with = [&](std::size_t at, uint16_t value) {
    std::vector<uint8_t> b = *good;
    base::writeLe16(b.data() + at, value);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  // Six bytes hold the header and only half a table entry. The good file has 8 glyphs and is 4 +
  // 32 + 128 = 164 bytes long, so offset 60000 is far outside.
  const Case cases[] = {
      {"too short", std::vector<uint8_t>(6, 1), "6 bytes is too short"},
      {"height 0", with(2, 0), "height is 0"},
      {"glyph width 0", with(6, 0), "code 33 '!' is 0 pixels wide"},
      {"glyph width 17", with(10, 17), "code 34 '\"' is 17 pixels wide"},
      {"glyph past the end", with(8, 60000), "code 34 '\"' at offset 60000 lies outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = fonttool::decodeFnt(c.bytes, "bad.fnt");
    ASSERT_FALSE(f.ok());
    EXPECT_NE(f.error().message.find(std::string("bad.fnt: ")), std::string::npos);
    EXPECT_NE(f.error().message.find(c.error), std::string::npos) << f.error().message;
  }
}

TEST(FntFile, EncodeRefusesWhatTheFormatCannotHold) {
  Font f = build(range(40));
  f.glyphs[2].width = 17;
  EXPECT_FALSE(fonttool::encodeFnt(f).ok());
  // 16-bit offsets: 223 glyphs of 160 rows do not fit.
  Font tall;
  // Width and row count agree with the height, so only the offsets can fail. The rows start at 4 +
  // 4 * 223 = 896 and take 320 bytes a glyph, which puts the last glyph at 71936.
  tall.height = 160;
  tall.glyphs.assign(223, fonttool::Glyph{4, std::vector<uint16_t>(160, 0)});
  auto bytes = fonttool::encodeFnt(tall);
  ASSERT_FALSE(bytes.ok());
  EXPECT_NE(bytes.error().message.find("past byte 65535"), std::string::npos);
}

TEST(TextWidth, GlyphsCountTheirGapSpacesDoNot) {
  const Font f = build(range(103));
  const int a = glyph(f, 'A').width, bang = glyph(f, '!').width;
  // Both glyphs are 5 wide and each adds a gap of 1, the last one too: 12. A space adds its
  // advance of 6 and no gap, so "A !" is 18.
  EXPECT_EQ(fonttool::textWidth(f, "A!"), a + 1 + bang + 1);
  EXPECT_EQ(fonttool::textWidth(f, "A !"), a + 1 + f.spaceAdvance + bang + 1);
  EXPECT_EQ(fonttool::textWidth(f, ""), 0);
  EXPECT_EQ(fonttool::textWidth(f, "\n"),
            f.spaceAdvance);  // other control codes measure as a space
}

TEST(Preview, DrawsGlyphsWhereTheInstallerWould) {
  const Font f = build(range(103));
  const tools::PngImage png = fonttool::renderPreview(f, {"!A", "g"}, 2);
  const int margin = 4;
  // In unscaled pixels the picture is 12 + 8 wide and 18 + 8 high, so at scale 2 it measures 40 by
  // 52.
  EXPECT_EQ(png.width, 2 * (fonttool::textWidth(f, "!A") + 2 * margin));
  EXPECT_EQ(png.height, 2 * (2 * (f.height + 1) + 2 * margin));
  // Takes unscaled coordinates and looks at the top left pixel of the 2 by 2 block that stands for
  // them.
  auto lit = [&](int x, int y) {
    return png.pixels[static_cast<std::size_t>(2 * y) * png.width + 2 * x] == 1;
  };
  EXPECT_TRUE(lit(margin + 2, margin));       // the stroke of '!'
  EXPECT_FALSE(lit(margin + 2, margin + 4));  // its gap
  // The pen after '!' is the margin, its width and the gap: 4 + 5 + 1 = 10.
  const int ax = margin + glyph(f, '!').width + 1;
  EXPECT_TRUE(lit(ax, margin + 3));                         // the bar of 'A' starts at the pen
  EXPECT_FALSE(lit(ax, margin));                            // its apex does not
  EXPECT_TRUE(lit(margin + 3, margin + f.height + 1 + 6));  // 'g' on the second line, descender
}

}  // namespace
