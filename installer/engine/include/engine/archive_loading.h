#pragma once

// The installer's data archives: the open archives' slots, the one directory in memory, and the
// member-pattern rules of the file lists. The format and its checks live in archive/format.h;
// here they run on the DOS handles of the installer.
//
// Every fault in an archive's tables stops the program with a message that names the archive,
// through the stop handler (the installer sets one that runs ShutDown first).

#include <array>
#include <cstdint>
#include <vector>

#include "archive/format.h"
#include "base/fixed_text.h"

inline constexpr int kArchiveSlotCount = 99;

// Where an open archive's tables lie, indexed by its file handle.
struct ArchiveSlot {
  uint32_t entryOffset = 0;
  uint32_t directoryOffset = 0;
  uint32_t entryCount = 0;
  // For messages and for the checks against the end of the file.
  base::FixedText<79> name;
  uint64_t fileSize = 0;
  // What the member readers read ahead of their chunk headers: `readAheadBytes` bytes of the
  // file from `readAheadStart`. They live as long as the archive is open.
  std::vector<uint8_t> readAhead;
  uint64_t readAheadStart = 0;
  uint32_t readAheadBytes = 0;
};

// (message, exit code). Must not return.
using ArchiveStopHandler = void (*)(const char* message, int code);

struct ArchiveState {
  std::array<ArchiveSlot, kArchiveSlotCount> slots;
  // The directory in memory: that of the archive last given to LoadArchiveDirectory.
  std::array<archive::ArchiveEntry, archive::kMaxEntries> entries;
  uint32_t entryCount = 0;
  std::array<archive::DirectoryName, archive::kMaxDirectoryNames> directoryNames;
  uint32_t directoryCount = 0;
  int32_t loadedHandle = 0;
  ArchiveStopHandler stopHandler = nullptr;  // nullptr: print on the console and end
};
extern ArchiveState archiveState;

// The default prints the message on the text console and ends the program with the code.
void archiveSetStopHandler(ArchiveStopHandler handler);
// Stops through the handler; never returns.
[[noreturn]] void archiveStop(const char* message, int code);

// Opens the archive (a missing one is fatal in dosOpenFile), checks its table offsets and fills
// its slot. Returns the handle.
int32_t OpenArchive(const char* name);
// Makes the archive's directory the one in memory.
void LoadArchiveDirectory(int32_t handle);
void CloseArchive(int32_t handle);

void SplitMemberPattern(const char* pattern, base::FixedText<79>& directoryPart,
                        base::FixedText<19>& namePart);
bool MatchMemberName(const char* namePattern, const char* memberName);
// Loads the directory and adds up the expanded sizes of the members the pattern selects.
uint32_t SumArchiveMembers(int32_t handle, const char* memberPattern);
// The index of the first directory name in memory equal to `directoryPart` ignoring case, or -1.
int32_t findArchiveDirectory(const char* directoryPart);

// Forgets all archive state (tests).
void archiveResetForTest();
