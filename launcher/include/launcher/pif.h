#pragma once

// Reading a program-information file (PIF, laid out in machine/pif_format.h) as the installer
// writes them: the basic section names the program, its start-up directory and its parameters.
// The sections that follow it (Windows 386, VMM) describe how Windows would run the program and
// do not change what is started, so only the basic section is read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"

namespace launcher {

struct PifProgram {
  std::string program;           // DOS path, as the PIF holds it
  std::string startupDirectory;  // DOS path, may be empty
  std::string parameters;        // the DOS command tail
};

// `name` only serves the error message. A file shorter than the basic section, or one that
// names no program, is refused.
base::Expected<PifProgram> readPif(const std::vector<uint8_t>& bytes, std::string_view name);

// The words of a DOS command tail: DOS knows no quoting, blanks and tabs separate.
std::vector<std::string> splitCommandTail(std::string_view tail);

}  // namespace launcher
