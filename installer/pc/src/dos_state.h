#pragma once

// What the files of the virtual DOS share: its state and the steps that every group of calls
// takes (locating a path, asking the critical-error handler, refusing writes to a read-only
// drive, attributes, keeping listings and drive usage in step). Private to tarnix_pc.

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/config.h"
#include "machine/dos_path.h"
#include "machine/dos_time.h"
#include "pc/dos.h"

namespace cdimage {
struct Entry;
}

namespace pc::dos::detail {

using machine::Lookup;
using machine::Resolution;

// Handles 0 to 4 are the standard devices of a DOS program; the tables of the installer index
// up to 99 slots by handle, so handles stay below that.
constexpr int kFirstHandle = 5;
constexpr int kHandleLimit = 99;
constexpr uint32_t kSectorBytes = 512;
constexpr uint64_t kMaxClusters = 65535;
// A critical-error handler that keeps answering "retry" for a condition that cannot change
// would hang the program; after this many retries the call fails.
constexpr int kMaxRetries = 3;

struct OpenFile {
  int fd = -1;  // -1 for a file of an image drive, whose bytes come from the image
  int drive = 0;
  bool canWrite = false;
  std::optional<machine::DosDateTime> stampedTime;  // set by setFileTime, kept through close
  std::time_t stampedHostTime = 0;                  // the same time on the host's clock
  bool writtenSinceStamp = false;
  const cdimage::Entry* imageEntry = nullptr;  // a file of an image drive
  uint64_t imagePosition = 0;
  // The file's time when it was opened, good until a write through the handle.
  std::optional<std::time_t> openedHostTime;
  bool written = false;
  // The host has copied from this file to another (copyBlock), so it can copy from its files.
  bool hostCopied = false;
  // A regular host file keeps its position here and every read, write and copy names it
  // (pread, pwrite): a seek then costs the host nothing, and the descriptor's own offset is
  // never used. Other files (a FIFO, a device) move the descriptor's offset as DOS moves its.
  bool positioned = false;
  uint64_t position = 0;

  bool used() const { return fd >= 0 || imageEntry != nullptr; }
};

struct DriveUsage {
  bool known = false;
  uint64_t usedBytes = 0;
};

struct DosState {
  machine::MachineConfig config;
  machine::DriveTable drives;
  int currentDrive = 0;
  std::array<std::vector<std::string>, 26> currentDirs;
  std::array<OpenFile, kHandleLimit> handles;
  std::array<DriveUsage, 26> usage;
  std::vector<std::string> environment;
  CriticalErrorHandler critical = nullptr;
  uint64_t diskWork = 0;
  std::string executeProblem;
  std::string createProblem;
  bool executeLackedEmulator = false;
};

extern DosState dosState;

// Stores `code` where the caller asked for the DOS error; false, for the caller to return.
bool setError(int* error, int code);
int errorFromErrno(int err, int fallback = kErrAccessDenied);
int32_t failCount(int* error, int code);

// Asks the critical-error handler about `code`; true when the call should be tried again.
bool retryAfterCriticalError(int code, int& attempts);

const machine::Drive* driveOf(int number);
// Writes to a read-only drive are refused after the critical-error handler had its say.
bool writable(int drive, int* error);

struct Target {
  Resolution found;
  int error = 0;  // DOS error when the path names nothing usable at all
};

Target locate(std::string_view path, bool wildcards = false);

// The mode bits, not access(): a test run as root may write anything, a DOS program may not.
bool hostReadOnly(const struct stat& st);
uint8_t attributesOf(const std::string& hostPath, const struct stat& st, int drive, bool root);

// The virtual DOS keeps directory listings between look-ups and drops those it changes.
void changedEntryOf(const std::string& hostPath);
// A new file joins its directory's kept listing: an installation creates a thousand files in
// one directory, and reading the directory again after each would cost it more than the copying.
void addedEntryOf(const std::string& hostPath);

// The open file of a handle, or nullptr when the handle is not open.
OpenFile* handleEntry(int handle);
// A handle for a host descriptor, or for a file of an image drive (fd -1 and its entry).
int allocateHandle(int fd, int drive, bool canWrite, int* error,
                   const cdimage::Entry* imageEntry = nullptr);

// --- Directory searches (dos_search.cpp), on a host directory and on an image alike.
// Whether a search asking for `asked` reports an entry of these attributes: hidden, system and
// directory entries only when asked for.
bool searchWants(uint8_t entryAttributes, uint8_t asked);
// A search's entry: the name, its attributes, its time, and its size (0 for a directory).
FindData searchEntry(const std::string& name, uint8_t attributes, machine::DosDateTime words,
                     uint64_t sizeBytes);

// --- Drives that are CD images (dos_image_files.cpp): the calls that would ask the host.
int openImageFile(const Resolution& found, OpenMode mode, int* error);
int32_t readImageFile(OpenFile& file, void* buffer, uint32_t count, int* error);
int64_t seekImageFile(OpenFile& file, int64_t offset, SeekFrom from);
void imageFileTime(const OpenFile& file, uint16_t& time, uint16_t& date);
uint8_t imageAttributes(const cdimage::Entry& entry, bool root);
bool findFirstInImage(const Resolution& directory, const machine::DosPath& directoryPath,
                      const std::string& namePattern, uint8_t attributes, FindState& state);
DiskFree imageDiskFree(const machine::Drive& drive);

// Capacity, free bytes and cluster size of a drive as the virtual DOS reports them.
struct Space {
  uint64_t capacity = 0;
  uint64_t free = 0;
  uint64_t cluster = 2048;
};

bool hasLimit(int drive);
Space spaceOf(int drive);
uint64_t roundUp(uint64_t size, uint64_t cluster);
// Keeps a limited drive's count in step when a file changes from `before` to `after` bytes.
void accountResize(int drive, uint64_t before, uint64_t after);

}  // namespace pc::dos::detail
