#pragma once

// Reading the location file that the installer leaves in the Windows directory
// (machine/location_file_format.h).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/fixed_text.h"
#include "machine/location_file_format.h"

namespace launcher {

// How much of the location file the launcher reads, and how long its directory texts are.
inline constexpr std::size_t kPathCapacity = machine::location_file::kReadBytes;
using PathText = base::FixedText<kPathCapacity>;

// The game directory that a location file's first bytes name, upper-cased.
PathText parseLocationFile(const std::vector<uint8_t>& bytes);

}  // namespace launcher
