#pragma once

// The installer's settings file, written into the install directory under the name of the
// script's "outp_file=" key and read back by the installer at its next start. The launcher
// knows a game directory by it before it deletes one. CR LF line ends: an empty line, the
// section line "[tarnix]", "cmpath=DIR" when the predecessor game was found, then one line a
// variable of the script: name, the script's separator character, value.

#include <string_view>

namespace machine::settings_file {

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kSection = "[tarnix]";
// How every settings file begins; compared ignoring case.
inline constexpr std::string_view kStart = "\r\n[tarnix]\r\n";
static_assert(kStart.substr(kLineEnd.size(), kSection.size()) == kSection);

}  // namespace machine::settings_file
