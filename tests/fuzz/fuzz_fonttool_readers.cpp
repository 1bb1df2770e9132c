// The font file reader and the BDF builder over arbitrary bytes: the first byte picks the
// reader and, for BDF, the build options.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fonttool/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> bytes(data + 1, data + size);
  if (data[0] & 1) {
    auto font = fonttool::decodeFnt(bytes, "fuzz.fnt");
    if (font.ok()) {
      (void)fonttool::textWidth(*font, "Tarnix\r\n!~\xff");
      (void)fonttool::renderPreview(*font, {"AB", "\x21\x7e"}, 1);
    }
  } else {
    fonttool::BuildOptions options;
    options.proportional = (data[0] & 2) != 0;
    options.bold = (data[0] & 4) != 0;
    options.trim = (data[0] & 8) != 0;
    options.last = (data[0] & 16) ? 255 : 126;
    auto font = fonttool::buildFromBdf(std::string(bytes.begin(), bytes.end()), "fuzz.bdf", options,
                                       nullptr);
    if (font.ok()) (void)fonttool::encodeFnt(*font);
  }
  return 0;
}
