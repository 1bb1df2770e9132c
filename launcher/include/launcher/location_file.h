#pragma once

// The location file that the installer leaves in the Windows directory: the install
// directory's characters and nothing else. Text editors and older installers may have put a
// line end after it, which the launcher cuts off.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/fixed_text.h"

namespace launcher {

// How much of the location file the launcher reads, and how long its directory texts are.
inline constexpr std::size_t kPathCapacity = 260;
using PathText = base::FixedText<kPathCapacity>;

// The game directory in the first bytes of a location file: at most 260 of them, cut at the
// first carriage return (and at a zero byte, which ends the text), upper-cased.
PathText ParseLocationFile(const std::vector<uint8_t>& bytes);

}  // namespace launcher
