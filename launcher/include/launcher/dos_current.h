#pragma once

// The launcher's own current drive and directory, as the run-time library kept them for a
// Windows program: one current drive, and a current directory per drive. Relative DOS paths
// of the PIFs and the demo videos resolve against it.

#include <array>
#include <string>
#include <string_view>

namespace launcher {

class LauncherPlatform;

// Drive letter ('A' to 'Z') of a path that starts with one and a colon; 0 otherwise.
char driveLetterOf(std::string_view dosPath);

// "C:" or "C:\": a drive letter and a colon, with or without a backslash.
bool namesDriveRoot(std::string_view dosPath);

class DosCurrent {
 public:
  // Starts at `start`, an absolute DOS path; anything else leaves drive C: at its root.
  explicit DosCurrent(std::string_view start);

  // The absolute DOS path that `path` names from here: "X:\A\B", "X:\" for a root. "." and
  // ".." are taken out; ".." at a root stays at the root. Both separators are accepted.
  std::string resolve(std::string_view path) const;

  // Selects a drive by number, 1 = A:. A drive the machine does not map is refused and
  // nothing changes.
  bool changeDrive(LauncherPlatform& platform, int drive);
  // Makes `path` the current directory of its drive; a path with a drive letter makes that
  // drive current too. A path that is not an existing directory is refused.
  bool changeDirectory(LauncherPlatform& platform, std::string_view path);

  // The current directory with its drive: "D:\", "C:\TARNIX".
  std::string current() const;
  int drive() const { return drive_; }

 private:
  int drive_ = 3;
  std::array<std::string, 27> directories_;  // per drive number, "\" or "\A\B"
};

}  // namespace launcher
