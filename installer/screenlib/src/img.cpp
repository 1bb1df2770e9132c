/*
 * Copies rectangles of one-byte pixels between the frame and caller memory, cut down to clipRect.
 * Sizes and offsets come from clipTransfer; blockGet, blockPut and imgDrawMasked then step through
 * the rows with them, and imgDraw is a blockPut that starts past the image header. With no frame,
 * or with nothing left after clipping, they return silently.
 */
#include "screenlib/img.h"

#include <cstring>

#include "base/little_endian.h"
#include "internal.h"
#include "screenlib/block.h"
#include "screenlib/gfx.h"

namespace screenlib::detail {

// On false, `out` is left untouched. Example: w = 10, skip = 2, x = -3 and a clip left of 0 give
// memStride 12, memOffset 3 and w 7, so each row still starts 12 bytes after the last.
bool clipTransfer(int32_t x, int32_t y, int32_t w, int32_t h, int32_t skip, Transfer& out) {
  if (gfxFrame == nullptr) return false;
  const ClipRect& c = clipRect;
  if (w <= 0 || h <= 0 || x >= c.right || y >= c.bottom) return false;
  // The memory area keeps its stride whatever is cut off: every clipped column turns into skip.
  const int64_t stride = static_cast<int64_t>(w) + skip;
  int64_t mem = 0;
  if (y < c.top) {
    h -= c.top - y;
    if (h <= 0) return false;
    mem += static_cast<int64_t>(c.top - y) * stride;
    y = c.top;
  }
  if (x < c.left) {
    w -= c.left - x;
    if (w <= 0) return false;
    mem += c.left - x;
    x = c.left;
  }
  if (y + h > c.bottom) {
    h = c.bottom - y;
    if (h <= 0) return false;
  }
  if (x + w > c.right) w = c.right - x;
  if (w <= 0) return false;
  out.frameOffset = y * screenWidth + x;
  out.memOffset = static_cast<int32_t>(mem);
  out.w = w;
  out.h = h;
  out.memStride = static_cast<int32_t>(stride);
  return true;
}

}  // namespace screenlib::detail

using screenlib::detail::clipTransfer;
using screenlib::detail::Transfer;

int32_t imgWidth(const uint8_t* image) {
  return base::readLe16(image + 4);
}
int32_t imgHeight(const uint8_t* image) {
  return base::readLe16(image + 6);
}

bool imgValidate(const uint8_t* image, uint32_t sizeBytes) {
  if (image == nullptr || sizeBytes < kImgHeaderBytes) return false;
  // Two 16-bit sizes can multiply to 4294836225, too much for a signed 32-bit product. The header
  // check above keeps the subtraction below from wrapping.
  const uint64_t pixels = static_cast<uint64_t>(imgWidth(image)) * imgHeight(image);
  return pixels <= sizeBytes - kImgHeaderBytes;
}

void imgDraw(int32_t x, int32_t y, const uint8_t* image) {
  blockPut(x, y, imgWidth(image), imgHeight(image), image + kImgHeaderBytes, 0);
}

// Pixels of value 0 leave the frame as it was, which is how mouseDraw gets a pointer that is not a
// rectangle.
void imgDrawMasked(int32_t x, int32_t y, const uint8_t* image) {
  Transfer t;
  if (!clipTransfer(x, y, imgWidth(image), imgHeight(image), 0, t)) return;
  const uint8_t* src = image + kImgHeaderBytes + t.memOffset;
  uint8_t* dst = gfxFrame + t.frameOffset;
  for (int32_t row = 0; row < t.h; ++row, src += t.memStride, dst += screenWidth) {
    for (int32_t i = 0; i < t.w; ++i) {
      if (src[i] != 0) dst[i] = src[i];
    }
  }
}

// Parts of `dest` that correspond to clipped pixels keep their old contents.
void blockGet(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* dest, int32_t destSkip) {
  Transfer t;
  if (!clipTransfer(x, y, w, h, destSkip, t)) return;
  uint8_t* mem = dest + t.memOffset;
  const uint8_t* frame = gfxFrame + t.frameOffset;
  for (int32_t row = 0; row < t.h; ++row, mem += t.memStride, frame += screenWidth) {
    std::memcpy(mem, frame, static_cast<std::size_t>(t.w));
  }
}

void blockPut(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* src, int32_t srcSkip) {
  Transfer t;
  if (!clipTransfer(x, y, w, h, srcSkip, t)) return;
  const uint8_t* mem = src + t.memOffset;
  uint8_t* frame = gfxFrame + t.frameOffset;
  // A block as wide as the screen (the background of every frame) is one run on both sides.
  if (t.w == screenWidth && t.memStride == screenWidth) {
    std::memcpy(frame, mem, static_cast<std::size_t>(t.w) * static_cast<std::size_t>(t.h));
    return;
  }
  for (int32_t row = 0; row < t.h; ++row, mem += t.memStride, frame += screenWidth) {
    std::memcpy(frame, mem, static_cast<std::size_t>(t.w));
  }
}
