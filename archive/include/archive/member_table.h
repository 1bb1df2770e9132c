#pragma once

// The whole directory of an archive in growable tables, for the tools; the installer keeps its
// own fixed tables and fills them with the same checks (format.h).

#include <string_view>
#include <vector>

#include "archive/format.h"
#include "archive/member_reader.h"

namespace archive {

struct ArchiveDirectory {
  TableLayout layout;
  std::vector<ArchiveEntry> entries;
  std::vector<DirectoryName> directories;
};

base::Expected<ArchiveDirectory> readArchiveDirectory(ArchiveInput& input,
                                                      std::string_view archiveName);

}  // namespace archive
