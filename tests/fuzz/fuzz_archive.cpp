// Any bytes as a data archive: its directory is read and every member walked through the member
// reader. Every fault must come back as a message, never as a read outside a buffer.

#include <cstdint>
#include <cstdlib>

#include "archive/io.h"
#include "archive/member_reader.h"
#include "archive/member_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  archive::MemoryInput input(std::span<const uint8_t>(data, size));
  auto dir = archive::readArchiveDirectory(input, "FUZZ.ARC");
  if (!dir) {
    if (dir.error().message.empty()) std::abort();
    return 0;
  }
  for (const archive::ArchiveEntry& entry : dir->entries) {
    archive::MemberReader reader(input, "FUZZ.ARC", entry);
    archive::MemberReader::Step step;
    uint32_t chunks = 0;
    while ((step = reader.next()) == archive::MemberReader::Step::kChunk) {
      if (reader.size() > archive::kChunkBytes) std::abort();
      ++chunks;
    }
    if (step == archive::MemberReader::Step::kDamaged && reader.error().empty()) std::abort();
    if (reader.produced() > entry.expandedSize) std::abort();
    (void)chunks;
  }
  return 0;
}
