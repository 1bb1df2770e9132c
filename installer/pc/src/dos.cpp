/*
 * Serves DOS-style file, directory, drive, environment and program-start calls from the host's
 * file system, with one process-wide state behind them. Paths go through locate, which parses them
 * against the current drive and directories and resolves them to host paths, while open files are
 * reached through a table of host descriptors. Calls that change a file or directory pass writable
 * first. Creating or deleting a name also updates the kept directory listings, and size changes go
 * into the used-byte count of drives with a limit. init has to come first, since it fills the
 * drive table from the configuration.
 */
#include "pc/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "machine/config.h"
#include "machine/dos_path.h"
#include "machine/dos_time.h"
#include "machine/program_start.h"
#include "pc/backend.h"

namespace pc::dos {

namespace {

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

// One slot of the handle table; a negative descriptor marks it free.
struct OpenFile {
  int fd = -1;
  int drive = 0;
  // What the caller asked for, not what the descriptor can do: on a read-only drive it is true
  // over a descriptor opened for reading.
  bool canWrite = false;
  std::optional<machine::DosDateTime> stampedTime;  // set by setFileTime, kept through close
  std::time_t stampedHostTime = 0;                  // the same time on the host's clock
  bool writtenSinceStamp = false;
};

// Cached total for a drive with a size limit. Clearing `known` makes usedBytes walk the drive
// again.
struct DriveUsage {
  bool known = false;
  uint64_t usedBytes = 0;
};

// reset assigns a fresh value of this type, so a field added here needs a default that means
// "nothing yet".
struct DosState {
  machine::MachineConfig config;
  machine::DriveTable drives;
  int currentDrive = 0;
  // Indexed by drive number minus one: A is drive 1 at index 0, C is drive 3 at index 2. The usage
  // array works the same way.
  std::array<std::vector<std::string>, 26> currentDirs;
  std::array<OpenFile, kHandleLimit> handles;
  std::array<DriveUsage, 26> usage;
  std::vector<std::string> environment;
  CriticalErrorHandler critical = nullptr;
  // Counts read and write calls that passed their checks, not bytes.
  uint64_t diskWork = 0;
  std::string executeProblem;
  bool executeLackedEmulator = false;
};

DosState g_dos;

// Returning false lets a caller record the code and fail in one statement. A null pointer means
// that the caller does not want the code.
bool setError(int* error, int code) {
  if (error != nullptr) *error = code;
  return false;
}

char upper(char c) {
  // Converts ASCII letters only, so the result does not depend on the locale.
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

int errorFromErrno(int err, int fallback = kErrAccessDenied) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY:
      return kErrAccessDenied;
    case EROFS:
      return kErrWriteProtected;
    case ENOSPC:
    case EDQUOT:
      return kErrDiskFull;
    case EMFILE:
    case ENFILE:
      return kErrTooManyOpenFiles;
    default:
      // Host errors without a counterpart above become the fallback, which is access denied unless
      // the caller chose another.
      return fallback;
  }
}

// The answer "end the program" of the critical-error handler.
[[noreturn]] void abortOnCriticalError() {
  // The hook runs while the backend still exists, because terminate destroys it.
  if (StopHook hook = stopHook()) hook();
  if (hasBackend()) backend().consoleWrite("Critical error: program ended.\r\n");
  pc::terminate(1);
}

// Asks the critical-error handler about `code`; true when the call should be tried again.
bool retryAfterCriticalError(int code, int& attempts) {
  if (g_dos.critical == nullptr) return false;
  // Answer 1 asks for a retry, 2 ends the program, and any other fails the call.
  const int answer = g_dos.critical(code);
  if (answer == 2) abortOnCriticalError();
  // The counter belongs to the calling operation. Retries one to three are granted and the fourth
  // request is refused, so the handler is asked at most four times per operation.
  return answer == 1 && ++attempts <= kMaxRetries;
}

const machine::Drive* driveOf(int number) {
  return g_dos.drives.drive(number);
}

// Writes to a read-only drive are refused after the critical-error handler had its say.
bool writable(int drive, int* error) {
  const machine::Drive* d = driveOf(drive);
  if (d == nullptr) return setError(error, kErrInvalidDrive);
  int attempts = 0;
  // The flag is read again on each round. While it stays set, only the handler's answer or the
  // retry limit ends the loop.
  while (d->readOnly) {
    if (!retryAfterCriticalError(kErrWriteProtected, attempts)) {
      return setError(error, kErrWriteProtected);
    }
  }
  return true;
}

// `found` is meaningful only while `error` is 0. A missing file or parent is not an error at this
// level, because create and makeDirectory need to see it; each caller turns the lookup into its
// own code.
struct Target {
  Resolution found;
  int error = 0;  // DOS error when the path names nothing usable at all
};

Target locate(std::string_view path, bool wildcards = false) {
  Target out;
  const machine::ParsedPath parsed =
      machine::parseDosPath(path, g_dos.currentDrive, g_dos.currentDirs, wildcards);
  if (parsed.error != machine::PathError::kNone) {
    // The parser's values are passed on as DOS error codes unchanged, so the enumeration has to
    // keep DOS numbers.
    out.error = static_cast<int>(parsed.error);
    return out;
  }
  int attempts = 0;
  while (true) {
    // Resolved anew on each retry, so a drive that has become ready in the meantime is found.
    out.found = g_dos.drives.resolve(parsed.path);
    if (out.found.lookup == Lookup::kUnmapped) {
      out.error = kErrInvalidDrive;
      return out;
    }
    if (out.found.lookup != Lookup::kNotReady) return out;
    if (!retryAfterCriticalError(kErrNotReady, attempts)) {
      out.error = kErrNotReady;
      return out;
    }
  }
}

// Larger capacities get larger clusters so that their count stays near 16 bits: 300 MB gets 8192
// bytes and so 38400 clusters. Exactly 128 MB gives 65536, one too many, and beyond 2 GB the count
// grows further; diskFree caps both.
uint64_t clusterBytesFor(uint64_t capacityBytes) {
  constexpr uint64_t kMB = 1024 * 1024;
  if (capacityBytes <= 128 * kMB) return 2048;
  if (capacityBytes <= 256 * kMB) return 4096;
  if (capacityBytes <= 512 * kMB) return 8192;
  if (capacityBytes <= 1024 * kMB) return 16384;
  return 32768;
}

uint64_t roundUp(uint64_t size, uint64_t cluster) {
  // With 2048-byte clusters, 0 stays 0, 1 becomes 2048 and 2049 becomes 4096.
  return (size + cluster - 1) / cluster * cluster;
}

uint64_t usedBytesBelow(const std::string& dir, uint64_t cluster, int depth) {
  // Bounds the recursion; anything nested deeper counts as empty.
  if (depth > 64) return 0;
  uint64_t used = 0;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + std::string(name);
    struct stat st;
    // lstat does not follow links, so they add nothing to the sum and a link back to a parent
    // cannot make the walk loop.
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) used += roundUp(static_cast<uint64_t>(st.st_size), cluster);
    if (S_ISDIR(st.st_mode)) used += usedBytesBelow(path, cluster, depth + 1);
  }
  ::closedir(d);
  return used;
}

