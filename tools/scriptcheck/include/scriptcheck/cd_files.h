#pragma once

// The files of a laid-out CD as the installer finds them: DOS paths relative to the CD's root
// (the installer's current directory when it starts from the CD), each name looked up ignoring
// case and cut to 8.3, through the same drive table the virtual PC uses. Only the CD drive is
// mapped, so no look-up ever reaches the publisher's own disk.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"
#include "machine/dos_path.h"

namespace scriptcheck {

class CdFiles {
 public:
  // `directory` is the CD's root on the host; `cdLetter` the CD drive's letter, so that paths
  // such as D:\SETUP\SETUP.EXE in a variable are found on it.
  static base::Expected<CdFiles> open(const std::string& directory, char cdLetter);

  enum class Where {
    kFound,
    kMissing,
    kElsewhere,  // on another drive, or not a DOS path: nothing to check on the CD
  };
  struct Found {
    Where where = Where::kMissing;
    std::string hostPath;  // for kFound
    bool directory = false;
  };
  Found find(std::string_view dosPath) const;
  // The host paths of the ordinary files that a directory-search pattern matches, in one
  // directory; empty when the directory is missing. `elsewhere` is set for another drive.
  std::vector<std::string> match(std::string_view dosPattern, bool* elsewhere = nullptr) const;
  // Reads a found file whole.
  std::optional<std::vector<uint8_t>> read(const std::string& hostPath) const;

  const std::string& root() const { return root_; }
  char letter() const { return letter_; }

 private:
  CdFiles(machine::DriveTable drives, std::string root, char letter);
  std::optional<machine::DosPath> parse(std::string_view dosPath, bool wildcards) const;

  machine::DriveTable drives_;
  std::string root_;
  char letter_;
};

}  // namespace scriptcheck
