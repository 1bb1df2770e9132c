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

// Closes a directory of the walk on every way out of it.
class OpenDirectory {
 public:
  OpenDirectory(HostFiles& files, const HostFiles::OpenedDirectory& opened)
      : files_(files), opened_(opened) {}
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;
  ~OpenDirectory() { files_.closeDirectory(opened_.handle); }
  const HostFiles::OpenedDirectory* operator->() const { return &opened_; }

 private:
  HostFiles& files_;
  HostFiles::OpenedDirectory opened_;
};

void removeAll(HostFiles& files, int parent, const std::string& name, uint64_t device);

void removeEntry(HostFiles& files, int directory, const FileEntry& entry, uint64_t device) {
  if (entry.type == EntryType::kDirectory) {
    removeAll(files, directory, entry.name, device);
    return;
  }
  // Trying first costs nothing where a read-only file can be deleted all the same; only
  // where it cannot is it made writable.
  if (files.removeAt(directory, entry.name, false)) return;
  if (entry.type != EntryType::kSymlink && files.makeWritableAt(directory, entry.name)) {
    files.removeAt(directory, entry.name, false);
  }
}

// Removes the directory `name` in `parent` with everything below it, unless it lies on
// another file system than `device`.
void removeAll(HostFiles& files, int parent, const std::string& name, uint64_t device) {
  auto opened = files.openDirectoryAt(parent, name);
  if (!opened) {
    // Perhaps a directory that cannot even be read as it stands; a link fails again.
    if (!files.makeWritableAt(parent, name)) return;
    opened = files.openDirectoryAt(parent, name);
    if (!opened) return;
  }
  {
    const OpenDirectory directory(files, *opened);
    if (directory->device != device) return;  // a mount point: another file system's tree
    // On the host a directory without write permission keeps its entries, which a read-only
    // directory of the game's own does not on the system this was made for.
    if (directory->readOnly) files.makeWritableAt(parent, name);
    if (auto entries = files.listOpenDirectory(directory->handle)) {
      for (const FileEntry& entry : *entries) {
        removeEntry(files, directory->handle, entry, device);
      }
    }
  }
  files.removeAt(parent, name, true);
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
  // The directory is reached through its parent, so that it can be told from a link in its
  // place and removed at the end by its name there.
  std::filesystem::path path(directory);
  if (!path.has_filename()) path = path.parent_path();  // a trailing separator
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return;
  auto parent = files.openDirectory(path.has_parent_path() ? path.parent_path().string() : ".");
  if (!parent) return;
  const OpenDirectory above(files, *parent);
  auto root = files.entryInfoAt(above->handle, name);
  if (!root) return;
  if (root->type != EntryType::kDirectory) {
    // A link in place of the directory goes, what it points to stays.
    if (root->type == EntryType::kSymlink) files.removeAt(above->handle, name, false);
    return;
  }
  removeAll(files, above->handle, name, root->device);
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
