#pragma once

// The host's own files through the POSIX file calls: what Quellan's platform uses, free of the
// toolkit.

#include "launcher/host_files.h"

namespace launcher {

class PosixHostFiles : public HostFiles {
 public:
  bool isFile(const std::string& path) override;
  bool isDirectory(const std::string& path) override;
  base::Expected<std::vector<uint8_t>> readFileStart(const std::string& path,
                                                     std::size_t maxBytes) override;
  base::Expected<FileEntry> entryInfo(const std::string& path) override;
  base::Expected<std::vector<FileEntry>> listDirectory(const std::string& path) override;
  std::optional<std::string> canonicalPath(const std::string& path) override;
  bool removeFile(const std::string& path) override;

  base::Expected<OpenedDirectory> openDirectory(const std::string& path) override;
  base::Expected<OpenedDirectory> openDirectoryAt(int directory, const std::string& name) override;
  void closeDirectory(int directory) override;
  base::Expected<std::vector<FileEntry>> listOpenDirectory(int directory) override;
  base::Expected<FileEntry> entryInfoAt(int directory, const std::string& name) override;
  bool makeWritableAt(int directory, const std::string& name) override;
  bool removeAt(int directory, const std::string& name, bool isDirectory) override;

 private:
  // The directory that the descriptor `fd` (negative when its opening failed) holds open.
  static base::Expected<OpenedDirectory> opened(int fd, const std::string& name);
};

}  // namespace launcher