// Capacity, free bytes and cluster size of a drive as the virtual DOS reports them.
struct Space {
  uint64_t capacity = 0;
  uint64_t free = 0;
  uint64_t cluster = 2048;
};

bool hasLimit(int drive) {
  const machine::Drive* d = driveOf(drive);
  return d != nullptr && d->sizeLimitBytes.has_value();
}

// The drive must exist and have a size limit, as both are dereferenced unchecked. The first call
// walks the whole tree; later ones return the cached count, by reference so that accountResize can
// adjust it in place.
uint64_t& usedBytes(int drive) {
  const machine::Drive* d = driveOf(drive);
  DriveUsage& usage = g_dos.usage[drive - 1];
  if (!usage.known) {
    usage.usedBytes = usedBytesBelow(d->hostRoot, clusterBytesFor(*d->sizeLimitBytes), 0);
    usage.known = true;
  }
  return usage.usedBytes;
}

// The drive must exist. With a limit, the free space is the limit less the counted files;
// otherwise the host's file system answers, and if that fails capacity and free space stay 0.
Space spaceOf(int drive) {
  Space out;
  const machine::Drive* d = driveOf(drive);
  if (d->sizeLimitBytes) {
    out.capacity = *d->sizeLimitBytes;
    out.cluster = clusterBytesFor(out.capacity);
    const uint64_t used = usedBytes(drive);
    // The files can already exceed the limit, and an unsigned subtraction would then wrap to a
    // huge free space.
    out.free = used >= out.capacity ? 0 : out.capacity - used;
    return out;
  }
  struct statvfs vfs;
  if (::statvfs(d->hostRoot.c_str(), &vfs) == 0) {
    out.capacity = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    // f_bavail leaves out the blocks that the host reserves for privileged users. f_frsize is the
    // unit of both counts.
    out.free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  }
  out.cluster = clusterBytesFor(out.capacity);
  return out;
}

