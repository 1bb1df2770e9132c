// The image reader, and PNG pictures mapped to the palette, over arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imgtool/image.h"

// Bit 0 of the first byte picks the path: odd values decode an image and encode it again, even
// ones decode a PNG and map it to the palette.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> bytes(data + 1, data + size);
  paltool::Palette palette;
  // The first component equals the index, so no two entries match; the second wraps at a byte,
  // making entry 100 (100, 44, 155).
  for (int i = 0; i < 256; ++i) {
    palette.colours[i] = paltool::Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3),
                                      static_cast<uint8_t>(255 - i)};
  }
  if (data[0] & 1) {
    auto img = imgtool::decodeImg(bytes, "fuzz.img");
    if (img.ok() && img->width > 0 && img->height > 0) {
      (void)imgtool::encodeBmp8(*img, palette);
      (void)imgtool::toPng(*img, palette, true);
    }
  } else {
    auto png = tools::decodePng(bytes, "fuzz.png");
    if (png.ok()) {
      imgtool::EncodeOptions options;
      options.transparent = (data[0] & 2) != 0;
      (void)imgtool::fromPng(*png, palette, options, nullptr, "fuzz.png");
    }
  }
  return 0;
}
