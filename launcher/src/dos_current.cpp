#include "launcher/dos_current.h"

#include <cctype>
#include <vector>

#include "launcher/platform.h"

namespace launcher {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Splits a directory text into its components, taking "." and ".." out.
void Walk(std::string_view path, std::vector<std::string>& components) {
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && IsSeparator(path[i])) ++i;
    std::size_t end = i;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view part = path.substr(i, end - i);
    if (part == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!part.empty() && part != ".") {
      components.emplace_back(part);
    }
    i = end;
  }
}

std::string Join(const std::vector<std::string>& components) {
  std::string out;
  for (const auto& c : components) out += "\\" + c;
  return out.empty() ? "\\" : out;
}

std::string RootOf(int drive) {
  return std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
}

}  // namespace

char DriveLetterOf(std::string_view dosPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(dosPath[0]))) {
    return Upper(dosPath[0]);
  }
  return 0;
}

bool NamesDriveRoot(std::string_view dosPath) {
  if (DriveLetterOf(dosPath) == 0) return false;
  return dosPath.size() == 2 || (dosPath.size() == 3 && dosPath[2] == '\\');
}

DosCurrent::DosCurrent(std::string_view start) {
  for (auto& d : directories_) d = "\\";
  const char letter = DriveLetterOf(start);
  if (letter == 0) return;
  drive_ = letter - 'A' + 1;
  std::vector<std::string> components;
  Walk(start.substr(2), components);
  directories_[drive_] = Join(components);
}

std::string DosCurrent::resolve(std::string_view path) const {
  int drive = drive_;
  if (const char letter = DriveLetterOf(path)) {
    drive = letter - 'A' + 1;
    path.remove_prefix(2);
  }
  std::vector<std::string> components;
  if (path.empty() || !IsSeparator(path.front())) Walk(directories_[drive], components);
  Walk(path, components);
  return std::string(1, static_cast<char>('A' + drive - 1)) + ":" + Join(components);
}

bool DosCurrent::changeDrive(LauncherPlatform& platform, int drive) {
  if (drive < 1 || drive > 26) return false;
  const auto root = platform.hostPath(RootOf(drive));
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
  for (char& c : directory) c = Upper(c);
  directories_[drive] = directory;
  if (DriveLetterOf(path) != 0) drive_ = drive;
  return true;
}

std::string DosCurrent::current() const {
  return std::string(1, static_cast<char>('A' + drive_ - 1)) + ":" + directories_[drive_];
}

}  // namespace launcher
