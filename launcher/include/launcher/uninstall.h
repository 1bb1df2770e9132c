#pragma once

// Removing an installed game's directory tree.

#include <optional>
#include <string>
#include <string_view>

namespace launcher {

class HostFiles;
class LauncherPlatform;

// Deletes the host directory `directory` with everything below it, depth first, and reports
// nothing: what cannot be deleted stays, and the walk goes on. Read-only files and
// directories are made writable where that is what keeps them. A symbolic link is removed
// itself and never followed, and nothing on another file system than `directory`'s own is
// entered, so the walk cannot leave the tree. Each directory is opened once, by its name in its
// parent, and everything in it is reached from there. A path whose last part is "." or ".."
// names no directory of its own and is left alone.
void DeleteTree(HostFiles& files, const std::string& directory);

// Why the recorded game directory (an absolute DOS path, whose drive is mapped) must not be
// deleted even though it exists: it is the Windows directory or one above it, the user's home
// directory or one above it, it lies on a drive that the machine configuration marks read-only
// or on the CD, or it carries none of the installer's marks (the settings file, TARNIX.PIF).
// Nothing when it may go. The text completes "... was kept: ".
std::optional<std::string> reasonToKeep(LauncherPlatform& platform, std::string_view gameDirectory,
                                        std::string_view windowsDirectory);

// Whether a file's first bytes are those of the installer's settings file, which begins
// with an empty line and the "[tarnix]" section.
bool looksLikeSettingsFile(std::string_view firstBytes);

// Whether an absolute DOS path comes out at the root of its drive on the host, however it is
// spelt ("C:\.", "C:\GAME\..", a link to the root).
bool resolvesToDriveRoot(LauncherPlatform& platform, std::string_view dosPath);

}  // namespace launcher
