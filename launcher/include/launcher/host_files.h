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
  virtual bool makeWritable(const std::string& path) = 0;
  // Removes a file or a symbolic link (never what the link points to).
  virtual bool removeFile(const std::string& path) = 0;
  virtual bool removeEmptyDirectory(const std::string& path) = 0;
};

}  // namespace launcher
