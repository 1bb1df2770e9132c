#pragma once

// The host files that the launcher's logic reads and removes, apart from the rest of its
// platform, so that the real ones can be used without a dialog (the uninstall benchmark does)
// and faked with the rest in tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"

namespace launcher {

enum class EntryType { kFile, kDirectory, kSymlink, kOther };

struct FileEntry {
  std::string name;  // the host name, without directory
  EntryType type = EntryType::kFile;
  bool readOnly = false;
  uint64_t device = 0;  // which file system holds the entry itself
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  virtual bool isFile(const std::string& path) = 0;
  virtual bool isDirectory(const std::string& path) = 0;
  // At most `maxBytes` from the start of a file.
  virtual base::Expected<std::vector<uint8_t>> readFileStart(const std::string& path,
                                                             std::size_t maxBytes) = 0;
  // What `path` itself is, without following a final symbolic link.
  virtual base::Expected<FileEntry> entryInfo(const std::string& path) = 0;
  // The entries of a directory, without "." and "..", in the order the file system gives.
  virtual base::Expected<std::vector<FileEntry>> listDirectory(const std::string& path) = 0;
  // The same file-system object reached by a path with links and dots resolved.
  virtual std::optional<std::string> canonicalPath(const std::string& path) = 0;
  // Removes a file or a symbolic link (never what the link points to).
  virtual bool removeFile(const std::string& path) = 0;

  // --- A tree taken apart from open directories: each entry is looked up once, by its name in
  // a directory already open, so that no path is walked again for every entry below it and a
  // directory that turns into a link meanwhile is never followed. A handle names an open
  // directory until it is closed; each one opened is closed once.
  struct OpenedDirectory {
    int handle = -1;
    // Its entries cannot all be listed, reached and removed as its permissions stand.
    bool readOnly = false;
    uint64_t device = 0;  // which file system holds it
  };
  // The directory `path`; links on the way to it are followed, as in any path.
  virtual base::Expected<OpenedDirectory> openDirectory(const std::string& path) = 0;
  // The directory `name` in the open `directory`; it fails for anything else, a link to a
  // directory included.
  virtual base::Expected<OpenedDirectory> openDirectoryAt(int directory,
                                                          const std::string& name) = 0;
  virtual void closeDirectory(int directory) = 0;
  // The names and types of an open directory's entries, without "." and "..", in the order the
  // file system gives; `readOnly` and `device` are not filled in.
  virtual base::Expected<std::vector<FileEntry>> listOpenDirectory(int directory) = 0;
  // What `name` in the open `directory` is, without following a link.
  virtual base::Expected<FileEntry> entryInfoAt(int directory, const std::string& name) = 0;
  // Gives the owner write permission to `name` in `directory` (to a directory also read and
  // search permission, so that its entries can be listed and reached); never to a link.
  virtual bool makeWritableAt(int directory, const std::string& name) = 0;
  // Removes `name` from `directory`: an empty directory when `isDirectory`, else a file, a
  // symbolic link (never what it points to) or another entry that is no directory.
  virtual bool removeAt(int directory, const std::string& name, bool isDirectory) = 0;
};

}  // namespace launcher
