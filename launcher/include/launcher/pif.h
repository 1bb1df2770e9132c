#pragma once

// Reading a program-information file (PIF) as the installer writes them: the basic section
// names the program, its start-up directory and its parameters. The sections that follow it
// (Windows 386, VMM) describe how Windows would run the program and do not change what is
// started, so only the basic section is read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"

namespace launcher {

inline constexpr std::size_t kPifFileBytes = 967;
// The basic section ends where the first section header begins.
inline constexpr std::size_t kPifBasicSectionBytes = 0x171;

inline constexpr std::size_t kPifProgramOffset = 0x24;
inline constexpr std::size_t kPifProgramBytes = 63;
inline constexpr std::size_t kPifDirectoryOffset = 0x65;
inline constexpr std::size_t kPifDirectoryBytes = 64;
inline constexpr std::size_t kPifParametersOffset = 0xA5;
inline constexpr std::size_t kPifParametersBytes = 64;

struct PifProgram {
  std::string program;           // DOS path, as the PIF holds it
  std::string startupDirectory;  // DOS path, may be empty
  std::string parameters;        // the DOS command tail
};

// `name` only serves the error message. A file shorter than the basic section, or one that
// names no program, is refused.
base::Expected<PifProgram> ReadPif(const std::vector<uint8_t>& bytes, std::string_view name);

// The words of a DOS command tail: DOS knows no quoting, blanks and tabs separate.
std::vector<std::string> SplitCommandTail(std::string_view tail);

}  // namespace launcher
