#pragma once

// The program-information files that the CD ships ready-made: INSTALL.PIF (the installer on the
// CD, for the launcher's Install button) and SETUP.PIF (the sound set-up in the game
// directory). They are the 967-byte Windows 95 image the installer writes for the game, with
// the program file, the start-up directory and the icon file of their own program.

#include <cstdint>
#include <string>
#include <vector>

#include "base/expected.h"

namespace cdgen {

struct PifFields {
  std::string program;         // DOS path, at most 62 characters
  std::string startDirectory;  // DOS path, at most 63 characters
  std::string icon;            // DOS path, at most 79 characters
};

// An error naming the field when a path does not fit it with its terminating zero: a cut path
// would start another program, or none.
base::Expected<std::vector<uint8_t>> makePif(const PifFields& fields);

}  // namespace cdgen
