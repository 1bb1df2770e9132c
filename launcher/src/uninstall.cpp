#include "launcher/uninstall.h"

#include <cctype>
#include <filesystem>

#include "launcher/dos_current.h"
#include "launcher/platform.h"
#include "machine/settings_file_format.h"

namespace launcher {

namespace {

std::string child(const std::string& directory, const std::string& name) {
  return (std::filesystem::path(directory) / name).string();
}

void deleteBelow(HostFiles& files, const std::string& directory, bool readOnly, uint64_t device) {
  // On the host a directory without write permission keeps its entries, which a read-only
  // directory of the game's own does not on the system this was made for.
  if (readOnly) files.makeWritable(directory);
  auto entries = files.listDirectory(directory);
  if (entries) {
    for (const FileEntry& entry : *entries) {
      if (entry.device != device) continue;  // a mount point: another file system's tree
      const std::string full = child(directory, entry.name);
      if (entry.type == EntryType::kDirectory) {
        deleteBelow(files, full, entry.readOnly, device);
        continue;
      }
      if (entry.type != EntryType::kSymlink && entry.readOnly) files.makeWritable(full);
      files.removeFile(full);
    }
  }
  files.removeEmptyDirectory(directory);
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Whether `inner` is `outer` or lies below it; both canonical.
bool isWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

std::optional<std::string> canonical(LauncherPlatform& platform, std::string_view dosPath) {
  if (dosPath.empty()) return std::nullopt;
  const auto host = platform.hostPath(dosPath);
  if (!host) return std::nullopt;
  return platform.canonicalPath(*host);
}

bool hasInstallerMarks(LauncherPlatform& platform, const std::string& directory) {
  auto entries = platform.listDirectory(directory);
  if (!entries) return false;
  for (const FileEntry& entry : *entries) {
    if (entry.type != EntryType::kFile) continue;
    if (sameName(entry.name, "TARNIX.PIF")) return true;
  }
  for (const FileEntry& entry : *entries) {
    if (entry.type != EntryType::kFile) continue;
    auto start =
        platform.readFileStart(child(directory, entry.name), machine::settings_file::kStart.size());
    if (start && looksLikeSettingsFile(std::string_view(
                     reinterpret_cast<const char*>(start->data()), start->size()))) {
      return true;
    }
  }
  return false;
}

}  // namespace

void DeleteTree(HostFiles& files, const std::string& directory) {
  auto root = files.entryInfo(directory);
  if (!root) return;
  if (root->type != EntryType::kDirectory) {
    // A link in place of the directory goes, what it points to stays.
    if (root->type == EntryType::kSymlink) files.removeFile(directory);
    return;
  }
  deleteBelow(files, directory, root->readOnly, root->device);
}

bool looksLikeSettingsFile(std::string_view firstBytes) {
  return sameName(firstBytes.substr(0, machine::settings_file::kStart.size()),
                  machine::settings_file::kStart);
}

bool resolvesToDriveRoot(LauncherPlatform& platform, std::string_view dosPath) {
  const char letter = driveLetterOf(dosPath);
  if (letter == 0) return false;
  const auto path = canonical(platform, dosPath);
  const auto root = canonical(platform, std::string(1, letter) + ":\\");
  return path && root && *path == *root;
}

std::optional<std::string> reasonToKeep(LauncherPlatform& platform, std::string_view gameDirectory,
                                        std::string_view windowsDirectory) {
  const auto game = canonical(platform, gameDirectory);
  if (!game) return std::nullopt;
  if (const auto windows = canonical(platform, windowsDirectory)) {
    if (*windows == *game) return "it is the Windows directory";
    if (isWithin(*windows, *game)) return "the Windows directory is inside it";
  }
  const char letter = driveLetterOf(gameDirectory);
  if (letter != 0 && platform.driveReadOnly(letter)) {
    return std::string("drive ") + letter + ": is read-only in the machine configuration";
  }
  const char cd = static_cast<char>(std::toupper(static_cast<unsigned char>(platform.cdDrive())));
  if (const auto cdRoot = canonical(platform, std::string(1, cd) + ":\\");
      letter == cd || (cdRoot && isWithin(*game, *cdRoot))) {
    return "it is on the Tarnix CD";
  }
  if (const auto home = platform.homeDirectory()) {
    if (const auto canonicalHome = platform.canonicalPath(*home)) {
      if (*canonicalHome == *game) return "it is your home directory";
      if (isWithin(*canonicalHome, *game)) return "your home directory is inside it";
    }
  }
  if (!hasInstallerMarks(platform, *game)) {
    return "it holds neither TARNIX.PIF nor the installer's settings file, so it does not look "
           "like an installation of Tarnix";
  }
  return std::nullopt;
}

}  // namespace launcher
