// A data archive on the CD as the installer reads it: its tables through OpenArchive and
// LoadArchiveDirectory on the virtual DOS, the member sums of the file lists, and every member's
// chunk stream expanded through the installer's explode callbacks. The format library, reading
// the same bytes from memory, says what the installer must find: the same tables, the same
// sums, the same chunks and the same damage, and besides the damage that only the chunks'
// CRC-32 shows.
//
// Tables the format rejects stop the installer by design; those archives are only read by the
// library. Any stop of the installer on an archive the library accepts is a finding.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/io.h"
#include "archive/member_reader.h"
#include "archive/member_table.h"
#include "engine/archive_expansion.h"
#include "engine/archive_loading.h"
#include "fuzz_machine.h"
#include "screenlib/screenlib.h"

namespace {

constexpr char kName[] = "FUZZ.ARC";
// Members walked per input; the rest only take part in the sums.
constexpr std::size_t kMembersWalked = 64;

[[noreturn]] void StopIsAFinding(const char* message, int code) {
  std::fprintf(stderr, "the installer stopped (%d) on an archive the format accepts: %s\n", code,
               message);
  __builtin_trap();
}

uint32_t LibrarySum(const archive::ArchiveDirectory& dir, const std::string& pattern) {
  const archive::MemberPattern p = archive::splitMemberPattern(pattern);
  const int index = archive::findDirectory(dir.directories, p.directory.view());
  if (index < 0) return 0;
  uint32_t sum = 0;
  for (const archive::ArchiveEntry& e : dir.entries) {
    if (e.directoryIndex == static_cast<uint32_t>(index) &&
        archive::matchMemberName(p.name.view(), e.name.view())) {
      sum += e.expandedSize;
    }
  }
  return sum;
}

// The installer's reader is the library's with one check more: a chunk whose expanded bytes
// miss the CRC-32 its header records (0 records none) is damage, and nothing follows it.
void WalkMember(int32_t handle, uint32_t index, archive::MemoryInput& memory,
                const archive::ArchiveEntry& entry) {
  ArchiveMemberReader installer(handle, index);
  archive::MemberReader library(memory, kName, entry);
  for (;;) {
    const auto a = installer.next();
    const auto b = library.next();
    if (b == archive::MemberReader::Step::kChunk) {
      const uint32_t recorded = library.header().crc32;
      if (recorded != 0 && archive::chunkCrc32({library.data(), library.size()}) != recorded) {
        if (a != archive::MemberReader::Step::kDamaged) __builtin_trap();
        const std::string expected = std::string(kName) + ": member " +
                                     std::string(entry.name.view()) + ", chunk " +
                                     std::to_string(library.chunkNumber()) +
                                     ": the expanded bytes do not match the CRC-32 of the chunk "
                                     "header";
        if (installer.error() != expected) __builtin_trap();
        if (installer.next() != archive::MemberReader::Step::kDamaged) __builtin_trap();
        return;
      }
    }
    if (a != b) __builtin_trap();
    if (a == archive::MemberReader::Step::kDamaged && installer.error() != library.error()) {
      __builtin_trap();
    }
    if (a != archive::MemberReader::Step::kChunk) return;
    if (installer.size() != library.size() || installer.chunkNumber() != library.chunkNumber()) {
      __builtin_trap();
    }
    if (installer.size() > 0 && std::memcmp(installer.data(), library.data(), library.size())) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  archive::MemoryInput memory(std::span<const uint8_t>(data, size));
  auto dir = archive::readArchiveDirectory(memory, kName);
  if (!dir) return 0;

  fuzz_support::startMachine();
  screenlibResetForTest();
  archiveResetForTest();
  archiveSetStopHandler(StopIsAFinding);
  fuzz_support::writeFile('D', kName, std::span<const uint8_t>(data, size));

  const int32_t handle = OpenArchive(kName);
  LoadArchiveDirectory(handle);
  if (archiveState.entryCount != dir->entries.size() ||
      archiveState.directoryCount != dir->directories.size()) {
    __builtin_trap();
  }
  for (std::size_t i = 0; i < dir->entries.size(); ++i) {
    const archive::ArchiveEntry& a = archiveState.entries[i];
    const archive::ArchiveEntry& b = dir->entries[i];
    if (a.expandedSize != b.expandedSize || a.directoryIndex != b.directoryIndex ||
        a.name.view() != b.name.view() || a.firstChunkOffset != b.firstChunkOffset) {
      __builtin_trap();
    }
  }
  for (std::size_t i = 0; i < dir->directories.size(); ++i) {
    if (archiveState.directoryNames[i].view() != dir->directories[i].view()) __builtin_trap();
  }

  // The patterns of file lists: everything, and each directory with its members by name.
  std::vector<std::string> patterns = {"*.*", "*", ".\\*.*", "NOSUCH\\*.*"};
  for (std::size_t i = 0; i < dir->directories.size() && i < 8; ++i) {
    patterns.push_back(std::string(dir->directories[i].view()) + "\\*.*");
  }
  for (std::size_t i = 0; i < dir->entries.size() && i < 8; ++i) {
    const std::size_t d = dir->entries[i].directoryIndex;
    const std::string prefix =
        d < dir->directories.size() ? std::string(dir->directories[d].view()) + "\\" : "";
    patterns.push_back(prefix + std::string(dir->entries[i].name.view()));
  }
  for (const std::string& pattern : patterns) {
    if (SumArchiveMembers(handle, pattern.c_str()) != LibrarySum(*dir, pattern)) __builtin_trap();
  }

  for (uint32_t i = 0; i < dir->entries.size() && i < kMembersWalked; ++i) {
    WalkMember(handle, i, memory, dir->entries[i]);
  }
  CloseArchive(handle);
  return 0;
}
