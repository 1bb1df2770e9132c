/*
 * Loads, reads, writes and queries files and drives through pc::dos, with two ways of failing.
 * Some functions stop the program with a message, while others hand back a 0, a 1 or a short count
 * so that the caller can go on. Whole-file loads take their directory from dosLoadDirectory and
 * leave the full path and byte count in globals; the next load overwrites both, so callers read
 * them right after the call. Functions given a plain name use it as it stands, without the load
 * directory.
 */
#include "screenlib/dos.h"

#include <algorithm>
#include <new>
#include <string>

#include "internal.h"
#include "pc/dos.h"
#include "screenlib/crit.h"

base::FixedText<80> dosLoadDirectory;
base::FixedText<80> dosLoadPath;
uint32_t dosLoadedBytes = 0;

namespace {

// Both the largest request and the end test of dosLoadFile's loop use this value; they must stay
// equal, or the loop could end early.
constexpr uint32_t kLoadPiece = 65535;
constexpr uint32_t kWritePiece = 32768;
constexpr int kWriteAttempts = 3;
constexpr int32_t kInvalidDrive = 0xFFFF;
constexpr int kLocalDiskBit = 0x0800;

using screenlib::detail::kRestoreKeyboard;
using screenlib::detail::kRestoreText;
using screenlib::detail::stop;

[[noreturn]] void fileNotFound(const char* name) {
  stop("DOS: File not found: " + pc::dos::printableName(name) + "\r\n", 1,
       kRestoreText | kRestoreKeyboard);
}

}  // namespace

namespace screenlib::detail {

const char* buildLoadPath(const char* name) {
  dosLoadPath.assign(dosLoadDirectory.view());
  // An empty directory means the current one, not the drive's root.
  if (!dosLoadPath.empty() && dosLoadPath[dosLoadPath.size() - 1] != '\\')
    dosLoadPath.push_back('\\');
  dosLoadPath.append(name);
  return dosLoadPath.c_str();
}

}  // namespace screenlib::detail

void dosSetLoadDirectory(const char* directory) {
  dosLoadDirectory.assign(directory);
}

// A caller's dest must have room for the whole file, since only the file's size bounds the reads.
// With a null dest the block comes from new[] and is released through dosFreeBlock.
uint8_t* dosLoadFile(const char* name, uint8_t* dest) {
  dosLoadedBytes = 0;
  const char* path = screenlib::detail::buildLoadPath(name);
  const int handle = pc::dos::open(path, pc::dos::OpenMode::kRead);
  // Every open and create here treats a handle of 0 or below as failure, which leaves 0 free as
  // the failure value of dosOpen and dosCreate.
  if (handle <= 0) fileNotFound(path);
  const int64_t size = pc::dos::seek(handle, 0, pc::dos::SeekFrom::kEnd);
  pc::dos::seek(handle, 0, pc::dos::SeekFrom::kStart);
  const uint32_t capacity = static_cast<uint32_t>(std::max<int64_t>(size, 0));
  uint8_t* block = dest;
  if (block == nullptr) {
    // One spare byte so that an empty file still gives a block of its own.
    block = new (std::nothrow) uint8_t[capacity + 1];
    if (block == nullptr) {
      pc::dos::close(handle);
      stop(std::string("DOS: Out of memory loading file: ") + path + "\r\n", 1,
           kRestoreText | kRestoreKeyboard);
    }
  }
  // Each read is bounded by what the file held when it was opened, so a file that grows
  // meanwhile cannot run past the block.
  for (;;) {
    // A 70000-byte file takes reads of 65535 and 4465 bytes, and the short second one ends the
    // loop. At exactly 65535 bytes the second request is for 0 bytes and ends it too.
    const uint32_t want = std::min(kLoadPiece, capacity - dosLoadedBytes);
    int error = 0;
    const int32_t got = pc::dos::read(handle, block + dosLoadedBytes, want, &error);
    if (got < 0) screenlib::detail::stopOnReadError(error);
    dosLoadedBytes += static_cast<uint32_t>(got);
    if (static_cast<uint32_t>(got) < kLoadPiece) break;
  }
  pc::dos::close(handle);
  return block;
}

void dosFreeBlock(uint8_t* block) {
  delete[] block;
}

int32_t dosOpenFile(const char* name) {
  const int handle = pc::dos::open(name, pc::dos::OpenMode::kRead);
  if (handle <= 0) fileNotFound(name);
  return handle;
}

int32_t dosCreateFile(const char* name) {
  const int handle = pc::dos::create(name, 0);
  if (handle <= 0) {
    stop("DOS: Error creating file: " + pc::dos::printableName(name) + "\r\n" +
             pc::dos::createProblem() + ".\r\n",
         1, kRestoreText | kRestoreKeyboard);
  }
  return handle;
}

uint32_t dosFileSize(const char* name) {
  const int handle = pc::dos::open(name, pc::dos::OpenMode::kRead);
  if (handle <= 0) fileNotFound(name);
  const int64_t size = pc::dos::seek(handle, 0, pc::dos::SeekFrom::kEnd);
  pc::dos::close(handle);
  return static_cast<uint32_t>(std::max<int64_t>(size, 0));
}

