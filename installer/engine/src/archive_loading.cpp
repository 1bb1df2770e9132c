/*
 * Opens data archives on DOS handles and keeps, per handle, where each archive's tables lie, while
 * a single shared directory holds the members of one archive at a time. OpenArchive has to come
 * first, since LoadArchiveDirectory takes offsets and counts from the slot it filled. Name lookups
 * and size sums then work on that shared directory, so loading a second archive replaces what they
 * see. A fault in the tables ends the program through archiveStop.
 */
#include "engine/archive_loading.h"

#include <span>
#include <string>

#include "pc/backend.h"
#include "pc/dos.h"
#include "screenlib/dos.h"

ArchiveState archiveState;

namespace {

// The entry table's bytes, at most 5000 entries of 25 bytes; the directory table's fit too.
std::array<uint8_t, archive::kMaxEntries * archive::kEntryBytes> tableBytes;
// Both tables pass through this buffer in turn, so the entries must be parsed before the directory
// names are read over them.
static_assert(tableBytes.size() >= archive::kMaxDirectoryNames * archive::kDirectoryNameBytes);

// Callers carry on as if the fault were gone, for example by dereferencing a result just found
// empty, so this must never return.
void stopWith(const std::string& message) {
  archiveStop(("ARCHIVE: " + message).c_str(), 1);
}

// The handle is the index itself: 0 to 98 are valid, and 99 already stops.
ArchiveSlot& slotOf(int32_t handle) {
  if (handle < 0 || handle >= kArchiveSlotCount) {
    stopWith("too many open files for the archive table (handle " + std::to_string(handle) + ")");
  }
  return archiveState.slots[static_cast<std::size_t>(handle)];
}

// Reads exactly `count` bytes at `offset`; a short read means the file ended.
bool readAt(int32_t handle, uint64_t offset, void* buffer, uint32_t count) {
  // A seek that fails or lands elsewhere counts as a failed read, before the buffer is touched.
  if (pc::dos::seek(handle, static_cast<int64_t>(offset), pc::dos::SeekFrom::kStart) !=
      static_cast<int64_t>(offset)) {
    return false;
  }
  return dosRead(handle, buffer, count) == count;
}

}  // namespace

void archiveSetStopHandler(ArchiveStopHandler handler) {
  archiveState.stopHandler = handler;
}

void archiveStop(const char* message, int code) {
  if (archiveState.stopHandler != nullptr) archiveState.stopHandler(message, code);
  // The default, and the end of a handler that returned.
  pc::backend().consoleWrite(message);
  pc::backend().consoleWrite("\r\n");
  pc::terminate(code);
}

int32_t OpenArchive(const char* name) {
  const int32_t handle = dosOpenFile(name);
  ArchiveSlot& slot = slotOf(handle);
  // DOS hands out handle numbers again, so read-ahead bytes of an earlier archive must not survive
  // into this one.
  slot = ArchiveSlot{};
  slot.name.assign(name);
  const int64_t end = pc::dos::seek(handle, 0, pc::dos::SeekFrom::kEnd);
  slot.fileSize = end > 0 ? static_cast<uint64_t>(end) : 0;
  uint8_t header[archive::kHeaderBytes] = {};
  // A file shorter than a header is not read at all; the zeroed header goes to checkTableLayout
  // with the real size.
  if (slot.fileSize >= archive::kHeaderBytes && !readAt(handle, 0, header, archive::kHeaderBytes)) {
    stopWith(std::string(name) + ": cannot read its header");
  }
  auto layout = archive::checkTableLayout(name, header, slot.fileSize);
  if (!layout) stopWith(layout.error().message);
  slot.entryOffset = layout->entryOffset;
  slot.directoryOffset = layout->directoryOffset;
  slot.entryCount = layout->entryCount;
  return handle;
}

void LoadArchiveDirectory(int32_t handle) {
  const ArchiveSlot& slot = slotOf(handle);
  const std::string_view name = slot.name.view();
  // The counts stay 0 until both tables have parsed, so a half-loaded directory shows no members.
  archiveState.entryCount = 0;
  archiveState.directoryCount = 0;
  archiveState.loadedHandle = handle;

  // The entry count must not exceed kMaxEntries, the room in both the buffer and the entries
  // array: 5000 entries take 125,000 bytes.
  const uint32_t entryBytes = slot.entryCount * archive::kEntryBytes;
  if (!readAt(handle, slot.entryOffset, tableBytes.data(), entryBytes)) {
    stopWith(std::string(name) + ": the entry table cannot be read");
  }
  auto count = archive::parseEntries(
      name, std::span<const uint8_t>(tableBytes.data(), entryBytes),
      std::span<archive::ArchiveEntry>(archiveState.entries.data(), slot.entryCount));
  if (!count) stopWith(count.error().message);
  const archive::TableLayout layout{slot.entryOffset, slot.directoryOffset, slot.entryCount};
  if (auto s = archive::checkDirectoryTable(name, layout, *count, slot.fileSize); !s) {
    stopWith(s.error().message);
  }
  // Here `*count` is the number of directory names that parseEntries returned, not the number of
  // entries.
  const uint32_t nameBytes = *count * archive::kDirectoryNameBytes;
  if (!readAt(handle, slot.directoryOffset, tableBytes.data(), nameBytes)) {
    stopWith(std::string(name) + ": the directory table cannot be read");
  }
  auto names = archive::parseDirectoryNames(
      name, std::span<const uint8_t>(tableBytes.data(), nameBytes),
      std::span<archive::DirectoryName>(archiveState.directoryNames.data(), *count));
  if (!names) stopWith(names.error().message);
  archiveState.entryCount = slot.entryCount;
  archiveState.directoryCount = *count;
}

void CloseArchive(int32_t handle) {
  // Assigning an empty slot also releases the read-ahead buffer.
  slotOf(handle) = ArchiveSlot{};
  if (archiveState.loadedHandle == handle) archiveState.loadedHandle = 0;
  dosCloseFile(handle);
}

void SplitMemberPattern(const char* pattern, base::FixedText<79>& directoryPart,
                        base::FixedText<19>& namePart) {
  const archive::MemberPattern p = archive::splitMemberPattern(pattern);
  directoryPart = p.directory;
  namePart = p.name;
}

bool MatchMemberName(const char* namePattern, const char* memberName) {
  return archive::matchMemberName(namePattern, memberName);
}

// Only the first directoryCount names are searched: after an archive with 12 names, one with 3
// leaves nine old names in the array that must not match.
int32_t findArchiveDirectory(const char* directoryPart) {
  return archive::findDirectory(
      std::span<const archive::DirectoryName>(archiveState.directoryNames.data(),
                                              archiveState.directoryCount),
      directoryPart);
}

uint32_t SumArchiveMembers(int32_t handle, const char* memberPattern) {
  LoadArchiveDirectory(handle);
  base::FixedText<79> directoryPart;
  base::FixedText<19> namePart;
  SplitMemberPattern(memberPattern, directoryPart, namePart);
  const int32_t index = findArchiveDirectory(directoryPart.c_str());
  // A directory the archive does not have adds nothing and is no fault.
  if (index < 0) return 0;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < archiveState.entryCount; ++i) {
    const archive::ArchiveEntry& e = archiveState.entries[i];
    if (e.directoryIndex == static_cast<uint32_t>(index) &&
        MatchMemberName(namePart.c_str(), e.name.c_str())) {
      sum += e.expandedSize;  // unsigned 32-bit, as the installer counts
    }
  }
  return sum;
}

// This also drops the stop handler, and it closes no open handles.
void archiveResetForTest() {
  archiveState = ArchiveState{};
}
