// Every palette reader over arbitrary bytes: the first byte picks the reader.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "paltool/palette.h"
#include "tools/png_io.h"

// Whatever decodes goes on to an encoder or converter whose result is dropped, so an input fails
// only by crashing or tripping a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<uint8_t> bytes(data + 1, data + size);
  // The remainder picks the format: 6 gives 0, 7 gives 1, and 8 gives 2, which falls to the PNG
  // default.
  switch (data[0] % 3) {
    case 0: {
      auto p = paltool::decodePalFile(bytes, "fuzz.pal");
      if (p.ok()) (void)paltool::encodePalFile(*p, paltool::PalForm::kVga);
      break;
    }
    case 1: {
      auto p = paltool::decodeGpl(std::string(bytes.begin(), bytes.end()), "fuzz.gpl");
      if (p.ok()) (void)paltool::encodeGpl(*p, "fuzz");
      break;
    }
    default: {
      auto png = tools::decodePng(bytes, "fuzz.png");
      if (png.ok()) (void)paltool::paletteFromPng(*png, "fuzz.png");
      break;
    }
  }
  return 0;
}
