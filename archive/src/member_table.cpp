/*
 * Reads an archive's header, entry table and directory table in that order, checking each stage
 * before the next relies on it: the checked layout gives the entry count, and the parsed entries
 * give the number of directories.
 */
#include "archive/member_table.h"

namespace archive {

base::Expected<ArchiveDirectory> readArchiveDirectory(ArchiveInput& input,
                                                      std::string_view archiveName) {
  const std::string name(archiveName);
  uint8_t header[kHeaderBytes] = {};
  // A file too short to hold a header is not read at all. The header then stays zeroed, and
  // checkTableLayout is given the real size along with it.
  if (input.size() >= kHeaderBytes && !input.readAt(0, header, kHeaderBytes)) {
    return base::Error{name + ": cannot be read"};
  }
  auto layout = checkTableLayout(archiveName, header, input.size());
  if (!layout) return layout.error();

  ArchiveDirectory dir;
  dir.layout = *layout;
  std::vector<uint8_t> bytes(std::size_t{layout->entryCount} * kEntryBytes);
  if (!input.readAt(layout->entryOffset, bytes.data(), static_cast<uint32_t>(bytes.size()))) {
    return base::Error{name + ": the entry table cannot be read"};
  }
  dir.entries.resize(layout->entryCount);
  auto count = parseEntries(archiveName, bytes, dir.entries);
  if (!count) return count.error();
  if (auto s = checkDirectoryTable(archiveName, *layout, *count, input.size()); !s) {
    return s.error();
  }
  // The buffer is used again for the second table; nothing below needs the raw entry bytes.
  bytes.assign(std::size_t{*count} * kDirectoryNameBytes, 0);
  if (!input.readAt(layout->directoryOffset, bytes.data(), static_cast<uint32_t>(bytes.size()))) {
    return base::Error{name + ": the directory table cannot be read"};
  }
  dir.directories.resize(*count);
  if (auto s = parseDirectoryNames(archiveName, bytes, dir.directories); !s) return s.error();
  return dir;
}

}  // namespace archive
