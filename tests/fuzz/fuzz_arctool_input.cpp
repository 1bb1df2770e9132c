// An archive handed to arctool list, extract or verify: its directory and the names extract
// writes, the stored size of every member that list shows, and every chunk expanded with its
// CRC-32 as verify does. The two walks of a member's chunks, the one
// that only measures and the one that expands, must agree on where the member lies.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/format.h"
#include "archive/io.h"
#include "archive/member_reader.h"
#include "archive/member_table.h"

namespace {

constexpr char kName[] = "FUZZ.ARC";
constexpr std::size_t kMembersWalked = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  archive::MemoryInput input(std::span<const uint8_t>(data, size));
  auto dir = archive::readArchiveDirectory(input, kName);
  if (!dir) {
    if (dir.error().message.rfind(kName, 0) != 0) __builtin_trap();
    return 0;
  }
  // What extract writes stays inside its target directory.
  for (const archive::DirectoryName& d : dir->directories) {
    if (!archive::staysInside(d.view())) __builtin_trap();
  }
  for (const archive::ArchiveEntry& e : dir->entries) {
    if (!archive::staysInside(e.name.view())) __builtin_trap();
  }
  for (std::size_t i = 0; i < dir->entries.size() && i < kMembersWalked; ++i) {
    const archive::ArchiveEntry& e = dir->entries[i];
    auto stored = archive::storedMemberBytes(input, kName, e);
    if (!stored && stored.error().message.rfind(kName, 0) != 0) __builtin_trap();
    archive::MemberReader reader(input, kName, e);
    archive::MemberReader::Step step;
    uint64_t walked = 0;
    while ((step = reader.next()) == archive::MemberReader::Step::kChunk) {
      walked += archive::kChunkHeaderBytes + reader.header().compressedLength;
      (void)archive::chunkCrc32({reader.data(), reader.size()});
    }
    if (step == archive::MemberReader::Step::kDamaged && reader.error().rfind(kName, 0) != 0) {
      __builtin_trap();
    }
    if (reader.produced() > e.expandedSize) __builtin_trap();
    // A member that expands whole was measured whole, to the byte.
    if (step == archive::MemberReader::Step::kEnd && (!stored || *stored != walked)) {
      __builtin_trap();
    }
  }
  return 0;
}
