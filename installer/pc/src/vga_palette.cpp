#include "pc/vga_palette.h"

#include <cstring>

namespace pc {

void defaultVgaPalette(uint8_t dac[768]) {
  static constexpr uint8_t kText[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                           {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                           {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                           {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  static constexpr uint8_t kGreys[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                         28, 32, 36, 40, 45, 50, 56, 63};
  // Five levels per run, from the low component to the high one.
  static constexpr uint8_t kLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // The hue wheel from blue over magenta, red, yellow and green to cyan, as level indices of
  // red, green and blue.
  static constexpr uint8_t kWheel[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  std::memset(dac, 0, 768);
  std::memcpy(dac, kText, sizeof kText);
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < 3; ++c) dac[3 * (16 + i) + c] = kGreys[i];
  }
  for (int run = 0; run < 9; ++run) {
    for (int hue = 0; hue < 24; ++hue) {
      const int index = 32 + run * 24 + hue;
      for (int c = 0; c < 3; ++c) dac[3 * index + c] = kLevels[run][kWheel[hue][c]];
    }
  }
}

}  // namespace pc
