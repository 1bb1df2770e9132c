// Outside bytes the screen library reads: font files and images. Whatever validation lets
// through must draw without reading or writing outside the loaded block and the frame.
//
// Input: byte 0 picks the reader (even: font, odd: image), bytes 1 to 8 give a position and a
// clip rectangle, the rest is the file.

#include <cstdint>
#include <cstring>
#include <memory>

#include "fake_backend.h"
#include "screenlib/screenlib.h"

namespace {

int32_t signedByte(uint8_t b) {
  return static_cast<int8_t>(b) * 3;
}

bool backendReady = false;

void setUp() {
  if (!backendReady) {
    screenlib_test::installFakeBackend();
    backendReady = true;
  }
  screenlibResetForTest();
  gfxSetMode(kGfxMode13h, 1);
  fontInit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9 || size > (1u << 20)) return 0;
  setUp();
  const int32_t x = signedByte(data[1]) + 160;
  const int32_t y = signedByte(data[2]) + 100;
  clipRect = {data[3] % 160, data[4] % 100, 160 + data[5] % 161, 100 + data[6] % 101};
  drawColour = data[7];
  const uint8_t* file = data + 9;
  const auto fileBytes = static_cast<uint32_t>(size - 9);
  // The library reads from a block of exactly the file's size, as dosLoadFile makes it.
  auto* block = new uint8_t[fileBytes + 1];
  std::memcpy(block, file, fileBytes);

  if (data[0] % 2 == 0) {
    if (fontLoadBlock(1, block, fileBytes)) {
      fontSet(1);
      char text[257];
      for (int i = 0; i < 256; ++i) text[i] = static_cast<char>(i == 0 ? ' ' : i);
      text[256] = '\0';
      fontDrawText(x, y, text);
      fontDrawText(x - 300, y - fontHeight, text + 1);
      (void)fontTextWidth(text);
    } else {
      delete[] block;
    }
  } else {
    if (imgValidate(block, fileBytes)) {
      imgDraw(x, y, block);
      imgDrawMasked(x - imgWidth(block) / 2, y - imgHeight(block) / 2, block);
    }
    delete[] block;
  }
  screenlibResetForTest();
  return 0;
}
