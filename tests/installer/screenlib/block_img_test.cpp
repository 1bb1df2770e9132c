/*
 * Checks clipped image drawing, colour-zero masking, saving and restoring rectangles, and the
 * image size check. The drawing tests share two globals, gfxFrame and clipRect: each fills the
 * frame with a known pattern, draws, then compares the 320 x 200 pixels with values worked out
 * from their position. The validation test touches no frame and builds its headers by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "screen_fixture.h"

namespace screenlib_test {
namespace {

using ImgTest = ScreenTest;

// Pixel values that tell where they came from: 1 + (x + 3y) % 250, never 0.
uint8_t tag(int x, int y) {
  // Neighbours in a row differ by 1 and rows by 3, so an image drawn one pixel off shows: tag(10,
  // 5) is 26, tag(11, 5) is 27 and tag(10, 6) is 29.
  return static_cast<uint8_t>(1 + (x + 3 * y) % 250);
}

TEST_F(ImgTest, DrawClipsToTheClipRect) {
  struct Case {
    const char* what;
    int x, y, w, h;
    ClipRect clip;
    int visible;         // pixels drawn
    int frameX, frameY;  // where the first visible pixel lands
    int srcX, srcY;      // which image pixel it is
  };
  // The clip's right and bottom are exclusive. At -10, -5 a 16 x 16 image keeps columns 10 to 15
  // and rows 5 to 15, hence 6 * 11; the narrow clip leaves (15 - 10) * (22 - 20) = 10.
  const Case cases[] = {
      {"inside", 10, 20, 8, 4, {0, 0, 320, 200}, 32, 10, 20, 0, 0},
      {"above and left", -10, -5, 16, 16, {0, 0, 320, 200}, 6 * 11, 0, 0, 10, 5},
      {"bottom right corner", 315, 195, 16, 16, {0, 0, 320, 200}, 25, 315, 195, 0, 0},
      {"narrow clip", 0, 0, 50, 50, {10, 20, 15, 22}, 10, 10, 20, 10, 20},
      {"wholly right", 320, 0, 4, 4, {0, 0, 320, 200}, 0, 0, 0, 0, 0},
      {"wholly above", 0, -4, 4, 4, {0, 0, 320, 200}, 0, 0, 0, 0, 0},
      {"zero width", 5, 5, 0, 7, {0, 0, 320, 200}, 0, 0, 0, 0, 0},
      {"zero height", 5, 5, 7, 0, {0, 0, 320, 200}, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(gfxFrame, 0, kGfxFrameBytes);
    clipRect = c.clip;
    const auto image = makeImage(c.w, c.h, tag);
    imgDraw(c.x, c.y, image.data());
    EXPECT_EQ(countNot(0), c.visible);
    // With nothing visible the positions in the table are fillers: pixel(0, 0) would be 0 but
    // tag(0, 0) is 1.
    if (c.visible > 0) {
      EXPECT_EQ(pixel(c.frameX, c.frameY), tag(c.srcX, c.srcY));
      // Every drawn pixel is the image pixel at the same offset from the image's origin.
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
          if (pixel(x, y) != 0) {
            ASSERT_EQ(pixel(x, y), tag(x - c.x, y - c.y)) << x << "," << y;
          }
        }
      }
    }
  }
}

TEST_F(ImgTest, MaskedDrawKeepsTheFrameUnderColourZero) {
  std::memset(gfxFrame, 77, kGfxFrameBytes);
  const auto blank = makeImage(20, 20, [](int, int) { return uint8_t{0}; });
  imgDrawMasked(3, 3, blank.data());
  EXPECT_EQ(countNot(77), 0);

  const auto checker = makeImage(10, 10, [](int x, int y) { return uint8_t((x + y) % 2 ? 9 : 0); });
  imgDrawMasked(-3, 4, checker.data());
  for (int y = 4; y < 14; ++y) {
    for (int x = 0; x < 7; ++x) {
      // Frame x is image column x + 3 and frame y is row y - 4. Pixel (0, 4) is column 3 of row 0,
      // odd, so 9; its right neighbour is even and keeps 77.
      EXPECT_EQ(pixel(x, y), (x + 3 + y - 4) % 2 ? 9 : 77) << x << "," << y;
    }
  }
  EXPECT_EQ(pixel(7, 4), 77);
}

TEST_F(ImgTest, BlockRoundTripRestoresTheFrameAlsoWhenClipped) {
  struct Case {
    const char* what;
    int x, y, w, h, skip;
    ClipRect clip;
  };
  const Case cases[] = {
      {"whole frame", 0, 0, 320, 200, 0, {0, 0, 320, 200}},
      {"inside with skip", 30, 40, 50, 20, 7, {0, 0, 320, 200}},
      {"over the top left", -20, -10, 60, 40, 3, {0, 0, 320, 200}},
      {"over the bottom right", 300, 190, 40, 30, 0, {0, 0, 320, 200}},
      {"narrow clip", 0, 0, 100, 100, 5, {40, 30, 60, 35}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clipRect = {0, 0, 320, 200};
    for (int i = 0; i < kGfxFrameBytes; ++i) gfxFrame[i] = static_cast<uint8_t>(i % 251);
    std::vector<uint8_t> before(gfxFrame, gfxFrame + kGfxFrameBytes);
    clipRect = c.clip;
    const int stride = c.w + c.skip;
    // Rows lie stride bytes apart in memory, and 0xEE marks the bytes blockGet must leave alone,
    // the skip bytes among them.
    std::vector<uint8_t> saved(static_cast<size_t>(stride) * c.h, 0xEE);
    blockGet(c.x, c.y, c.w, c.h, saved.data(), c.skip);
    // Only the visible part lands in memory, at the place it has in the unclipped rectangle.
    for (int row = 0; row < c.h; ++row) {
      for (int col = 0; col < stride; ++col) {
        const int fx = c.x + col;
        const int fy = c.y + row;
        const bool visible = col < c.w && fx >= c.clip.left && fx < c.clip.right &&
                             fy >= c.clip.top && fy < c.clip.bottom;
        // The frame is indexed only when visible, since fx and fy can be negative. For "over the
        // top left", frame pixel (0, 0) is column 20 of row 10, at saved[10 * 63 + 20].
        ASSERT_EQ(saved[row * stride + col], visible ? before[fy * 320 + fx] : 0xEE)
            << col << "," << row;
      }
    }
    // Cleared so that every restored pixel must come from blockPut and the rest must stay 0.
    std::memset(gfxFrame, 0, kGfxFrameBytes);
    blockPut(c.x, c.y, c.w, c.h, saved.data(), c.skip);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const bool visible =
            x >= std::max(c.x, c.clip.left) && x < std::min(c.x + c.w, c.clip.right) &&
            y >= std::max(c.y, c.clip.top) && y < std::min(c.y + c.h, c.clip.bottom);
        ASSERT_EQ(pixel(x, y), visible ? before[y * 320 + x] : 0) << x << "," << y;
      }
    }
  }
}

TEST(ImgValidate, ChecksThatThePixelsArePresent) {
  struct Case {
    const char* what;
    int w, h;
    int extra;  // bytes beyond (or, negative, short of) the promised pixels
    bool ok;
  };
  const Case cases[] = {
      {"exact", 16, 16, 0, true},
      {"trailing bytes", 16, 16, 5, true},
      {"one pixel short", 16, 16, -1, false},
      {"empty image", 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The size passed on reaches 12 + 256 + 5 = 273, more than this buffer holds, so the check has
    // to go by header and size without reading pixels.
    std::vector<uint8_t> image(12 + 64, 0);
    image[4] = static_cast<uint8_t>(c.w);
    image[5] = static_cast<uint8_t>(c.w >> 8);
    image[6] = static_cast<uint8_t>(c.h);
    image[7] = static_cast<uint8_t>(c.h >> 8);
    const int64_t size = 12 + static_cast<int64_t>(c.w) * c.h + c.extra;
    EXPECT_EQ(imgValidate(image.data(), static_cast<uint32_t>(size)), c.ok);
  }
  // 65535 * 65535 does not fit a signed 32-bit int, so the check must not be fooled by an
  // overflowed product.
  const uint8_t header[12] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(imgValidate(header, 11)) << "a header cut short";
  EXPECT_FALSE(imgValidate(header, 12)) << "65535 x 65535 pixels promised";
}

}  // namespace
}  // namespace screenlib_test