// Keeps a limited drive's count in step when a file changes from `before` to `after` bytes.
void accountResize(int drive, uint64_t before, uint64_t after) {
  if (!hasLimit(drive)) return;
  const uint64_t cluster = clusterBytesFor(*driveOf(drive)->sizeLimitBytes);
  uint64_t& used = usedBytes(drive);
  const uint64_t oldUse = roundUp(before, cluster);
  const uint64_t newUse = roundUp(after, cluster);
  // Only whole clusters count: with 2048-byte clusters, growing from 1000 to 3000 bytes adds 2048,
  // and growing from 1000 to 2000 adds nothing. Shrinking stops at 0 instead of wrapping.
  used = newUse >= oldUse ? used + (newUse - oldUse)
                          : (used >= oldUse - newUse ? used - (oldUse - newUse) : 0);
}

OpenFile* handleEntry(int handle) {
  // Handles 0 to 4 are refused here as well, so the calls that use this lookup do not serve the
  // standard devices.
  if (handle < kFirstHandle || handle >= kHandleLimit) return nullptr;
  OpenFile& f = g_dos.handles[handle];
  return f.fd < 0 ? nullptr : &f;
}

// Takes over the descriptor: it ends up in the lowest free slot, or is closed when the table is
// full, so callers must not close it after a failure.
int allocateHandle(int fd, int drive, bool canWrite, int* error) {
  for (int h = kFirstHandle; h < kHandleLimit; ++h) {
    if (g_dos.handles[h].fd < 0) {
      g_dos.handles[h] = OpenFile{fd, drive, canWrite, std::nullopt};
      return h;
    }
  }
  ::close(fd);
  setError(error, kErrTooManyOpenFiles);
  return -1;
}

bool isHiddenHostName(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  // Only the last component counts: "/a/.b" is hidden, "/.a/b" is not. A path ending in a slash
  // has no last component and is not hidden.
  return start < hostPath.size() && hostPath[start] == '.';
}

// The mode bits, not access(): a test run as root may write anything, a DOS program may not.
bool hostReadOnly(const struct stat& st) {
  return (st.st_mode & 0222) == 0;
}

uint8_t attributesOf(const std::string& hostPath, const struct stat& st, int drive, bool root) {
  uint8_t attributes = 0;
  if (S_ISDIR(st.st_mode)) {
    attributes |= kAttrDirectory;
  } else {
    attributes |= kAttrArchive;
    const machine::Drive* d = driveOf(drive);
    // A file looks read-only when its mode says so or when its whole drive is. Directories do not
    // get this bit.
    if (hostReadOnly(st) || (d != nullptr && d->readOnly)) attributes |= kAttrReadOnly;
  }
  // The root is exempt, since the host directory behind a drive may itself have a dotted name.
  if (!root && isHiddenHostName(hostPath)) attributes |= kAttrHidden;
  return attributes;
}

// The virtual DOS keeps directory listings between look-ups and drops those it changes.
void changedEntryOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  // A path without a slash lies in the working directory, hence ".".
  g_dos.drives.forgetListing(slash == std::string::npos ? "." : hostPath.substr(0, slash));
}

// A new file joins its directory's kept listing: an installation creates a thousand files in
// one directory, and reading the directory again after each would cost it more than the copying.
void addedEntryOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) {
    g_dos.drives.forgetListing(".");
    return;
  }
  g_dos.drives.addToListing(hostPath.substr(0, slash), hostPath.substr(slash + 1));
}

int32_t failCount(int* error, int code) {
  setError(error, code);
  return -1;
}

