/*
 * Draws into the 320 by 200 frame at gfxFrame and checks the bytes left there, plus what the fake
 * machine recorded of mode switches, presents and retraces. The fixture has already switched to
 * mode 13h when a test body starts. Drawing calls take their colour from drawColour and their
 * limits from clipRect, both globals, so a test that loops over cases clears the frame and sets
 * the globals it depends on before each call. gfxUpdate is the step that carries the frame to
 * fake->video, and gfxShadeBars rewrites pixels in place through the same table that gfxShade
 * reads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "screen_fixture.h"

namespace screenlib_test {
namespace {

using GfxTest = ScreenTest;

// The expected mode list has three entries because the fixture made the first switch to 0x13, the
// call below makes the second, and the restore makes the third. The restore also gives up the
// frame, which is why gfxFrame must be null afterwards.
TEST_F(GfxTest, SetModeSavesTheFirstModeAndRestoresIt) {
  EXPECT_EQ(screenWidth, 320);
  EXPECT_EQ(screenHeight, 200);
  EXPECT_EQ(clipRect.right, 320);
  EXPECT_EQ(clipRect.bottom, 200);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(gfxFrame) % 32, 0u);
  EXPECT_EQ(countNot(0), 0);
  // A second switch must not take mode 13h as the mode to go back to.
  ASSERT_EQ(gfxSetMode(kGfxMode13h, 1), 0);
  gfxRestoreText();
  EXPECT_EQ(gfxFrame, nullptr);
  EXPECT_EQ(fake->mode, pc::kModeText);
  EXPECT_EQ(fake->modeSets, (std::vector<int>{0x13, 0x13, 0x03}));
}

TEST_F(GfxTest, OnlyMode13hIsSupported) {
  EXPECT_EQ(gfxSetMode(0x12, 1), 1);
  EXPECT_EQ(gfxSetMode(0x03, 1), 1);
}

// Rectangles are half open, so 10 to 20 both ways fills 10 * 10 = 100 pixels and equal edges fill
// none. Corners are put in order before clipping, and the clip is half open too: 100 to 110 by 50
// to 52 leaves 10 * 2 = 20 pixels.
TEST_F(GfxTest, FillRectOrdersAndClips) {
  struct Case {
    const char* what;
    int x1, y1, x2, y2;
    ClipRect clip;
    int pixels;
    int firstX, firstY;  // top-left filled pixel, when any
  };
  const Case cases[] = {
      {"empty width", 10, 10, 10, 50, {0, 0, 320, 200}, 0, 0, 0},
      {"ordered", 10, 10, 20, 20, {0, 0, 320, 200}, 100, 10, 10},
      {"swapped corners", 20, 20, 10, 10, {0, 0, 320, 200}, 100, 10, 10},
      {"clipped left and top", -5, -5, 5, 5, {0, 0, 320, 200}, 25, 0, 0},
      {"clipped by a narrow clip", 0, 0, 320, 200, {100, 50, 110, 52}, 20, 100, 50},
      {"wholly right of clip", 320, 0, 330, 10, {0, 0, 320, 200}, 0, 0, 0},
      {"touching the left edge only", -10, 0, 0, 10, {0, 0, 320, 200}, 0, 0, 0},
      {"whole screen", 0, 0, 320, 200, {0, 0, 320, 200}, 64000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(gfxFrame, 0, kGfxFrameBytes);
    clipRect = c.clip;
    drawColour = 7;
    gfxFillRect(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(countNot(0), c.pixels);
    // The count alone would accept a block of the right size in the wrong place, so the first
    // pixel and its left and upper neighbours are looked at too. A neighbour at -1 would lie
    // outside the frame and is skipped.
    if (c.pixels > 0) {
      EXPECT_EQ(pixel(c.firstX, c.firstY), 7);
      if (c.firstX > 0) {
        EXPECT_EQ(pixel(c.firstX - 1, c.firstY), 0);
      }
      if (c.firstY > 0) {
        EXPECT_EQ(pixel(c.firstX, c.firstY - 1), 0);
      }
    }
  }
}

// The clip's bottom is the first row left out, both for presenting and for wiping: with 199, rows
// 0 to 198 are copied and then cleared, and row 199 is untouched on both sides.
TEST_F(GfxTest, UpdatePresentsClipRowsAndWipesThemUnlessKept) {
  std::memset(gfxFrame, 9, kGfxFrameBytes);
  fake->video.fill(3);
  clipRect.bottom = 199;
  gfxUpdate(0);
  ASSERT_EQ(fake->presents.size(), 1u);
  EXPECT_EQ(fake->presents[0], std::make_pair(0, 199));
  EXPECT_EQ(fake->video[198 * 320 + 5], 9);
  EXPECT_EQ(fake->video[199 * 320 + 5], 3) << "row 199 of the screen stays as it was";
  EXPECT_EQ(pixel(5, 198), 0);
  EXPECT_EQ(pixel(5, 199), 9) << "row 199 of the frame is not wiped";
}

TEST_F(GfxTest, UpdateKeepShowsTheSamePictureTwiceAndWipeLeavesColourZero) {
  for (int i = 0; i < kGfxFrameBytes; ++i) gfxFrame[i] = static_cast<uint8_t>(i * 7);
  gfxUpdate(1);
  const auto first = fake->video;
  gfxUpdate(1);
  EXPECT_EQ(fake->video, first);
  // 7000 modulo 256 is 88, which shows that the picture itself arrived and not merely the same
  // blank screen twice.
  EXPECT_EQ(first[1000], static_cast<uint8_t>(7000));
  // The wipe comes after the copy, so the first of these updates still shows the picture and it
  // takes the second to bring the zeros to the screen.
  gfxUpdate(0);
  gfxUpdate(0);
  EXPECT_TRUE(
      std::all_of(fake->video.begin(), fake->video.end(), [](uint8_t b) { return b == 0; }));
}

// With 0 as the second argument of gfxSetMode, the update neither presents nor wipes, so the frame
// keeps its 4 even though gfxUpdate was asked not to keep it.
TEST_F(GfxTest, PresentModeZeroMakesUpdateDoNothing) {
  ASSERT_EQ(gfxSetMode(kGfxMode13h, 0), 0);
  std::memset(gfxFrame, 4, kGfxFrameBytes);
  gfxUpdate(0);
  EXPECT_TRUE(fake->presents.empty());
  EXPECT_EQ(fake->video[0], 0);
  EXPECT_EQ(pixel(0, 0), 4);
}

// Rows are the outer loop, so the list runs top to bottom and left to right, and front() and
// back() are the extremes in that order. Colour 0 counts as not drawn, so callers must draw with
// another colour on a cleared frame.
std::vector<std::pair<int, int>> drawnPixels(const uint8_t* frame) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (frame[y * 320 + x] != 0) out.emplace_back(x, y);
    }
  }
  return out;
}

// The line steps along x and drops a row only after the second pixel: (0,0), (1,0), (2,1) and so
// on to (9,8). Row 9 is never reached, because the end point is not drawn. A routine that rounds
// differently would fail here.
TEST_F(GfxTest, DiagonalLineReachesEachRowOneStepLate) {
  drawColour = 5;
  gfxDrawLine(0, 0, 10, 10);
  std::vector<std::pair<int, int>> expected = {{0, 0}};
  for (int x = 1; x < 10; ++x) expected.emplace_back(x, x - 1);
  // The pairs hold x first, so the comparison swaps the halves to get the row by row order of
  // drawnPixels.
  std::sort(expected.begin(), expected.end(), [](auto a, auto b) {
    return std::make_pair(a.second, a.first) < std::make_pair(b.second, b.first);
  });
  EXPECT_EQ(drawnPixels(gfxFrame), expected);
}

// The pixel count is the longer of the two distances, so 20 across and 5 down gives 20 pixels.
// Drawing starts from the end with the smaller coordinate along that longer direction, whichever
// way the ends are passed: 15 to 5 and 5 to 15 both give columns 5 to 14, and the larger end is
// the one left out.
TEST_F(GfxTest, LinesDrawWithoutTheirEndPoint) {
  struct Case {
    const char* what;
    int x1, y1, x2, y2;
    int pixels;
    std::pair<int, int> first, last;  // first and last pixel in row-major order
  };
  const Case cases[] = {
      {"horizontal", 5, 7, 15, 7, 10, {5, 7}, {14, 7}},
      {"horizontal right to left", 15, 7, 5, 7, 10, {5, 7}, {14, 7}},
      {"vertical", 3, 20, 3, 10, 10, {3, 10}, {3, 19}},
      {"a point", 8, 8, 8, 8, 0, {}, {}},
      {"shallow", 0, 0, 20, 5, 20, {0, 0}, {19, 4}},
      {"steep, drawn from its upper end", 10, 30, 12, 0, 30, {12, 0}, {10, 29}},
      {"reversed diagonal", 10, 10, 0, 0, 10, {0, 0}, {9, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(gfxFrame, 0, kGfxFrameBytes);
    drawColour = 1;
    gfxDrawLine(c.x1, c.y1, c.x2, c.y2);
    const auto px = drawnPixels(gfxFrame);
    ASSERT_EQ(static_cast<int>(px.size()), c.pixels);
    if (c.pixels > 0) {
      EXPECT_EQ(px.front(), c.first);
      EXPECT_EQ(px.back(), c.last);
    }
  }
}

// The three clips are the whole screen, a box inside it and a single row. A line that misses the
// clip draws nothing and passes with an empty list; that visible parts are really drawn is checked
// by the next test.
TEST_F(GfxTest, ClippedLinesStayInsideTheClip) {
  const ClipRect clips[] = {{0, 0, 320, 200}, {50, 40, 100, 90}, {0, 100, 320, 101}};
  // Lines that cross every edge, both ways round, steep and shallow, and some wholly outside.
  const int ends[][4] = {{-50, -30, 400, 250}, {400, 250, -50, -30}, {330, -10, -20, 210},
                         {-20, 210, 330, -10}, {75, -100, 80, 300},  {80, 300, 75, -100},
                         {-100, 60, 400, 65},  {400, 65, -100, 60},  {60, 0, 90, 199},
                         {319, 0, 0, 199},     {0, 199, 319, 0},     {-10, -10, -1, -1},
                         {320, 5, 400, 50},    {100, 45, 100, 95},   {45, 60, 105, 60}};
  for (const ClipRect& clip : clips) {
    for (const auto& e : ends) {
      SCOPED_TRACE(testing::Message() << "clip " << clip.left << "," << clip.top << ","
                                      << clip.right << "," << clip.bottom << " line " << e[0] << ","
                                      << e[1] << " - " << e[2] << "," << e[3]);
      std::memset(gfxFrame, 0, kGfxFrameBytes);
      clipRect = clip;
      drawColour = 2;
      gfxDrawLine(e[0], e[1], e[2], e[3]);
      for (const auto& [x, y] : drawnPixels(gfxFrame)) {
        EXPECT_TRUE(x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom)
            << x << "," << y;
      }
    }
  }
}

TEST_F(GfxTest, ClippedLineKeepsItsVisiblePart) {
  // A shallow line through the whole screen and beyond: one pixel a column, on the line.
  drawColour = 3;
  gfxDrawLine(-40, 10, 360, 110);
  const auto whole = drawnPixels(gfxFrame);
  ASSERT_EQ(whole.size(), 320u);
  // The -1 marks a column without a pixel, so a gap in the whole line would show up in the
  // comparison with the clipped one.
  std::vector<int> rowOf(320, -1);
  for (const auto& [x, y] : whole) {
    // The slope is 100 / 400, one row for four columns: column 0 lies 40 columns in, at row 20,
    // and column 319 at row 99. One row of tolerance allows for rounding.
    EXPECT_NEAR(y, 10 + (x + 40) / 4, 1) << x;
    rowOf[x] = y;
  }
  // Clipped to a band of columns it draws those columns only, within a row of the whole line
  // (moving the end onto the clip edge may round differently).
  std::memset(gfxFrame, 0, kGfxFrameBytes);
  clipRect = {100, 0, 200, 200};
  gfxDrawLine(-40, 10, 360, 110);
  const auto part = drawnPixels(gfxFrame);
  ASSERT_EQ(part.size(), 100u);
  for (const auto& [x, y] : part) {
    ASSERT_GE(x, 100);
    ASSERT_LT(x, 200);
    EXPECT_NEAR(y, rowOf[x], 1) << x;
  }
}

// A palette whose entries are greys of every level, so darkened colours have near matches.
std::vector<uint8_t> greyRamp() {
  std::vector<uint8_t> pal(768);
  for (int i = 0; i < 256; ++i) {
    // Components run from 0 to 63, so four neighbouring indexes share each grey and indexes 0 to 3
    // are all black. Tests therefore compare the colours of matches, not their indexes.
    const auto v = static_cast<uint8_t>(i / 4);
    pal[i * 3] = pal[i * 3 + 1] = pal[i * 3 + 2] = v;
  }
  return pal;
}

TEST_F(GfxTest, ShadeTableNeverPicksIndexZero) {
  const auto pal = greyRamp();
  palSet(pal.data());
  for (int c = 0; c < 256; ++c) {
    // Full level keeps the index itself, though its neighbours have the same grey; only index 0
    // moves, to 1. Level 0 is black, and also answers 1 instead of 0.
    EXPECT_EQ(gfxShade(63, static_cast<uint8_t>(c)), c == 0 ? 1 : c) << c;
    EXPECT_EQ(gfxShade(0, static_cast<uint8_t>(c)), 1) << c;
  }
  for (int level = 1; level < 63; ++level) {
    for (int c = 0; c < 256; c += 17) {
      const uint8_t s = gfxShade(level, static_cast<uint8_t>(c));
      EXPECT_NE(s, 0);
      // The grey ramp holds every grey, so the match is exact unless it would be black (index 0).
      const int wanted = (pal[c * 3] * level + 31) / 63;
      // Adding 31 before dividing by 63 rounds to the nearest level: grey 50 at level 45 is 2281 /
      // 63, so 36.
      if (wanted > 0) {
        EXPECT_EQ(pal[s * 3], wanted) << "level " << level << " index " << c;
      }
    }
  }
}

TEST_F(GfxTest, ShadeBarsDarkenExactlyTheTwoBands) {
  const auto pal = greyRamp();
  palSet(pal.data());
  std::memset(gfxFrame, 200, kGfxFrameBytes);  // grey 50
  gfxShadeBars();
  const uint8_t dark = gfxShade(45, 200);
  ASSERT_NE(dark, 200);
  EXPECT_EQ(pal[dark * 3], (50 * 45 + 31) / 63);
  int changed = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Both ends of each range belong to the band: columns 59 to 253 are 195 pixels, and each
      // band has 8 rows. Row 157 between them must stay as it was.
      const bool inBand = x >= 59 && x <= 253 && ((y >= 149 && y <= 156) || (y >= 158 && y <= 165));
      EXPECT_EQ(pixel(x, y), inBand ? dark : 200) << x << "," << y;
      changed += inBand;
    }
  }
  EXPECT_EQ(changed, 2 * 195 * 8);
}

TEST_F(GfxTest, ShadeTableFollowsAChangedPalette) {
  auto pal = greyRamp();
  palSet(pal.data());
  const uint8_t greyMatch = gfxShade(45, 255);
  // Level 10 is asked for before the palette changes, so that an old answer for it could linger
  // and be caught by the last check.
  gfxShade(10, 1);
  // The same buffer with new bytes, a falling red ramp: the table must notice without another
  // palSet.
  for (int i = 0; i < 256; ++i) {
    pal[i * 3] = static_cast<uint8_t>(63 - i / 4);
    pal[i * 3 + 1] = pal[i * 3 + 2] = 0;
  }
  const uint8_t redMatch = gfxShade(45, 1);  // index 1 is red 63
  EXPECT_EQ(pal[redMatch * 3], (63 * 45 + 31) / 63);
  // Grey 45 sat at indexes 180 to 183, which hold red 18 after the change, so an old match cannot
  // pass for a new one.
  EXPECT_NE(pal[greyMatch * 3], (63 * 45 + 31) / 63) << "the old match would be wrong now";
  // Every level follows, not only the one asked for first after the change.
  EXPECT_EQ(pal[gfxShade(10, 1) * 3], (63 * 10 + 31) / 63);
}

// Shading the bands again, over the same pixels or over changed ones, under the same palette or
// a changed one, gives each pixel its own shade of what was there just before.
TEST_F(GfxTest, ShadeBarsShadeWhatIsThereEachTime) {
  auto pal = greyRamp();
  palSet(pal.data());
  std::vector<uint8_t> frame(kGfxFrameBytes);
  for (int i = 0; i < kGfxFrameBytes; ++i) frame[i] = static_cast<uint8_t>(i * 13 % 256);
  // Builds the expected frame from the unshaded bytes, one gfxShade call a pixel, under the
  // palette in force when it is called.
  const auto shadedByHand = [](const std::vector<uint8_t>& before) {
    std::vector<uint8_t> after = before;
    for (int y : {149, 150, 151, 152, 153, 154, 155, 156, 158, 159, 160, 161, 162, 163, 164, 165})
      for (int x = 59; x <= 253; ++x) after[y * 320 + x] = gfxShade(45, before[y * 320 + x]);
    return after;
  };
  struct Step {
    const char* what;
    int changedPixel;  // -1 for none
    bool newPalette;
  };
  const Step steps[] = {
      {"first time", -1, false},
      {"the same pixels again", -1, false},
      {"one pixel changed at the left end of a row", 149 * 320 + 59, false},
      {"one pixel changed at the right end of the last row", 165 * 320 + 253, false},
      {"the same pixels again after a change", -1, false},
      {"the same pixels under a changed palette", -1, true},
  };
  // The vector keeps the unshaded picture from step to step and is copied over the shaded frame
  // each time, so an unchanged step hands gfxShadeBars exactly the input it had before. Anything
  // it remembers from the last call must still give the right result.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Adding 101 modulo 256 always gives a different byte, so the step really changes the pixel.
    if (step.changedPixel >= 0)
      frame[step.changedPixel] = static_cast<uint8_t>(frame[step.changedPixel] + 101);
    // The bytes are replaced in the buffer palSet was given, without a new call, as in the test
    // above.
    if (step.newPalette) {
      for (int i = 0; i < 256; ++i) {
        pal[i * 3] = static_cast<uint8_t>(63 - i / 4);
        pal[i * 3 + 1] = pal[i * 3 + 2] = 0;
      }
    }
    std::memcpy(gfxFrame, frame.data(), kGfxFrameBytes);
    gfxShadeBars();
    const std::vector<uint8_t> expected = shadedByHand(frame);
    int wrong = 0;
    for (int i = 0; i < kGfxFrameBytes; ++i) wrong += gfxFrame[i] != expected[i];
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(GfxTest, WaitRetraceWaitsForStartThenEnd) {
  gfxWaitRetrace();
  EXPECT_EQ(fake->retraceStarts, 1);
  EXPECT_EQ(fake->retraceEnds, 1);
}

// Restoring text mode leaves gfxFrame null, so each of these calls has to return before it touches
// the frame.
TEST_F(GfxTest, DrawingWithoutTheGraphicsModeDoesNothing) {
  gfxRestoreText();
  gfxFillRect(0, 0, 10, 10);
  gfxDrawLine(0, 0, 10, 10);
  gfxUpdate(0);
  gfxShadeBars();
  EXPECT_TRUE(fake->presents.empty());
}

}  // namespace
}  // namespace screenlib_test
