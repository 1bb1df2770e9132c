/*
 * Keeps a DOS-style current drive and one current directory for each drive, and turns relative DOS
 * paths into absolute ones. Paths are resolved purely as text: walk breaks them into components
 * and join puts them back together. Only the two change methods ask the platform whether the host
 * directory exists, and they leave the state untouched when it does not.
 */
#include "launcher/dos_current.h"

#include <cctype>
#include <vector>

#include "launcher/platform.h"

namespace launcher {

namespace {

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

char upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Splits a directory text into its components, taking "." and ".." out.
void walk(std::string_view path, std::vector<std::string>& components) {
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && isSeparator(path[i])) ++i;
    std::size_t end = i;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    const std::string_view part = path.substr(i, end - i);
    // At the root ".." has nothing to take away and is dropped, so "\GAME\..\.." ends as "\".
    if (part == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!part.empty() && part != ".") {
      components.emplace_back(part);
    }
    i = end;
  }
}

std::string join(const std::vector<std::string>& components) {
  std::string out;
  for (const auto& c : components) out += "\\" + c;
  return out.empty() ? "\\" : out;
}

std::string rootOf(int drive) {
  return std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
}

}  // namespace

char driveLetterOf(std::string_view dosPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(dosPath[0]))) {
    return upper(dosPath[0]);
  }
  return 0;
}

// Judges the spelling alone: "C:" and "C:\" count, while "C:\." does not.
bool namesDriveRoot(std::string_view dosPath) {
  if (driveLetterOf(dosPath) == 0) return false;
  return dosPath.size() == 2 || (dosPath.size() == 3 && dosPath[2] == '\\');
}

// The start directory is taken unchecked and in the case given; without a drive letter drive_
// keeps its initial value.
DosCurrent::DosCurrent(std::string_view start) {
  for (auto& d : directories_) d = '\\';
  const char letter = driveLetterOf(start);
  if (letter == 0) return;
  drive_ = letter - 'A' + 1;
  std::vector<std::string> components;
  walk(start.substr(2), components);
  directories_[drive_] = join(components);
}

std::string DosCurrent::resolve(std::string_view path) const {
  int drive = drive_;
  if (const char letter = driveLetterOf(path)) {
    drive = letter - 'A' + 1;
    path.remove_prefix(2);
  }
  std::vector<std::string> components;
  // A path without a leading separator starts from its own drive's directory: with D: in \DEMOS,
  // "D:..\X" gives "D:\X".
  if (path.empty() || !isSeparator(path.front())) walk(directories_[drive], components);
  walk(path, components);
  return std::string(1, static_cast<char>('A' + drive - 1)) + ":" + join(components);
}

bool DosCurrent::changeDrive(LauncherPlatform& platform, int drive) {
  if (drive < 1 || drive > 26) return false;
  // Only the root is checked, so the directory remembered for that drive may be gone by now.
  const auto root = platform.hostPath(rootOf(drive));
  if (!root || !platform.isDirectory(*root)) return false;
  drive_ = drive;
  return true;
}

bool DosCurrent::changeDirectory(LauncherPlatform& platform, std::string_view path) {
  if (path.empty()) return false;
  const std::string target = resolve(path);
  const auto host = platform.hostPath(target);
  if (!host || !platform.isDirectory(*host)) return false;
  const int drive = target[0] - 'A' + 1;
  // DOS keeps the current directory in upper case whatever case it was given in.
  std::string directory = target.substr(2);
  for (char& c : directory) c = upper(c);
  directories_[drive] = directory;
  // Naming a drive also makes it the current one; without a letter, the target is already on
  // drive_.
  if (driveLetterOf(path) != 0) drive_ = drive;
  return true;
}

std::string DosCurrent::current() const {
  return std::string(1, static_cast<char>('A' + drive_ - 1)) + ":" + directories_[drive_];
}

}  // namespace launcher