// Writes `count` bytes (at most INT32_MAX); the count written, or -1 when nothing could be.
int32_t writeAll(int fd, const void* buffer, uint64_t count, int* error) {
  // write may take fewer bytes than offered, so the loop goes on until all are written or an error
  // comes.
  std::size_t done = 0;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(fd, bytes + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // After a partial success the count is returned rather than the error, because the caller
      // must account for the bytes that did reach the file.
      if (done > 0) break;
      return failCount(error, errorFromErrno(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<int32_t>(done);
}

}  // namespace

void init(const machine::MachineConfig& config) {
  // Runs first, so that files left open by an earlier configuration are closed and nothing of it
  // remains.
  reset();
  g_dos.config = config;
  g_dos.drives = machine::DriveTable(config);
  // From here on, code that creates or deletes names has to report it through changedEntryOf or
  // addedEntryOf, or look-ups would go on using old listings.
  g_dos.drives.keepListings(true);
  // The program starts on its CD drive. Letter 'D' becomes drive 4; the letter has to be upper
  // case for this.
  g_dos.currentDrive = config.cdDrive - 'A' + 1;
  g_dos.environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"};
  if (!config.windowsDirectory.empty()) {
    g_dos.environment.push_back("WINDIR=" + config.windowsDirectory);
  }
}

void reset() {
  for (OpenFile& f : g_dos.handles) {
    // OpenFile does not close its descriptor by itself, so replacing the state first would leak
    // the open ones.
    if (f.fd >= 0) ::close(f.fd);
  }
  g_dos = DosState{};
}

// --- Handles.

int open(std::string_view path, OpenMode mode, int* error) {
  // The checks run from the path to the file's mode, and the first that fails decides the error
  // code the program sees.
  const Target t = locate(path);
  if (t.error != 0) return failCount(error, t.error);
  if (t.found.lookup == Lookup::kMissing) return failCount(error, kErrFileNotFound);
  if (t.found.lookup == Lookup::kParentMissing) return failCount(error, kErrPathNotFound);
  if (t.found.isDirectory) return failCount(error, kErrAccessDenied);
  const int drive = t.found.dosPath.drive;
  const bool wantsWrite = mode != OpenMode::kRead;
  // On a read-only drive the handle is opened for reading; its writes are refused later, as
  // a write-protected disk refuses them.
  const bool canWrite = wantsWrite && !driveOf(drive)->readOnly;
  // The mode bits decide, as for attributes, so that a run as root sees the same files as others.
  struct stat st;
  if (::stat(t.found.hostPath.c_str(), &st) == 0) {
    if ((st.st_mode & 0444) == 0 || (canWrite && hostReadOnly(st))) {
      return failCount(error, kErrAccessDenied);
    }
  }
  int flags = O_CLOEXEC;
  if (!canWrite) {
    flags |= O_RDONLY;
  } else {
    flags |= mode == OpenMode::kWrite ? O_WRONLY : O_RDWR;
  }
  const int fd = ::open(t.found.hostPath.c_str(), flags);
  if (fd < 0) return failCount(error, errorFromErrno(errno));
  // Keeps the wish to write even if the descriptor is read-only, so that write gets as far as
  // writable and reports write protection rather than access denied.
  return allocateHandle(fd, drive, canWrite || wantsWrite, error);
}

// Creates a file or empties an existing one, and returns a handle open for reading and writing.
// Read-only files, directories and the root are refused before anything is truncated.
int create(std::string_view path, uint8_t attributes, int* error) {
  const Target t = locate(path);
  if (t.error != 0) return failCount(error, t.error);
  if (t.found.lookup == Lookup::kParentMissing) return failCount(error, kErrPathNotFound);
  if (t.found.dosPath.isRoot()) return failCount(error, kErrAccessDenied);
  uint64_t before = 0;
  if (t.found.lookup == Lookup::kFound) {
    if (t.found.isDirectory) return failCount(error, kErrAccessDenied);
    struct stat st;
    if (::stat(t.found.hostPath.c_str(), &st) == 0) {
      if (hostReadOnly(st)) return failCount(error, kErrAccessDenied);
      before = static_cast<uint64_t>(st.st_size);
    }
  }
  const int drive = t.found.dosPath.drive;
  if (!writable(drive, error)) return -1;
  // A name DOS does not see can still be taken on the host (a link leading out of the drive):
  // a new file never goes through it.
  const int exclusive = t.found.lookup == Lookup::kMissing ? O_EXCL | O_NOFOLLOW : 0;
  const int fd =
      ::open(t.found.hostPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | exclusive, 0666);
  if (fd < 0) return failCount(error, errorFromErrno(errno));
  // Only after the open has succeeded, and only for a new name, as an existing one is in the
  // listing already.
  if (t.found.lookup == Lookup::kMissing) addedEntryOf(t.found.hostPath);
  // Truncation gave back the old clusters; for a new file both sizes are 0 and the count stays.
  accountResize(drive, before, 0);
  if (attributes & kAttrReadOnly) {
    struct stat st;
    // The descriptor was opened before the mode changes, so the program can still fill a file it
    // created as read-only.
    if (::fstat(fd, &st) == 0) ::fchmod(fd, st.st_mode & ~0222);
  }
  return allocateHandle(fd, drive, true, error);
}

bool close(int handle) {
  OpenFile* f = handleEntry(handle);
  if (f == nullptr) return false;
  // A stamped time outlives the writes after it, as DOS writes it into the entry at close.
  if (f->stampedTime && f->writtenSinceStamp) {
    const timespec times[2] = {{0, UTIME_OMIT}, {f->stampedHostTime, 0}};
    ::futimens(f->fd, times);
  }
  // The slot is freed below whatever close returns; the result only tells the caller about a
  // failure.
  const bool ok = ::close(f->fd) == 0;
  *f = OpenFile{};
  return ok;
}

int32_t read(int handle, void* buffer, uint32_t count, int* error) {
  OpenFile* f = handleEntry(handle);
  if (f == nullptr) return failCount(error, kErrInvalidHandle);
  ++g_dos.diskWork;
  // The result is signed, with -1 for failure, so a larger request is shortened to INT32_MAX.
  const std::size_t wanted = std::min<uint32_t>(count, INT32_MAX);
  std::size_t done = 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  // The host may deliver fewer bytes than asked before the end of the file, and a DOS program
  // would take a short count for that end.
  while (done < wanted) {
    const ssize_t n = ::read(f->fd, bytes + done, wanted - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done > 0) break;
      return failCount(error, errorFromErrno(errno));
    }
    // End of file. Reading there gives 0, which is not an error.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<int32_t>(done);
}

int32_t write(int handle, const void* buffer, uint32_t count, int* error) {
  OpenFile* f = handleEntry(handle);
  if (f == nullptr) return failCount(error, kErrInvalidHandle);
  if (!f->canWrite) return failCount(error, kErrAccessDenied);
  // Asked on each write, so the critical-error handler is consulted even though the handle was
  // granted at open.
  if (!writable(f->drive, error)) return -1;
  ++g_dos.diskWork;
  // Only a write moves the file's time after it was stamped; a copy stamps last, and then the
  // close has nothing to set again.
  f->writtenSinceStamp = true;
  // Only a drive with a size limit needs to know where the file ends and the write begins;
  // asking for every block of a copy would cost it two more calls each.
  if (count > 0 && !hasLimit(f->drive)) {
    return writeAll(f->fd, buffer, std::min<uint32_t>(count, INT32_MAX), error);
  }
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return failCount(error, errorFromErrno(errno));
  const uint64_t before = static_cast<uint64_t>(st.st_size);
  // The descriptor's own offset serves as the DOS file position, so asking for it must not move
  // it.
  const off_t position = ::lseek(f->fd, 0, SEEK_CUR);
  if (position < 0) return failCount(error, errorFromErrno(errno));
  const uint64_t pos = static_cast<uint64_t>(position);
  // A write of no bytes sets the file's end at the current position.
  if (count == 0) {
    if (::ftruncate(f->fd, position) != 0) return failCount(error, errorFromErrno(errno));
    accountResize(f->drive, before, pos);
    return 0;
  }
  uint64_t allowed = std::min<uint32_t>(count, INT32_MAX);
  if (hasLimit(f->drive)) {
    const Space space = spaceOf(f->drive);
    const uint64_t end = pos + allowed;
    // Overwriting bytes inside the file needs no new room, even on a full drive. For growth, take
    // a file of 3000 bytes, 2048-byte clusters and 5000 bytes free: the last cluster reaches 4096
    // and two free ones add 4096, so the end may be at 8192. A write of 6000 bytes at position
    // 3000 is then cut to 5192.
    if (end > before) {
      // The file may grow into the clusters it already has and the whole clusters still free.
      const uint64_t maxEnd =
          roundUp(before, space.cluster) + space.free / space.cluster * space.cluster;
      if (end > maxEnd) allowed = maxEnd > pos ? maxEnd - pos : 0;
    }
    // A write that fits in part succeeds with the smaller count; the error is left for one that
    // cannot place a single byte.
    if (allowed == 0) return failCount(error, kErrDiskFull);
  }
  const int32_t done = writeAll(f->fd, buffer, allowed, error);
  if (done < 0) return done;
  // The file ends at the old size or at the end of the write, whichever is further; an overwrite
  // in the middle changes nothing.
  accountResize(f->drive, before, std::max<uint64_t>(before, pos + static_cast<uint64_t>(done)));
  return done;
}

int64_t seek(int handle, int64_t offset, SeekFrom from) {
  OpenFile* f = handleEntry(handle);
  if (f == nullptr) return -1;
  const int whence = from == SeekFrom::kStart     ? SEEK_SET
                     : from == SeekFrom::kCurrent ? SEEK_CUR
                                                  : SEEK_END;
  const off_t at = ::lseek(f->fd, static_cast<off_t>(offset), whence);
  return at < 0 ? -1 : static_cast<int64_t>(at);
}

bool getFileTime(int handle, uint16_t& time, uint16_t& date) {
  OpenFile* f = handleEntry(handle);
  if (f == nullptr) return false;
  // The words are returned exactly as they were set, even if later writes have moved the host's
  // own time.
  if (f->stampedTime) {
    time = f->stampedTime->time;
    date = f->stampedTime->date;
    return true;
  }
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return false;
  const machine::DosDateTime words = machine::dosDateTimeFromHost(st.st_mtime);
  time = words.time;
  date = words.date;
  return true;
}

bool setFileTime(int handle, uint16_t time, uint16_t date) {
  OpenFile* f = handleEntry(handle);
  if (f == nullptr) return false;
  if (!writable(f->drive, nullptr)) return false;
  const machine::DosDateTime words{time, date};
  const auto host = machine::hostTimeFromDos(words);
  // Words that have no host time are refused before the file is touched.
  if (!host) return false;
  const timespec times[2] = {{0, UTIME_OMIT}, {*host, 0}};
  if (::futimens(f->fd, times) != 0) return false;
  f->stampedTime = words;
  f->stampedHostTime = *host;
  // The time just set covers all earlier writes; only a later one makes close set it again.
  f->writtenSinceStamp = false;
  return true;
}

// --- Names.

bool remove(std::string_view path, int* error) {
  const Target t = locate(path);
  if (t.error != 0) return setError(error, t.error);
  if (t.found.lookup == Lookup::kMissing) return setError(error, kErrFileNotFound);
  if (t.found.lookup == Lookup::kParentMissing) return setError(error, kErrPathNotFound);
  if (t.found.isDirectory) return setError(error, kErrAccessDenied);
  struct stat st;
  // lstat describes the name itself, since unlink removes a link and not its target. The size is
  // taken now because it is gone after the removal.
  if (::lstat(t.found.hostPath.c_str(), &st) != 0) return setError(error, errorFromErrno(errno));
  // The host would delete a read-only file if its directory is writable, so the DOS rule has to be
  // enforced here.
  if (S_ISREG(st.st_mode) && hostReadOnly(st)) return setError(error, kErrAccessDenied);
  const int drive = t.found.dosPath.drive;
  if (!writable(drive, error)) return false;
  if (::unlink(t.found.hostPath.c_str()) != 0) return setError(error, errorFromErrno(errno));
  changedEntryOf(t.found.hostPath);
  if (S_ISREG(st.st_mode)) accountResize(drive, static_cast<uint64_t>(st.st_size), 0);
  return true;
}

bool makeDirectory(std::string_view path, int* error) {
  const Target t = locate(path);
  if (t.error != 0) return setError(error, t.error);
  // A file of that name is refused just like a directory.
  if (t.found.lookup == Lookup::kFound) return setError(error, kErrAccessDenied);
  if (t.found.lookup == Lookup::kParentMissing) return setError(error, kErrPathNotFound);
  if (!writable(t.found.dosPath.drive, error)) return false;
  if (::mkdir(t.found.hostPath.c_str(), 0777) != 0) return setError(error, errorFromErrno(errno));
  changedEntryOf(t.found.hostPath);
  return true;
}

bool removeDirectory(std::string_view path, int* error) {
  const Target t = locate(path);
  if (t.error != 0) return setError(error, t.error);
  if (t.found.lookup != Lookup::kFound || !t.found.isDirectory) {
    return setError(error, kErrPathNotFound);
  }
  const machine::DosPath& dos = t.found.dosPath;
  if (dos.isRoot()) return setError(error, kErrAccessDenied);
  // Compares with the current directory of the path's own drive, which need not be the current
  // drive.
  if (g_dos.currentDirs[dos.drive - 1] == dos.components) {
    return setError(error, kErrCurrentDirectory);
  }
  if (!writable(dos.drive, error)) return false;
  struct stat st;
  // A link to a directory resolves as a directory, but rmdir works on real ones only, so it is
  // refused with a clear code.
  if (::lstat(t.found.hostPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    return setError(error, kErrAccessDenied);
  }
  if (::rmdir(t.found.hostPath.c_str()) != 0) return setError(error, errorFromErrno(errno));
  changedEntryOf(t.found.hostPath);
  // Its own listing goes as well as the parent's, or a new directory of the same name could show
  // the old contents.
  g_dos.drives.forgetListing(t.found.hostPath);
  return true;
}

bool changeDirectory(std::string_view path, int* error) {
  const Target t = locate(path);
  if (t.error != 0) return setError(error, t.error);
  if (t.found.lookup != Lookup::kFound || !t.found.isDirectory) {
    return setError(error, kErrPathNotFound);
  }
  // Sets the directory of the drive named in the path and leaves the current drive alone, as each
  // drive remembers its own.
  g_dos.currentDirs[t.found.dosPath.drive - 1] = t.found.dosPath.components;
  return true;
}

std::string currentDirectory(int drive) {
  // Drive 0 stands for the current one; diskFree and deviceAttributes follow the same convention.
  if (drive == 0) drive = g_dos.currentDrive;
  if (driveOf(drive) == nullptr) return {};
  machine::DosPath path{drive, g_dos.currentDirs[drive - 1]};
  return path.directoryText();
}

int currentDrive() {
  return g_dos.currentDrive;
}

void setCurrentDrive(int drive) {
  // An unknown drive is ignored without notice; a caller finds out by asking currentDrive
  // afterwards.
  if (driveOf(drive) != nullptr) g_dos.currentDrive = drive;
}

int attributes(std::string_view path) {
  const Target t = locate(path);
  // One value for all failures; the reason is not passed on.
  if (t.error != 0 || t.found.lookup != Lookup::kFound) return -1;
  struct stat st;
  if (::stat(t.found.hostPath.c_str(), &st) != 0) return -1;
  return attributesOf(t.found.hostPath, st, t.found.dosPath.drive, t.found.dosPath.isRoot());
}

bool setAttributes(std::string_view path, uint8_t attributes) {
  const Target t = locate(path);
  if (t.error != 0 || t.found.lookup != Lookup::kFound) return false;
  if (attributes & (kAttrDirectory | 0x08)) return false;
  if (t.found.isDirectory) return false;
  if (!writable(t.found.dosPath.drive, nullptr)) return false;
  struct stat st;
  if (::stat(t.found.hostPath.c_str(), &st) != 0) return false;
  // Only the read-only bit has a host counterpart; hidden, system and archive are accepted and
  // not kept.
  const mode_t mode = (attributes & kAttrReadOnly) ? (st.st_mode & ~0222) : (st.st_mode | 0200);
  // The mask drops the file-type bits that st_mode carries. Clearing the read-only attribute gives
  // write permission back to the owner alone.
  return ::chmod(t.found.hostPath.c_str(), mode & 07777) == 0;
}

// --- Directory search.

bool findFirst(std::string_view pattern, uint8_t attributes, FindState& state, FindData& found) {
  state = FindState{};
  // The last component may be a pattern, so only the parsed path is used and the parent is
  // resolved separately below.
  const Target t = locate(pattern, true);
  if (t.error != 0) return false;
  const machine::DosPath& full = t.found.dosPath;
  // A bare root has no last component to match against.
  if (full.isRoot()) return false;
  const std::string namePattern = full.components.back();
  const machine::DosPath parentPath = full.parent();
  const Resolution dir = g_dos.drives.resolve(parentPath);
  if (dir.lookup != Lookup::kFound || !dir.isDirectory) return false;
  const int drive = full.drive;
  const uint8_t hiddenKinds = kAttrHidden | kAttrSystem | kAttrDirectory;
  auto wanted = [&](uint8_t entryAttributes) {
    // An entry is left out if it has a hidden, system or directory bit that the caller did not ask
    // for. With a mask of 0 a hidden file is skipped, while a read-only one still appears.
    return (entryAttributes & hiddenKinds & ~attributes) == 0;
  };
  auto add = [&](const std::string& name, const struct stat& st, uint8_t entryAttributes) {
    FindData data{};
    // Cuts the name to the fixed field if necessary and always terminates it.
    std::snprintf(data.name, sizeof data.name, "%s", name.c_str());
    data.attributes = entryAttributes;
    const machine::DosDateTime words = machine::dosDateTimeFromHost(st.st_mtime);
    data.time = words.time;
    data.date = words.date;
    // The field has 32 bits, so a larger file reports UINT32_MAX instead of a wrapped size.
    data.size = S_ISDIR(st.st_mode) ? 0
                                    : static_cast<uint32_t>(std::min<uint64_t>(
                                          static_cast<uint64_t>(st.st_size), UINT32_MAX));
    state.entries.push_back(data);
  };
  // The host listing is not relied on for the dot entries. They are made here, for subdirectories
  // only, and still have to match the pattern.
  if (!parentPath.isRoot() && (attributes & kAttrDirectory)) {
    struct stat st;
    for (const char* dots : {".", ".."}) {
      if (!machine::matchesWildcard(namePattern, dots)) continue;
      const std::string host =
          std::string(dots) == "." ? dir.hostPath : g_dos.drives.hostPath(parentPath.parent());
      if (::stat(host.c_str(), &st) == 0) add(dots, st, kAttrDirectory);
    }
  }
  for (const auto& entry : g_dos.drives.list(dir.hostPath, drive)) {
    if (!machine::matchesWildcard(namePattern, entry.dosName)) continue;
    const std::string host = dir.hostPath + "/" + entry.hostName;
    struct stat st;
    // Skips an entry that has vanished since the listing was kept, and a link whose target is
    // gone.
    if (::stat(host.c_str(), &st) != 0) continue;
    const uint8_t entryAttributes = attributesOf(host, st, drive, false);
    if (!wanted(entryAttributes)) continue;
    add(entry.dosName, st, entryAttributes);
  }
  return findNext(state, found);
}

bool findNext(FindState& state, FindData& found) {
  // At the end, or with an empty search, `found` is left as it was.
  if (state.next >= state.entries.size()) return false;
  found = state.entries[state.next++];
  return true;
}

// --- Drives.

DiskFree diskFree(int drive) {
  if (drive == 0) drive = g_dos.currentDrive;
  const DiskFree invalid{0xFFFF, 0, 0, 0};
  const machine::Drive* d = driveOf(drive);
  if (d == nullptr) return invalid;
  int attempts = 0;
  while (true) {
    struct stat st;
    // Checked again after each retry, so a host directory that has come back is accepted.
    if (::stat(d->hostRoot.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) break;
    if (!retryAfterCriticalError(kErrNotReady, attempts)) return invalid;
  }
  const Space space = spaceOf(drive);
  DiskFree out;
  out.bytesPerSector = kSectorBytes;
  out.sectorsPerCluster = static_cast<uint16_t>(space.cluster / kSectorBytes);
  // The field holds 16 bits. A limit of 10 GB with 32768-byte clusters makes 327680 of them and is
  // reported as 65535, just under 2 GB.
  out.totalClusters = static_cast<uint16_t>(std::min(space.capacity / space.cluster, kMaxClusters));
  // A CD has no room to give, whatever the host directory behind it has; otherwise the
  // install-path screen would offer the CD as a destination.
  out.availableClusters =
      d->cd ? 0 : static_cast<uint16_t>(std::min(space.free / space.cluster, kMaxClusters));
  return out;
}

int deviceAttributes(int drive) {
  if (drive == 0) drive = g_dos.currentDrive;
  const machine::Drive* d = driveOf(drive);
  if (d == nullptr) return -1;
  return d->cd ? 0x1000 : 0x0800;
}

void setCriticalErrorHandler(CriticalErrorHandler handler) {
  g_dos.critical = handler;
}

// --- Environment.

std::string getEnv(std::string_view name) {
  for (const std::string& e : g_dos.environment) {
    const std::size_t eq = e.find('=');
    // Names match without regard to case. A missing variable and an empty value both give an empty
    // string.
    if (sameName(std::string_view(e).substr(0, eq), name)) return e.substr(eq + 1);
  }
  return {};
}

void putEnv(std::string_view assignment) {
  const std::size_t eq = assignment.find('=');
  // Text without "=" or without a name is ignored.
  if (eq == std::string_view::npos || eq == 0) return;
  const std::string_view name = assignment.substr(0, eq);
  // Removing before adding keeps each name once, whatever its case. "PATH=" therefore only
  // removes, and a changed variable moves to the end.
  std::erase_if(g_dos.environment, [&](const std::string& e) {
    return sameName(std::string_view(e).substr(0, e.find('=')), name);
  });
  if (eq + 1 < assignment.size()) g_dos.environment.emplace_back(assignment);
}

std::vector<std::string> environment() {
  return g_dos.environment;
}

// --- Program start.

int execute(std::string_view path, const std::vector<std::string>& arguments) {
  // Both results describe the latest call only, so they are cleared before the first way out.
  g_dos.executeProblem.clear();
  g_dos.executeLackedEmulator = false;
  const Target t = locate(path);
  if (t.error != 0 || t.found.lookup != Lookup::kFound || t.found.isDirectory) {
    g_dos.executeProblem = std::string(path) + " does not exist";
    return -1;
  }
  machine::ProgramRequest request;
  request.program = t.found.dosPath.text();
  request.arguments = arguments;
  // The child starts in the current directory of the current drive, not in the directory of its
  // program file.
  request.directory =
      machine::DosPath{g_dos.currentDrive, g_dos.currentDirs[g_dos.currentDrive - 1]}.text();
  request.environment = g_dos.environment;
  request.idle = [] {
    if (hasBackend()) backend().childIdle();
  };
  // Output still buffered here would otherwise appear after the child's.
  std::fflush(stdout);
  if (hasBackend()) backend().childRunning(true);
  const int code =
      machine::startProgram(g_dos.config, g_dos.drives, request, &g_dos.executeProblem);
  // Pairs with the call before the start and is reached after a failed start too, so the backend
  // does not stay in the child state.
  if (hasBackend()) backend().childRunning(false);
  // The child may have written anywhere; limited drives count their files again.
  for (DriveUsage& usage : g_dos.usage) usage.known = false;
  // Kept listings may no longer match what the child left on the drives.
  g_dos.drives.forgetListings();
  if (code >= 0) g_dos.executeProblem.clear();
  // Derived from the kind of file: set when the start failed and the program is a DOS one.
  g_dos.executeLackedEmulator =
      code < 0 && machine::programKind(t.found.hostPath) == machine::ProgramKind::kDos;
  return code;
}

std::string executeProblem() {
  return g_dos.executeProblem;
}

bool executeLackedEmulator() {
  return g_dos.executeLackedEmulator;
}

// --- Host side.

std::string hostPath(std::string_view dosPath) {
  // Translates only: it does not ask the critical-error handler, and an unparsable path gives an
  // empty string.
  const machine::ParsedPath parsed =
      machine::parseDosPath(dosPath, g_dos.currentDrive, g_dos.currentDirs);
  if (parsed.error != machine::PathError::kNone) return {};
  return g_dos.drives.hostPath(parsed.path);
}

uint64_t diskWorkCount() {
  return g_dos.diskWork;
}

}  // namespace pc::dos
