#include "archive_file.h"

#include "commands.h"

namespace arctool {

std::optional<std::string> openArchive(const std::string& path, OpenArchive& a) {
  a.file = std::fopen(path.c_str(), "rb");
  if (a.file == nullptr) return path + ": " + systemError();
  a.input.emplace(a.file);
  auto dir = archive::readArchiveDirectory(*a.input, path);
  if (!dir) return dir.error().message;
  a.dir = std::move(*dir);
  return std::nullopt;
}

std::string directoryOf(const OpenArchive& a, const archive::ArchiveEntry& e) {
  // Entries may name a directory index the table does not have; such members lie outside every
  // directory the installer can select.
  if (e.directoryIndex < a.dir.directories.size()) {
    return std::string(a.dir.directories[e.directoryIndex].view());
  }
  return '#' + std::to_string(e.directoryIndex);
}

}  // namespace arctool
