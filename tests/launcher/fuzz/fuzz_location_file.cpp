// The location file is whatever the Windows directory holds under its name.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "launcher/location_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  const auto directory = launcher::ParseLocationFile(bytes);
  return directory.size() <= launcher::kPathCapacity ? 0 : 1;
}
