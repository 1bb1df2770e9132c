#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dos_fixture.h"

namespace screenlib_test {
namespace {

struct Glyph {
  int width;
  std::vector<uint16_t> rows;  // one word a row, bit 15 leftmost
};

// A font file: space advance, height, the table for codes 33 up, then the glyph rows.
std::vector<uint8_t> makeFont(int space, int height, const std::vector<Glyph>& glyphs) {
  std::vector<uint8_t> f;
  auto word = [&f](size_t at, int v) {
    if (f.size() < at + 2) f.resize(at + 2);
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  word(0, space);
  word(2, height);
  size_t data = 4 + 4 * glyphs.size();
  for (size_t i = 0; i < glyphs.size(); ++i) {
    word(4 + 4 * i, static_cast<int>(data));
    word(6 + 4 * i, glyphs[i].width);
    for (int r = 0; r < height; ++r) {
      word(data + 2 * r, r < static_cast<int>(glyphs[i].rows.size()) ? glyphs[i].rows[r] : 0);
    }
    data += 2 * height;
  }
  return f;
}

// Codes 33 ('!') to 90 ('Z'): glyph c is (c % 7) + 3 pixels wide and solid, so that drawing and
// measuring can be told apart by width. 'X' is an X pattern, 'Y' a single top-left pixel.
std::vector<Glyph> testGlyphs() {
  std::vector<Glyph> g;
  for (int c = 33; c <= 90; ++c) {
    const int w = c % 7 + 3;
    const auto solid = static_cast<uint16_t>(0xFFFF << (16 - w));
    g.push_back({w, std::vector<uint16_t>(6, solid)});
  }
  g['X' - 33].rows = {0x8400, 0x4800, 0x3000, 0x3000, 0x4800, 0x8400};
  g['X' - 33].width = 6;
  g['Y' - 33].rows = {0x8000, 0, 0, 0, 0, 0};
  return g;
}

class FontTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    putFile("C:\\GAME\\FONT0012.FNT", makeFont(4, 6, testGlyphs()));
    dosSetLoadDirectory("C:\\GAME");
    fontInit();
    fontLoad(12, 1);
    fontSet(1);
  }
  int width(char c) const { return c % 7 + 3; }
};

TEST_F(FontTest, ValidationCountsTheTableUpToTheFirstGlyph) {
  const auto bytes = makeFont(4, 6, testGlyphs());
  EXPECT_EQ(fontValidate(bytes.data(), static_cast<uint32_t>(bytes.size())), 90 - 33 + 1);
  // Glyph data stored out of order: the table still ends where the lowest glyph begins.
  auto swapped = bytes;
  std::swap_ranges(swapped.begin() + 4, swapped.begin() + 6, swapped.begin() + 8);
  EXPECT_EQ(fontValidate(swapped.data(), static_cast<uint32_t>(swapped.size())), 90 - 33 + 1);
}

TEST_F(FontTest, LoadReadsTheNumberedFileAndSetCopiesItsMetrics) {
  EXPECT_STREQ(dosLoadPath.c_str(), "C:\\GAME\\font0012.fnt");
  EXPECT_EQ(fontSpaceWidth, 4);
  EXPECT_EQ(fontHeight, 6);
  EXPECT_EQ(fontCharGap, 1);
  EXPECT_EQ(fontLineGap, 1);
}

TEST_F(FontTest, MeasuringMatchesTheTable) {
  struct Case {
    const char* text;
    int expected;
  };
  const int a = width('A');
  const int b = width('B');
  const Case cases[] = {
      {"", 0},
      {"AB", a + 1 + b + 1},
      {"A B", a + 1 + 4 + b + 1},
      {"!", width('!') + 1},
      {"\t", 4},                 // other control codes measure as a space
      {"A\r\n", a + 1 + 4 + 4},  // a trailing line end counts too
      {"a", 4},                  // past the table: a space
      {"\xE9", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(fontTextWidth(c.text), c.expected);
  }
  EXPECT_EQ(fontCharWidth('A'), a);
  EXPECT_EQ(fontCharWidth(' '), 3);
  EXPECT_EQ(fontCharWidth(10), 3);
}

TEST_F(FontTest, WidthOfTheFirstCharacters) {
  struct Case {
    const char* text;
    int count;
    int expected;
  };
  const Case cases[] = {
      {"ABC", 0, 0},
      {"ABC", 1, width('A') + 1},
      {"ABC", 3, fontTextWidth("ABC")},
      {"ABC", 99, fontTextWidth("ABC")},
      {"", 5, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(fontTextWidthN(c.text, c.count), c.expected) << c.count;
}

TEST_F(FontTest, DrawingAdvancesTheSameAsMeasuring) {
  for (const char* text : {"AB", "A B", "!", "Hello, World", "a~"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(fontDrawText(17, 5, text), 17 + fontTextWidth(text));
  }
}

TEST_F(FontTest, GlyphBitsBecomePixelsInDrawColour) {
  std::memset(gfxFrame, 0, kGfxFrameBytes);
  drawColour = 12;
  fontDrawText(100, 50, "X");
  const char* expected[] = {"X....X", ".X..X.", "..XX..", "..XX..", ".X..X.", "X....X"};
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(pixel(100 + c, 50 + r), expected[r][c] == 'X' ? 12 : 0) << c << "," << r;
    }
  }
  EXPECT_EQ(countNot(0), 12);
}

TEST_F(FontTest, CarriageReturnAndLineFeedStartALineUnderTheFirst) {
  std::memset(gfxFrame, 0, kGfxFrameBytes);
  drawColour = 1;
  fontDrawText(40, 30, "Y\r\nY");
  EXPECT_EQ(pixel(40, 30), 1);
  EXPECT_EQ(pixel(40, 30 + 6 + 1), 1) << "fontHeight + fontLineGap lower, at the start x";
  EXPECT_EQ(countNot(0), 2);
  // A line feed alone keeps the pen's x.
  std::memset(gfxFrame, 0, kGfxFrameBytes);
  fontDrawText(40, 30, "Y\nY");
  EXPECT_EQ(pixel(40 + width('Y') + 1, 37), 1);
}

TEST_F(FontTest, GlyphsAreClippedByColumnsAndRows) {
  struct Case {
    const char* what;
    int x, y;
    ClipRect clip;
    int pixels;
  };
  const Case cases[] = {
      {"left of the clip by 3", -3, 10, {0, 0, 320, 200}, 3 * 6},
      {"above the clip", 10, -4, {0, 0, 320, 200}, 2 * 6},
      {"right edge", 317, 10, {0, 0, 320, 200}, 3 * 6},
      {"bottom edge", 10, 198, {0, 0, 320, 200}, 2 * 6},
      {"inside a small clip", 0, 0, {2, 1, 4, 3}, 2 * 2},
      {"wholly left", -20, 10, {0, 0, 320, 200}, 0},
  };
  // '-' is 6 pixels wide and solid.
  ASSERT_EQ(width('-'), 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(gfxFrame, 0, kGfxFrameBytes);
    clipRect = c.clip;
    drawColour = 3;
    fontDrawText(c.x, c.y, "-");
    EXPECT_EQ(countNot(0), c.pixels);
  }
}

TEST_F(FontTest, ALeftClippedGlyphShowsItsLaterColumns) {
  std::memset(gfxFrame, 0, kGfxFrameBytes);
  drawColour = 1;
  fontDrawText(-3, 0, "X");  // columns 3..5 of the X land at 0..2
  const char* expected[] = {"..X", ".X.", "X..", "X..", ".X.", "..X"};
  for (int r = 0; r < 6; ++r) {
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(pixel(c, r), expected[r][c] == 'X' ? 1 : 0) << c << "," << r;
  }
}

// Glyphs of every width from 1 to 16 with scattered bits, so that each column of a row shows
// whether it was drawn where it should be: a pixel too far, too near or lost tells.
std::vector<Glyph> scatteredGlyphs(int height) {
  std::vector<Glyph> g;
  uint32_t seed = 2024;
  for (int i = 0; i < 32; ++i) {
    const int w = i % 16 + 1;
    Glyph glyph{w, {}};
    for (int r = 0; r < height; ++r) {
      seed = seed * 1103515245u + 12345u;
      glyph.rows.push_back(static_cast<uint16_t>((seed >> 8) & (0xFFFFu << (16 - w))));
    }
    glyph.rows[0] = static_cast<uint16_t>(0xFFFFu << (16 - w));  // the edges for certain
    g.push_back(glyph);
  }
  return g;
}

// What a text of single glyphs must draw, pixel by pixel from the font's bits.
void drawTextByHand(std::vector<uint8_t>& frame, const std::vector<Glyph>& glyphs, int height,
                    int x, int y, const std::string& text, const ClipRect& clip, uint8_t colour) {
  int penX = x;
  for (char ch : text) {
    const Glyph& glyph = glyphs[static_cast<uint8_t>(ch) - 33];
    for (int r = 0; r < height; ++r) {
      for (int k = 0; k < glyph.width; ++k) {
        const int px = penX + k;
        const int py = y + r;
        const bool set = (glyph.rows[r] & (0x8000u >> k)) != 0;
        // A clip wider than the screen lets a row run on into the next one, as the frame
        // is one run of bytes.
        if (set && px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom)
          frame[static_cast<std::size_t>(py * 320 + px)] = colour;
      }
    }
    penX += glyph.width + 1;
  }
}

TEST_F(FontTest, GlyphsDrawTheirBitsExactlyAnywhereOnTheScreenAndAtEveryClipEdge) {
  const int height = 11;
  const auto glyphs = scatteredGlyphs(height);
  putFile("C:\\GAME\\FONT0004.FNT", makeFont(5, height, glyphs));
  fontLoad(4, 2);
  fontSet(2);
  // The last clip reaches past the right edge of the screen (rows low enough that nothing runs
  // past the frame's end).
  const ClipRect clips[] = {
      {0, 0, 320, 200}, {37, 21, 251, 163}, {0, 0, 319, 199}, {0, 0, 336, 188}};
  const int xs[] = {-17, -16, -9,  -8,  -1,  0,   1,   7,   8,   36,  37,  45,
                    150, 243, 250, 251, 303, 304, 305, 311, 312, 313, 318, 319};
  const int ys[] = {-11, -10, -1, 0, 1, 20, 21, 100, 155, 162, 163, 188, 189, 190, 198, 199};
  std::vector<uint8_t> background(kGfxFrameBytes);
  for (int i = 0; i < kGfxFrameBytes; ++i) background[i] = static_cast<uint8_t>(i * 7 % 251);
  int textIndex = 0;
  for (const ClipRect& clip : clips) {
    for (int x : xs) {
      for (int y : ys) {
        // Three glyphs a text, their widths going round all sixteen.
        std::string text;
        for (int i = 0; i < 3; ++i) text += static_cast<char>(33 + (textIndex + 5 * i) % 32);
        ++textIndex;
        std::vector<uint8_t> expected = background;
        drawTextByHand(expected, glyphs, height, x, y, text, clip, 77);
        std::memcpy(gfxFrame, background.data(), kGfxFrameBytes);
        clipRect = clip;
        drawColour = 77;
        fontDrawText(x, y, text.c_str());
        int wrong = 0;
        for (int i = 0; i < kGfxFrameBytes; ++i) wrong += gfxFrame[i] != expected[i];
        EXPECT_EQ(wrong, 0) << "text " << text << " at " << x << "," << y << " in clip "
                            << clip.left << "," << clip.top << "," << clip.right << ","
                            << clip.bottom;
      }
    }
  }
}

TEST_F(FontTest, SlotsHoldSeparateFonts) {
  putFile("C:\\GAME\\FONT0003.FNT", makeFont(9, 2, {{1, {0x8000, 0x8000}}}));
  fontLoad(3, 0);
  fontSet(0);
  EXPECT_EQ(fontSpaceWidth, 9);
  EXPECT_EQ(fontHeight, 2);
  EXPECT_EQ(fontCharWidth('!'), 1);
  EXPECT_EQ(fontCharWidth('"'), 8) << "the second font's table ends after '!'";
  fontSet(1);
  EXPECT_EQ(fontHeight, 6);
  // Replacing the current font's slot keeps the font drawable until another is set.
  fontLoad(3, 1);
  EXPECT_EQ(fontDrawText(0, 0, "A"), width('A') + 1);
  fontSet(1);
  EXPECT_EQ(fontHeight, 2);
}

TEST(StrDeleteChar, RemovesOneCharacter) {
  struct Case {
    const char* text;
    int index;
    const char* expected;
  };
  const Case cases[] = {{"abc", 0, "bc"}, {"abc", 1, "ac"}, {"abc", 2, "ab"}, {"a", 0, ""}};
  for (const Case& c : cases) {
    char buf[16];
    std::strcpy(buf, c.text);
    strDeleteChar(buf, c.index);
    EXPECT_STREQ(buf, c.expected) << c.text << " " << c.index;
  }
}

using FontStopTest = FontTest;

TEST_F(FontStopTest, SettingAnEmptySlotStops) {
  EXPECT_EXIT(fontSet(5), testing::ExitedWithCode(0), "FONT: Attempt to set non-existing font\\.");
}

TEST_F(FontStopTest, MissingFontFileStops) {
  EXPECT_EXIT(fontLoad(7, 2), testing::ExitedWithCode(1),
              "DOS: File not found: C:\\\\GAME\\\\font0007\\.fnt");
}

TEST_F(FontStopTest, NumbersWithoutFourDigitsAreNotFoundUnderTheirOwnName) {
  EXPECT_EXIT(fontLoad(-1, 2), testing::ExitedWithCode(1),
              "DOS: File not found: C:\\\\GAME\\\\font-1\\.fnt");
  EXPECT_EXIT(fontLoad(12345, 2), testing::ExitedWithCode(1),
              "DOS: File not found: C:\\\\GAME\\\\font12345\\.fnt");
}

TEST_F(FontStopTest, DamagedFontFilesStop) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> good = makeFont(4, 6, testGlyphs());
  auto withWord = [](std::vector<uint8_t> f, size_t at, int v) {
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
    return f;
  };
  const Case cases[] = {
      {"no header", {4, 0, 6}},
      {"header only", {4, 0, 6, 0}},
      {"cut in the glyph data", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"glyph offset past the end", withWord(good, 4 + 4 * 10, 60000)},
      {"glyph offset inside the table", withWord(good, 4 + 4 * 10, 8)},
      {"width 0", withWord(good, 6, 0)},
      {"width 17", withWord(good, 6 + 4 * 3, 17)},
      {"height beyond the file", withWord(good, 2, 5000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> block = c.bytes;
    EXPECT_LT(fontValidate(block.data(), static_cast<uint32_t>(block.size())), 0);
    EXPECT_FALSE(fontLoadBlock(3, block.data(), static_cast<uint32_t>(block.size())));
    putFile("C:\\GAME\\FONT0099.FNT", c.bytes);
    EXPECT_EXIT(fontLoad(99, 3), testing::ExitedWithCode(1),
                "FONT: Damaged font file: C:\\\\GAME\\\\font0099\\.fnt");
  }
}

TEST_F(FontStopTest, StopsGiveTheScreenAndKeyboardBackBeforeTheMessage) {
  kbdInstall();
  fake->traceStateOnConsole = true;
  EXPECT_EXIT(fontSet(6), testing::ExitedWithCode(0),
              "\\[mode 3, keyboard BIOS\\]\\[[^]]*\\]FONT: Attempt to set non-existing font");
}

}  // namespace
}  // namespace screenlib_test
