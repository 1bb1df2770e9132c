// verify: every chunk of every member expanded and checked, every fault reported.

#include <cstdio>

#include "archive/format.h"
#include "archive/member_reader.h"
#include "archive_file.h"
#include "commands.h"
#include "progress.h"

namespace arctool {

// Goes on after a fault, where extract stops. A wrong CRC is counted and the next chunk read;
// damage ends only the member it is in. A member with two wrong CRCs and then a damaged chunk adds
// 3 faults.
int verify(const tools::Args& args) {
  if (args.positional.size() != 1) return tools::usageError(kTool, "verify needs ARCHIVE");
  const std::string& path = args.positional[0];
  OpenArchive a;
  if (auto e = openArchive(path, a)) return failure(*e);
  uint64_t total = 0;
  for (const auto& e : a.dir.entries) total += e.expandedSize;
  Progress progress("verify " + path, total);
  int faults = 0;
  for (const archive::ArchiveEntry& e : a.dir.entries) {
    archive::MemberReader reader(*a.input, path, e);
    archive::MemberReader::Step step;
    while ((step = reader.next()) == archive::MemberReader::Step::kChunk) {
      // Computed over the chunk's expanded bytes and compared with the value in its header.
      const uint32_t crc = archive::chunkCrc32({reader.data(), reader.size()});
      if (crc != reader.header().crc32) {
        // Ends the progress line so the message gets a line of its own; a later advance() can draw
        // again.
        progress.finish();
        std::fprintf(
            stderr, "arctool: %s: member %s, chunk %u: CRC-32 %08x, its header gives %08x\n",
            path.c_str(), e.name.c_str(), reader.chunkNumber(), crc, reader.header().crc32);
        ++faults;
      }
      progress.advance(reader.size());
    }
    // The loop also stops at a member's normal end, so only this step counts as a fault.
    if (step == archive::MemberReader::Step::kDamaged) {
      progress.finish();
      std::fprintf(stderr, "arctool: %s\n", reader.error().c_str());
      ++faults;
    }
  }
  progress.finish();
  // Any fault gives the failure exit code, and the success line goes to standard output only when
  // there was none.
  if (faults > 0) {
    std::fprintf(stderr, "arctool: %s: %d fault%s in %zu members\n", path.c_str(), faults,
                 faults == 1 ? "" : "s", a.dir.entries.size());
    return tools::kExitFailed;
  }
  std::printf("%s: %zu members, all chunks good\n", path.c_str(), a.dir.entries.size());
  return tools::kExitOk;
}

}  // namespace arctool
