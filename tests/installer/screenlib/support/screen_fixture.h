#pragma once

// A screen library brought up on the fake PC: graphics mode set, work memory allocated.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fake_backend.h"
#include "screenlib/screenlib.h"

namespace screenlib_test {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &installFakeBackend();
    workMemAlloc(65536);
    ASSERT_EQ(gfxSetMode(kGfxMode13h, 1), 0);
  }
  void TearDown() override { screenlibResetForTest(); }

  uint8_t pixel(int x, int y) const { return gfxFrame[y * 320 + x]; }
  // Number of frame pixels that differ from `value`.
  int countNot(uint8_t value) const {
    int n = 0;
    for (int i = 0; i < kGfxFrameBytes; ++i) n += gfxFrame[i] != value;
    return n;
  }

  FakeBackend* fake = nullptr;
};

// An image of w x h pixels whose pixel (x, y) is `fill(x, y)`.
template <class F>
std::vector<uint8_t> makeImage(int w, int h, F fill) {
  std::vector<uint8_t> image(12 + static_cast<size_t>(w) * h, 0);
  image[4] = static_cast<uint8_t>(w);
  image[5] = static_cast<uint8_t>(w >> 8);
  image[6] = static_cast<uint8_t>(h);
  image[7] = static_cast<uint8_t>(h >> 8);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image[12 + y * w + x] = fill(x, y);
  }
  return image;
}

}  // namespace screenlib_test
