#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "archive/io.h"
#include "archive/member_table.h"

namespace arctool {

// An archive opened for reading with its directory read, for list, extract and verify.
struct OpenArchive {
  std::FILE* file = nullptr;
  std::optional<archive::FileInput> input;
  archive::ArchiveDirectory dir;

  OpenArchive() = default;
  OpenArchive(const OpenArchive&) = delete;
  OpenArchive& operator=(const OpenArchive&) = delete;
  ~OpenArchive() {
    if (file != nullptr) std::fclose(file);
  }
};

// The message when the archive cannot be opened or its directory is damaged.
std::optional<std::string> openArchive(const std::string& path, OpenArchive& a);

// The entry's directory name, or "#N" for an index the table does not have.
std::string directoryOf(const OpenArchive& a, const archive::ArchiveEntry& e);

}  // namespace arctool
