// The machine configuration file is outside input: whatever its bytes, the reader gives a
// configuration or a message naming a line, and never touches the disk.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "machine/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  machine::MachineConfig config;
  const auto status = machine::applyConfigText(
      config, std::string_view(reinterpret_cast<const char*>(data), size), "/fuzz/machine.conf");
  if (!status && status.error().message.rfind("/fuzz/machine.conf:", 0) != 0) __builtin_trap();
  return 0;
}
