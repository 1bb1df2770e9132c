#pragma once

// The host's own options of `install`. They come before the DOS command line and cannot be
// taken for a part of it: the DOS program knows "/?", "/h", "-h", "/u" and a single file name,
// while --cd always comes with a second word, its directory.
//
//   install [--cd DIR] [DOS arguments...]
//
// --cd DIR (or --cd=DIR) names the CD's directory, the one that holds install.scr; it stands
// for the CD drive of the machine configuration.

#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"

namespace app {

struct HostOptions {
  std::optional<std::string> cdDirectory;  // as given
  std::vector<std::string> dosArguments;   // what the DOS program sees after its own name
};

// `arguments` without the program's own name. An error for --cd without a directory, --cd
// given twice, or --cd after the DOS command line has begun (where it would be silently lost).
base::Expected<HostOptions> parseHostOptions(const std::vector<std::string>& arguments);

// The directory or CD image file that --cd names as an absolute path (relative ones from
// `currentDirectory`), tidied; an error naming it when it is neither an existing directory nor
// a file that holds a CD image (whether the image is whole is for opening it to tell).
base::Expected<std::string> resolveCdDirectory(const std::string& given,
                                               const std::string& currentDirectory);

}  // namespace app
