// The location file is whatever the Windows directory holds under its name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "launcher/location_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  const auto directory = launcher::parseLocationFile(bytes);
  // A game directory longer than the launcher's buffers would be cut somewhere else: a finding.
  if (directory.size() > launcher::kPathCapacity) std::abort();
  return 0;
}
