#pragma once

// The virtual PC's DOS: files, directories, drives, the environment and program start, as the
// int 21h services and the run-time library give them to a DOS program. Every DOS path
// (D:\INSTALL.SCR, C:\TARNIX\MAPS, relative names) resolves through the drive table of the
// machine configuration to a host path; look-ups ignore case and a path never leaves its
// drive's root. One instance per process, set up by pc::dos::init().
//
// Failures return false or -1 and, where asked, the DOS error code (2 file not found,
// 3 path not found, 5 access denied, 15 invalid drive, 19 write protected, ...).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace machine {
struct MachineConfig;
}

namespace pc::dos {

// DOS error codes the services report.
inline constexpr int kErrFileNotFound = 2;
inline constexpr int kErrPathNotFound = 3;
inline constexpr int kErrTooManyOpenFiles = 4;
inline constexpr int kErrAccessDenied = 5;
inline constexpr int kErrInvalidHandle = 6;
inline constexpr int kErrInvalidDrive = 15;
inline constexpr int kErrCurrentDirectory = 16;
inline constexpr int kErrNotSameDevice = 17;
inline constexpr int kErrNoMoreFiles = 18;
inline constexpr int kErrWriteProtected = 19;
inline constexpr int kErrNotReady = 21;
inline constexpr int kErrDiskFull = 39;

// File attributes.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

// Sets up drives, current drive and directories and the environment from the configuration.
// The current drive becomes the CD drive, its directory the root.
void init(const machine::MachineConfig& config);
// Forgets all state (tests); open handles are closed.
void reset();

// --- Handles (int 21h 3Ch to 42h, 57h). Handles are small positive numbers, never 0.
enum class OpenMode { kRead = 0, kWrite = 1, kReadWrite = 2 };
int open(std::string_view path, OpenMode mode, int* error = nullptr);
int create(std::string_view path, uint8_t attributes, int* error = nullptr);
// Why the last create() failed, in a sentence ("C:\GAME\A.EXE is a symbolic link that leads
// out of drive C:"); empty after one that succeeded.
std::string createProblem();
bool close(int handle);
// Returns the count done, or -1. A write that does not fit on the drive writes what fits and
// returns that count (the disk is full).
int32_t read(int handle, void* buffer, uint32_t count, int* error = nullptr);
int32_t write(int handle, const void* buffer, uint32_t count, int* error = nullptr);
enum class SeekFrom { kStart = 0, kCurrent = 1, kEnd = 2 };
// Returns the new position, or -1.
int64_t seek(int handle, int64_t offset, SeekFrom from);
// Copies up to `count` bytes from `source`'s position to `target`'s, and both move on: the read
// and the write of a copy in one call, so that the host can move the bytes between its files
// without bringing them into the program. `buffer` (room for `count` bytes) carries them where
// it cannot: a file of an image drive, a drive with a size limit or write protection, a file
// system that does not copy by itself. `read` is the count taken from the source (-1 after a
// read error, `error` saying which); `written` the count that reached the target, which falls
// short of `read` only when the bytes went through `buffer` (a full disk), so the caller can
// write the rest from there.
struct CopyCount {
  int32_t read = 0;
  int32_t written = 0;
};
CopyCount copyBlock(int source, int target, void* buffer, uint32_t count, int* error = nullptr);
bool getFileTime(int handle, uint16_t& time, uint16_t& date);
bool setFileTime(int handle, uint16_t time, uint16_t date);

// --- Names.
bool remove(std::string_view path, int* error = nullptr);
// Renames a file within its drive (56h); a name that exists already is not replaced (access
// denied), another drive is error 17 (not the same device).
bool rename(std::string_view from, std::string_view to, int* error = nullptr);
bool makeDirectory(std::string_view path, int* error = nullptr);
bool removeDirectory(std::string_view path, int* error = nullptr);
bool changeDirectory(std::string_view path, int* error = nullptr);
// The current directory of a drive (0 = current drive, 1 = A:) without drive and leading
// backslash, as int 21h 47h gives it ("TARNIX\MAPS", "" at the root). Empty for a bad drive.
std::string currentDirectory(int drive = 0);
// The current drive, 1 = A:.
int currentDrive();
// Selects a drive (1 = A:); a drive that does not exist leaves the current one as it is.
void setCurrentDrive(int drive);
// Attributes of a name, or -1 when it does not exist.
int attributes(std::string_view path);
bool setAttributes(std::string_view path, uint8_t attributes);

// --- Directory search (4Eh, 4Fh). `*` and `?` work within the 8.3 name and extension; only
// ordinary files match unless `attributes` asks for hidden, system or directory entries too.
struct FindData {
  char name[13];
  uint8_t attributes;
  uint16_t time;
  uint16_t date;
  uint32_t size;
};
struct FindState {
  std::vector<FindData> entries;
  std::size_t next = 0;
};
bool findFirst(std::string_view pattern, uint8_t attributes, FindState& state, FindData& found);
bool findNext(FindState& state, FindData& found);

// --- Drives (36h, 1Ch, 4409h).
struct DiskFree {
  uint16_t sectorsPerCluster;  // 0xFFFF for an invalid drive
  uint16_t availableClusters;
  uint16_t bytesPerSector;
  uint16_t totalClusters;
};
// Ranges a DOS of the time reports: at most 65,535 clusters of at most 32 KB.
DiskFree diskFree(int drive);
// IOCTL 4409h: the device attribute word of a drive, or -1 for an invalid drive. Local hard
// disks have bit 11 (0800h) set; the CD drive has bit 12 (remote) set instead.
int deviceAttributes(int drive);

// --- Critical errors (int 24h). The handler gets the DOS error and answers 0 ignore, 1 retry,
// 2 end the program, 3 fail; the virtual DOS treats ignore and fail alike (the call fails).
using CriticalErrorHandler = int (*)(int errorCode);
void setCriticalErrorHandler(CriticalErrorHandler handler);

// --- Environment of the DOS program and of the children it starts.
std::string getEnv(std::string_view name);  // empty when not set
void putEnv(std::string_view assignment);   // "NAME=value"; "NAME=" removes it
std::vector<std::string> environment();

// --- Program start (4Bh): runs `path` with `arguments` from the current directory and waits.
// A host executable runs directly in the mapped directory; a DOS program goes to the DOS
// emulator the configuration names. Returns the exit code, or -1 when it cannot be started.
int execute(std::string_view path, const std::vector<std::string>& arguments);
// Why the last execute() returned -1, in a sentence ("C:\GAME\SETUP.EXE is a DOS program and no
// DOS emulator is configured"); empty after a program that ran.
std::string executeProblem();
// Whether the last execute() returned -1 for a DOS program: no DOS emulator could run it (none
// is configured, the configured one is not installed, or it cannot be handed the program).
bool executeLackedEmulator();

// A name as a message may show it on a terminal: bytes outside printable ASCII as \xHH, so
// that a name read from a damaged or binary file cannot garble or drive the terminal.
std::string printableName(std::string_view name);

// --- Host side, for the pc layer and tests.
// The host path a DOS path names (it need not exist), or empty when the drive is not mapped.
std::string hostPath(std::string_view dosPath);
// Counts file reads and writes; the window backend paces only presents that follow no disk
// work, so copying is never slowed down by the display.
uint64_t diskWorkCount();

}  // namespace pc::dos
