// Test-only stand-in for the virtual PC library while it has no code of its own: the backend
// registry, terminate, and a DOS over in-memory files with the same calls and error codes.
// Built only when tarnix_pc is still an interface target.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/config.h"
#include "pc/backend.h"
#include "pc/dos.h"

namespace pc {

namespace {
// Owned here. installBackend() destroys the previous backend, so references got from backend() end
// with it.
std::unique_ptr<Backend> gBackend;
StopHook gStopHook = nullptr;
}  // namespace

void installBackend(std::unique_ptr<Backend> backend) {
  gBackend = std::move(backend);
}
Backend& backend() {
  if (!gBackend) {
    std::fputs("pc: no backend installed\n", stderr);
    std::abort();
  }
  return *gBackend;
}
bool hasBackend() {
  return gBackend != nullptr;
}
void setStopHook(StopHook hook) {
  gStopHook = hook;
}
StopHook stopHook() {
  return gStopHook;
}
// _Exit runs no destructors or exit handlers and need not flush, so both streams are flushed
// first; otherwise the last message could be lost.
void terminate(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace pc

namespace pc::dos {

namespace {

struct File {
  std::vector<uint8_t> data;
  uint16_t time = 0;
  uint16_t date = 0;
};
struct Handle {
  // Index into DosState::files. Handles on one file share its bytes, while each keeps its own
  // position.
  std::string key;
  OpenMode mode;
  int64_t pos = 0;
};
struct DosState {
  std::map<std::string, File> files;
  std::map<int, Handle> handles;
  // Goes up with each open or create, so a closed handle's number does not come back before
  // reset().
  int nextHandle = 5;
  uint64_t work = 0;
  std::array<bool, 26> mapped{};
  std::array<std::optional<uint64_t>, 26> limit{};
  char cd = 'D';
  // Drives are counted from 1 here (3 is C:), while the arrays count from 0 (2 is C:).
  int current = 3;
  std::array<bool, 26> readOnly{};
  CriticalErrorHandler crit = nullptr;
};
DosState s;

// Makes names compare without regard to case and puts a bare name on the current drive: with
// current 3, "a.txt" becomes "C:\A.TXT".
std::string key(std::string_view path) {
  std::string k(path);
  for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (k.size() < 2 || k[1] != ':')
    k = std::string(1, static_cast<char>('A' + s.current - 1)) + ":\\" + k;
  return k;
}
// Gives the array index, 2 for "C:". The key has to start with a letter A to Z, because callers
// index 26 entries with the result unchecked.
int driveIndex(const std::string& k) {
  return k[0] - 'A';
}
uint64_t used(int drive) {
  uint64_t n = 0;
  for (const auto& [k, f] : s.files) {
    if (driveIndex(k) == drive) n += f.data.size();
  }
  return n;
}
void setErr(int* error, int code) {
  if (error != nullptr) *error = code;
}

}  // namespace

void init(const machine::MachineConfig& config) {
  // Drops files and handles of an earlier setup. The loop then overwrites the C: and D: mapping
  // that reset() makes.
  reset();
  for (int i = 0; i < 26; ++i) {
    s.mapped[i] = config.drives[i].mapped();
    s.limit[i] = config.drives[i].sizeLimitBytes;
    s.readOnly[i] = config.drives[i].readOnly;
  }
  s.cd = config.cdDrive;
}
void reset() {
  s = DosState{};
  s.mapped[2] = s.mapped[3] = true;
}

int open(std::string_view path, OpenMode mode, int* error) {
  const std::string k = key(path);
  // The comma stores the error and then yields -1. The drive is checked before the file, so a path
  // on an unmapped drive reports the drive.
  if (!s.mapped[driveIndex(k)]) return setErr(error, kErrInvalidDrive), -1;
  if (s.files.count(k) == 0) return setErr(error, kErrFileNotFound), -1;
  const int h = s.nextHandle++;
  s.handles[h] = Handle{k, mode};
  return h;
}
int create(std::string_view path, uint8_t, int* error) {
  const std::string k = key(path);
  if (!s.mapped[driveIndex(k)]) return setErr(error, kErrInvalidDrive), -1;
  if (s.readOnly[driveIndex(k)]) return setErr(error, kErrWriteProtected), -1;
  // An existing file is replaced by an empty one with time and date 0, and handles already open on
  // that name see the empty file.
  s.files[k] = File{};
  const int h = s.nextHandle++;
  s.handles[h] = Handle{k, OpenMode::kReadWrite};
  return h;
}
bool close(int handle) {
  return s.handles.erase(handle) == 1;
}
int32_t read(int handle, void* buffer, uint32_t count, int* error) {
  // Counted before the checks, so a refused call adds to diskWorkCount() too.
  ++s.work;
  auto it = s.handles.find(handle);
  if (it == s.handles.end()) return setErr(error, kErrInvalidHandle), -1;
  if (it->second.mode == OpenMode::kWrite) return setErr(error, kErrAccessDenied), -1;
  const auto& data = s.files[it->second.key].data;
  // A position past the end gives 0 instead of a negative count. With 10 bytes, position 8 and
  // count 5, 2 bytes are read and the position becomes 10.
  const int64_t avail = std::max<int64_t>(0, static_cast<int64_t>(data.size()) - it->second.pos);
  const auto n = static_cast<uint32_t>(std::min<int64_t>(avail, count));
  if (n > 0) std::memcpy(buffer, data.data() + it->second.pos, n);
  it->second.pos += n;
  return static_cast<int32_t>(n);
}
int32_t write(int handle, const void* buffer, uint32_t count, int* error) {
  ++s.work;
  auto it = s.handles.find(handle);
  if (it == s.handles.end()) return setErr(error, kErrInvalidHandle), -1;
  if (it->second.mode == OpenMode::kRead) return setErr(error, kErrAccessDenied), -1;
  auto& data = s.files[it->second.key].data;
  // With a limit of 100 bytes, 90 in use and count 25, room is 10. A full disk shows as a short
  // count, and no error is set. The test for u >= *lim keeps the unsigned subtraction from
  // wrapping.
  uint64_t room = count;
  if (const auto& lim = s.limit[driveIndex(it->second.key)]) {
    const uint64_t u = used(driveIndex(it->second.key));
    room = u >= *lim ? 0 : std::min<uint64_t>(count, *lim - u);
  }
  const auto n = static_cast<uint32_t>(room);
  // The file grows when the write ends past its end; a gap left by an earlier seek is filled with
  // zeros.
  if (static_cast<int64_t>(data.size()) < it->second.pos + n) data.resize(it->second.pos + n);
  if (n > 0) std::memcpy(data.data() + it->second.pos, buffer, n);
  it->second.pos += n;
  return static_cast<int32_t>(n);
}
int64_t seek(int handle, int64_t offset, SeekFrom from) {
  auto it = s.handles.find(handle);
  if (it == s.handles.end()) return -1;
  const int64_t size = static_cast<int64_t>(s.files[it->second.key].data.size());
  const int64_t base = from == SeekFrom::kStart ? 0
                       : from == SeekFrom::kEnd ? size
                                                : it->second.pos;
  // The position may lie beyond the end: read() then gives 0 bytes and write() fills the gap. From
  // kEnd, offset -4 in a file of 10 bytes gives 6.
  it->second.pos = base + offset;
  return it->second.pos;
}
bool getFileTime(int handle, uint16_t& time, uint16_t& date) {
  auto it = s.handles.find(handle);
  if (it == s.handles.end()) return false;
  time = s.files[it->second.key].time;
  date = s.files[it->second.key].date;
  return true;
}
bool setFileTime(int handle, uint16_t time, uint16_t date) {
  auto it = s.handles.find(handle);
  if (it == s.handles.end()) return false;
  s.files[it->second.key].time = time;
  s.files[it->second.key].date = date;
  return true;
}
// Directories are not kept: a file's key holds its whole path, so there is nothing to create and
// the call succeeds.
bool makeDirectory(std::string_view, int*) {
  return true;
}
bool remove(std::string_view path, int* error) {
  if (s.files.erase(key(path)) == 1) return true;
  setErr(error, kErrFileNotFound);
  return false;
}
DiskFree diskFree(int drive) {
  // Drive 0 means the current one and 1 is A:, so both forms are brought to an index from 0.
  const int d = drive == 0 ? s.current - 1 : drive - 1;
  if (d < 0 || d >= 26 || !s.mapped[d]) return DiskFree{0xFFFF, 0, 0, 0};
  const uint64_t total = s.limit[d].value_or(uint64_t{1} << 30);
  // The min keeps the subtraction from wrapping when more is stored than the limit allows.
  const uint64_t freeBytes = total - std::min(total, used(d));
  const uint64_t cluster = 8 * 512;
  // Counts are in clusters of 4096 bytes, rounded down and capped to fit 16 bits. A limit of
  // 1000000 with 200000 used gives 195 free of 244; without a limit, 1 GiB would be 262144
  // clusters and is reported as 65535.
  return DiskFree{8, static_cast<uint16_t>(std::min<uint64_t>(freeBytes / cluster, 65535)), 512,
                  static_cast<uint16_t>(std::min<uint64_t>(total / cluster, 65535))};
}
int deviceAttributes(int drive) {
  const int d = drive == 0 ? s.current - 1 : drive - 1;
  if (d < 0 || d >= 26 || !s.mapped[d]) return -1;
  return d == s.cd - 'A' ? 0x1000 : 0x0800;
}
void setCriticalErrorHandler(CriticalErrorHandler handler) {
  s.crit = handler;
}
uint64_t diskWorkCount() {
  return s.work;
}
int currentDrive() {
  return s.current;
}
void setCurrentDrive(int drive) {
  // A number out of range or an unmapped drive leaves the current drive as it was, so key() does
  // not get an unmapped default.
  if (drive >= 1 && drive <= 26 && s.mapped[drive - 1]) s.current = drive;
}

}  // namespace pc::dos
