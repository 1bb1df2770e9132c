// list: every member of an archive with its sizes and offset.

#include <cstdio>

#include "archive/member_reader.h"
#include "archive_file.h"
#include "commands.h"

namespace arctool {

// Prints rows as it goes, so a member whose stored size cannot be found ends the listing after the
// earlier rows are already out, and without the totals line.
int list(const tools::Args& args) {
  if (args.positional.size() != 1) return tools::usageError(kTool, "list needs ARCHIVE");
  const std::string& path = args.positional[0];
  OpenArchive a;
  if (auto e = openArchive(path, a)) return failure(*e);
  std::printf("%-12s %-12s %10s %10s %10s\n", "directory", "name", "size", "compressed", "offset");
  // 64 bits wide, since 32-bit member sizes can add up to more than 32 bits hold.
  uint64_t total = 0;
  uint64_t stored = 0;
  for (const archive::ArchiveEntry& e : a.dir.entries) {
    auto bytes = archive::storedMemberBytes(*a.input, path, e);
    if (!bytes) return failure(bytes.error().message);
    // The widths repeat those of the heading, so change both together. The cast makes the count
    // match %llu whatever type uint64_t is.
    std::printf("%-12s %-12s %10u %10llu %10u\n", directoryOf(a, e).c_str(), e.name.c_str(),
                e.expandedSize, static_cast<unsigned long long>(*bytes), e.firstChunkOffset);
    total += e.expandedSize;
    stored += *bytes;
  }
  std::printf("%zu members, %llu bytes, %llu compressed\n", a.dir.entries.size(),
              static_cast<unsigned long long>(total), static_cast<unsigned long long>(stored));
  return tools::kExitOk;
}

}  // namespace arctool
