#pragma once

// The location file: how the installer tells the launcher where the game went. It lies in the
// Windows directory and holds the install directory's characters as its only bytes: no line
// end, no terminating zero. It is written after every completed installation and deleted by
// the launcher's uninstall.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace machine::location_file {

// DOS names ignore case: the installer creates the file under the lower-case name, the launcher
// looks for it under the upper-case one, as each always has.
inline constexpr std::string_view kCreatedName = "tarnix.dat";
inline constexpr std::string_view kName = "TARNIX.DAT";

// A reader takes no more than this from the file's start.
inline constexpr std::size_t kReadBytes = 260;

// The directory a reader finds in the file's first bytes: at most kReadBytes of them, cut at
// the first carriage return (text editors and older installers put a line end after it) and at
// a zero byte, which ends the text as it would in the buffer it was read into.
std::string_view directoryText(std::span<const uint8_t> bytes);

}  // namespace machine::location_file
