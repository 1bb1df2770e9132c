#pragma once

// Whether the CD that `install` is about to read is there, and, when it is not, what the user
// is told: where the installer looked, and the three ways of naming the CD (starting in its
// directory, --cd DIR, the machine configuration).

#include <memory>
#include <optional>
#include <string>

#include "machine/config.h"

namespace app {

struct CdSearch {
  char cdDrive = 'D';
  std::string cdDirectory;  // host directory of the CD drive; empty when it is not mapped
  std::shared_ptr<const cdimage::Image> cdImage;  // when the CD drive is an image file
  machine::CdOrigin origin = machine::CdOrigin::kCurrentDirectory;
  bool fromHostOption = false;   // --cd named it
  std::string programDirectory;  // the installer's own directory, looked in first by default
  std::string configFile;        // the machine configuration's file (it need not exist)
};

// Nothing when the CD's directory (or image) holds an install.scr; otherwise the lines to print
// (each ending in a line feed), starting with "install: ".
std::optional<std::string> missingCdMessage(const CdSearch& search);

}  // namespace app