int32_t dosFileMissing(const char* name) {
  const int handle = pc::dos::open(name, pc::dos::OpenMode::kRead);
  if (handle <= 0) return 1;
  pc::dos::close(handle);
  return 0;
}

// A failed read gives 0, just like the end of the file; dosRead stops the program on an error
// instead.
uint32_t dosReadFile(void* buf, uint32_t len, int32_t handle) {
  const int32_t got = pc::dos::read(handle, buf, len);
  return got < 0 ? 0 : static_cast<uint32_t>(got);
}

// Returns 0 on success and 1 on failure. A len of 40000 goes out as 32768 and 7232 bytes; a len of
// 0 still makes one empty write, because the loop tests at its end.
int32_t dosWriteFile(const void* buf, uint32_t len, int32_t handle) {
  const auto* p = static_cast<const uint8_t*>(buf);
  uint32_t done = 0;
  do {
    const uint32_t piece = std::min(kWritePiece, len - done);
    const int32_t wrote = pc::dos::write(handle, p + done, piece);
    // A piece that fails or goes out short (a full disk) means the file is not what the
    // caller asked for; later pieces would only land at the wrong offset.
    if (wrote < 0 || static_cast<uint32_t>(wrote) != piece) return 1;
    done += piece;
  } while (done < len);
  return 0;
}

void dosCloseFile(int32_t handle) {
  pc::dos::close(handle);
}

int32_t dosOpen(const char* name) {
  const int handle = pc::dos::open(name, pc::dos::OpenMode::kRead);
  return handle <= 0 ? 0 : handle;
}

void dosClose(int32_t handle) {
  pc::dos::close(handle);
}

uint32_t dosRead(int32_t handle, void* buf, uint32_t len) {
  int error = 0;
  const int32_t got = pc::dos::read(handle, buf, len, &error);
  if (got < 0) screenlib::detail::stopOnReadError(error);
  return static_cast<uint32_t>(got);
}

uint32_t dosWrite(int32_t handle, const void* buf, uint32_t len) {
  const auto* p = static_cast<const uint8_t*>(buf);
  uint32_t done = 0;
  // Three calls at most, each going on where the last one stopped. With len 100 and results of 60,
  // -1 and 40, the total returned is 100; a total below len means the write stayed incomplete.
  for (int attempt = 0; attempt < kWriteAttempts && done < len; ++attempt) {
    const int32_t wrote = pc::dos::write(handle, p + done, len - done);
    if (wrote > 0) done += static_cast<uint32_t>(wrote);
  }
  return done;
}

int32_t dosCreate(const char* name) {
  const int handle = pc::dos::create(name, pc::dos::kAttrArchive);
  return handle <= 0 ? 0 : handle;
}

int32_t dosDelete(const char* name) {
  return pc::dos::remove(name) ? 1 : 0;
}

void dosGetFileTime(int32_t handle, uint32_t* timeOut, uint32_t* dateOut) {
  uint16_t time = 0;
  uint16_t date = 0;
  if (!pc::dos::getFileTime(handle, time, date)) time = date = 0;
  *timeOut = time;
  *dateOut = date;
}

void dosSetFileTime(int32_t handle, uint32_t time, uint32_t date) {
  pc::dos::setFileTime(handle, static_cast<uint16_t>(time), static_cast<uint16_t>(date));
}

uint32_t dosDiskFreeKB(int32_t drive) {
  // A drive without a medium must not bring up a retry prompt during the query; afterwards
  // DOS retries again.
  critSetAnswer(kCritIgnore);
  const pc::dos::DiskFree df = pc::dos::diskFree(drive);
  critSetAnswer(kCritRetry);
  if (df.sectorsPerCluster == kInvalidDrive) return 0;
  // Bytes to KB: 2000 free clusters of 4 sectors of 512 bytes are 4096000 bytes, shifted down to
  // 4000.
  return (static_cast<uint32_t>(df.availableClusters) * df.sectorsPerCluster * df.bytesPerSector) >>
         10;
}

uint32_t dosClusterMask(int32_t drive) {
  const pc::dos::DiskFree df = pc::dos::diskFree(drive);
  if (df.sectorsPerCluster == kInvalidDrive) return 0;
  // Cluster size less one: 4 sectors of 512 bytes give 2047, whose set bits cover an offset within
  // a cluster. This works as a mask because cluster sizes are powers of two.
  return static_cast<uint32_t>(df.sectorsPerCluster) * df.bytesPerSector - 1;
}

int32_t dosIsLocalDisk(int32_t drive) {
  const int attributes = pc::dos::deviceAttributes(drive);
  // A negative result is tested first, since its sign-extended bits could otherwise pass for a set
  // attribute.
  return attributes >= 0 && (attributes & kLocalDiskBit) != 0 ? 1 : 0;
}

void dosResetForTest() {
  dosLoadDirectory.clear();
  dosLoadPath.clear();
  dosLoadedBytes = 0;
}
