// The picture's header and colour table, and the palette built from them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "launcher/picture_palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  auto dib = launcher::readDibDescription(bytes);
  if (dib) {
    const launcher::DisplayDescription display{true, std::vector<launcher::Rgb>(10)};
    launcher::BuildPicturePalette(display, *dib);
  }
  return 0;
}
