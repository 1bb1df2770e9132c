// PIF files come from the CD and the game directory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "launcher/pif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  auto pif = launcher::readPif(bytes, "FUZZ.PIF");
  if (pif) launcher::splitCommandTail(pif->parameters);
  return 0;
}
