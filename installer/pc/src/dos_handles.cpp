#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "dos_state.h"

namespace pc::dos {

using namespace detail;

namespace detail {

OpenFile* handleEntry(int handle) {
  if (handle < kFirstHandle || handle >= kHandleLimit) return nullptr;
  OpenFile& f = dosState.handles[handle];
  return f.used() ? &f : nullptr;
}

}  // namespace detail

namespace detail {

int allocateHandle(int fd, int drive, bool canWrite, int* error, const cdimage::Entry* imageEntry) {
  for (int h = kFirstHandle; h < kHandleLimit; ++h) {
    if (!dosState.handles[h].used()) {
      dosState.handles[h] = OpenFile{};
      dosState.handles[h].fd = fd;
      dosState.handles[h].drive = drive;
      dosState.handles[h].canWrite = canWrite;
      dosState.handles[h].imageEntry = imageEntry;
      return h;
    }
  }
  if (fd >= 0) ::close(fd);
  setError(error, kErrTooManyOpenFiles);
  return -1;
}

}  // namespace detail

namespace {

// Writes `count` bytes (at most INT32_MAX) at the file's position, which moves on by the count
// written; the count, or -1 when nothing could be written.
int32_t writeAll(OpenFile& f, const void* buffer, uint64_t count, int* error) {
  std::size_t done = 0;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = f.positioned ? ::pwrite(f.fd, bytes + done, count - done,
                                              static_cast<off_t>(f.position + done))
                                   : ::write(f.fd, bytes + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done > 0) break;
      return failCount(error, errorFromErrno(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  if (f.positioned) f.position += done;
  return static_cast<int32_t>(done);
}

// A position up to this one is given to any regular file without asking the host: every file
// system takes at least the positions of 31-bit offsets, and a DOS program names no larger one.
constexpr uint64_t kPlainPositionLimit = INT32_MAX;

}  // namespace

int open(std::string_view path, OpenMode mode, int* error) {
  const Target t = locate(path);
  if (t.error != 0) return failCount(error, t.error);
  if (t.found.lookup == Lookup::kMissing) return failCount(error, kErrFileNotFound);
  if (t.found.lookup == Lookup::kParentMissing) return failCount(error, kErrPathNotFound);
  if (t.found.isDirectory) return failCount(error, kErrAccessDenied);
  if (t.found.imageEntry != nullptr) return openImageFile(t.found, mode, error);
  const int drive = t.found.dosPath.drive;
  const bool wantsWrite = mode != OpenMode::kRead;
  // On a read-only drive the handle is opened for reading; its writes are refused later, as
  // a write-protected disk refuses them.
  const bool canWrite = wantsWrite && !driveOf(drive)->readOnly;
  int flags = O_CLOEXEC;
  if (!canWrite) {
    flags |= O_RDONLY;
  } else {
    flags |= mode == OpenMode::kWrite ? O_WRONLY : O_RDWR;
  }
  const int fd = ::open(t.found.hostPath.c_str(), flags);
  if (fd < 0) return failCount(error, errorFromErrno(errno));
  // The mode bits decide, as for attributes, so that a run as root sees the same files as others.
  // They are asked of the file just opened (opening changes nothing), and its time is kept for
  // the time query that a copy makes next.
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  if (known && ((st.st_mode & 0444) == 0 || (canWrite && hostReadOnly(st)))) {
    ::close(fd);
    return failCount(error, kErrAccessDenied);
  }
  const int handle = allocateHandle(fd, drive, canWrite || wantsWrite, error);
  if (handle > 0 && known) {
    dosState.handles[handle].openedHostTime = st.st_mtime;
    dosState.handles[handle].positioned = S_ISREG(st.st_mode);
  }
  return handle;
}

namespace {

std::string reasonOf(int code) {
  switch (code) {
    case kErrPathNotFound:
      return "its directory does not exist";
    case kErrAccessDenied:
      return "access is denied (a directory or a read-only file of that name)";
    case kErrTooManyOpenFiles:
      return "too many files are open";
    case kErrWriteProtected:
      return "the drive is write-protected";
    case kErrNotReady:
      return "the drive is not ready";
    case kErrDiskFull:
      return "the disk is full";
    default:
      return "DOS error " + std::to_string(code);
  }
}

int createFile(std::string_view path, uint8_t attributes, int* error);

}  // namespace

int create(std::string_view path, uint8_t attributes, int* error) {
  dosState.createProblem.clear();
  int code = 0;
  const int handle = createFile(path, attributes, &code);
  if (handle > 0) return handle;
  setError(error, code);
  const Target t = locate(path);
  struct stat st;
  // A name DOS cannot see but the host has: a link that leads out of the drive, or somewhere
  // that is not there.
  if (t.error == 0 && t.found.lookup == Lookup::kMissing &&
      ::lstat(t.found.hostPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    dosState.createProblem = printableName(path) + " is a symbolic link that leads out of drive " +
                             std::string(1, static_cast<char>('A' + t.found.dosPath.drive - 1)) +
                             ":, and no file is created through one";
  } else {
    dosState.createProblem = printableName(path) + " cannot be created: " + reasonOf(code);
  }
  return -1;
}

std::string createProblem() {
  return dosState.createProblem;
}

std::string printableName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

namespace {

int createFile(std::string_view path, uint8_t attributes, int* error) {
  const Target t = locate(path);
  if (t.error != 0) return failCount(error, t.error);
  if (t.found.lookup == Lookup::kParentMissing) return failCount(error, kErrPathNotFound);
  if (t.found.dosPath.isRoot()) return failCount(error, kErrAccessDenied);
  uint64_t before = 0;
  // A new name is a new regular file (the open below makes it or fails).
  bool regular = t.found.lookup == Lookup::kMissing;
  if (t.found.lookup == Lookup::kFound) {
    if (t.found.isDirectory) return failCount(error, kErrAccessDenied);
    struct stat st;
    if (::stat(t.found.hostPath.c_str(), &st) == 0) {
      if (hostReadOnly(st)) return failCount(error, kErrAccessDenied);
      before = static_cast<uint64_t>(st.st_size);
      regular = S_ISREG(st.st_mode);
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
  if (t.found.lookup == Lookup::kMissing) addedEntryOf(t.found.hostPath);
  accountResize(drive, before, 0);
  if (attributes & kAttrReadOnly) {
    struct stat st;
    if (::fstat(fd, &st) == 0) ::fchmod(fd, st.st_mode & ~0222);
  }
  const int handle = allocateHandle(fd, drive, true, error);
  if (handle > 0) dosState.handles[handle].positioned = regular;
  return handle;
}

}  // namespace

bool close(int handle) {
  OpenFile* f = handleEntry(handle);
  if (f == nullptr) return false;
  if (f->imageEntry != nullptr) {
    *f = OpenFile{};
    return true;
  }
  // A stamped time outlives the writes after it, as DOS writes it into the entry at close.
  if (f->stampedTime && f->writtenSinceStamp) {
    const timespec times[2] = {{0, UTIME_OMIT}, {f->stampedHostTime, 0}};
    ::futimens(f->fd, times);
  }
  const bool ok = ::close(f->fd) == 0;
  *f = OpenFile{};
  return ok;
}

int32_t read(int handle, void* buffer, uint32_t count, int* error) {
  OpenFile* f = handleEntry(handle);
  if (f == nullptr) return failCount(error, kErrInvalidHandle);
  ++dosState.diskWork;
  if (f->imageEntry != nullptr) return readImageFile(*f, buffer, count, error);
  const std::size_t wanted = std::min<uint32_t>(count, INT32_MAX);
  std::size_t done = 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (done < wanted) {
    const ssize_t n = f->positioned ? ::pread(f->fd, bytes + done, wanted - done,
                                              static_cast<off_t>(f->position + done))
                                    : ::read(f->fd, bytes + done, wanted - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done > 0) break;
      return failCount(error, errorFromErrno(errno));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (f->positioned) f->position += done;
  return static_cast<int32_t>(done);
}

int32_t write(int handle, const void* buffer, uint32_t count, int* error) {
  OpenFile* f = handleEntry(handle);
  if (f == nullptr) return failCount(error, kErrInvalidHandle);
  if (!f->canWrite) return failCount(error, kErrAccessDenied);
  if (!writable(f->drive, error)) return -1;
  ++dosState.diskWork;
  // Only a write moves the file's time after it was stamped; a copy stamps last, and then the
  // close has nothing to set again.
  f->writtenSinceStamp = true;
  f->written = true;
  // Only a drive with a size limit needs to know where the file ends and the write begins;
  // asking for every block of a copy would cost it two more calls each.
  if (count > 0 && !hasLimit(f->drive)) {
    return writeAll(*f, buffer, std::min<uint32_t>(count, INT32_MAX), error);
  }
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return failCount(error, errorFromErrno(errno));
  const uint64_t before = static_cast<uint64_t>(st.st_size);
  const off_t position =
      f->positioned ? static_cast<off_t>(f->position) : ::lseek(f->fd, 0, SEEK_CUR);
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
    if (end > before) {
      // The file may grow into the clusters it already has and the whole clusters still free.
      const uint64_t maxEnd =
          roundUp(before, space.cluster) + space.free / space.cluster * space.cluster;
      if (end > maxEnd) allowed = maxEnd > pos ? maxEnd - pos : 0;
    }
    if (allowed == 0) return failCount(error, kErrDiskFull);
  }
  const int32_t done = writeAll(*f, buffer, allowed, error);
  if (done < 0) return done;
  accountResize(f->drive, before, std::max<uint64_t>(before, pos + static_cast<uint64_t>(done)));
  return done;
}

int64_t seek(int handle, int64_t offset, SeekFrom from) {
  OpenFile* f = handleEntry(handle);
  if (f == nullptr) return -1;
  if (f->imageEntry != nullptr) return seekImageFile(*f, offset, from);
  if (f->positioned && from != SeekFrom::kEnd) {
    // What lseek would answer: no position before the start, any other one it takes.
    const int64_t base = from == SeekFrom::kStart ? 0 : static_cast<int64_t>(f->position);
    if (offset < -base) return -1;
    if (offset <= static_cast<int64_t>(kPlainPositionLimit) - base) {
      f->position = static_cast<uint64_t>(base + offset);
      return static_cast<int64_t>(f->position);
    }
    // Past that the file system decides, from the start since the descriptor is elsewhere.
    if (offset > INT64_MAX - base) return -1;
    const off_t at = ::lseek(f->fd, static_cast<off_t>(base + offset), SEEK_SET);
    if (at < 0) return -1;
    f->position = static_cast<uint64_t>(at);
    return static_cast<int64_t>(at);
  }
  const int whence = from == SeekFrom::kStart     ? SEEK_SET
                     : from == SeekFrom::kCurrent ? SEEK_CUR
                                                  : SEEK_END;
  const off_t at = ::lseek(f->fd, static_cast<off_t>(offset), whence);
  if (at < 0) return -1;
  if (f->positioned) f->position = static_cast<uint64_t>(at);
  return static_cast<int64_t>(at);
}

bool getFileTime(int handle, uint16_t& time, uint16_t& date) {
  OpenFile* f = handleEntry(handle);
  if (f == nullptr) return false;
  if (f->stampedTime) {
    time = f->stampedTime->time;
    date = f->stampedTime->date;
    return true;
  }
  if (f->imageEntry != nullptr) {
    imageFileTime(*f, time, date);
    return true;
  }
  std::time_t hostTime = 0;
  if (f->openedHostTime && !f->written) {
    hostTime = *f->openedHostTime;
  } else {
    struct stat st;
    if (::fstat(f->fd, &st) != 0) return false;
    hostTime = st.st_mtime;
  }
  const machine::DosDateTime words = machine::dosDateTimeFromHost(hostTime);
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
  if (!host) return false;
  const timespec times[2] = {{0, UTIME_OMIT}, {*host, 0}};
  if (::futimens(f->fd, times) != 0) return false;
  f->stampedTime = words;
  f->stampedHostTime = *host;
  f->writtenSinceStamp = false;
  return true;
}

}  // namespace pc::dos
