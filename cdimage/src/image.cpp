/*
 * Opens an ISO 9660 image, either a plain ISO file or a CUE sheet with its BIN, and serves its
 * directory tree and file contents. Image::open() settles the sector layout in Source, checks the
 * volume descriptor, then walks the directories once and stores the tree as one flat vector of
 * entries, root at index 0, linked by index. Lookups work on that vector without reading the image
 * again. File reads go back to the descriptor at explicit offsets, through readSectors() when the
 * BIN is raw.
 */
#include "cdimage/image.h"

#include <cdio/bytesex.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "cue_sheet.h"

namespace cdimage {

namespace {

constexpr uint32_t kSectorBytes = ISO_BLOCKSIZE;
constexpr uint32_t kFirstDescriptor = ISO_PVD_SECTOR;
// Volume descriptors looked at before giving up on finding the primary one.
constexpr uint32_t kMaxDescriptors = 32;
// A CD holds a few hundred directories; a tree that claims far more is damaged (records that
// share a subtree would otherwise multiply it without end).
constexpr std::size_t kMaxDirectories = 65536;
// The fixed part of a directory record, up to its name.
constexpr std::size_t kRecordHead = offsetof(iso9660_dir_t, filename) + 1;
constexpr std::size_t kCopyChunkBytes = 256 * 1024;

std::string systemError(const std::string& path, const char* what) {
  return path + ": " + what + ": " + std::strerror(errno);
}

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// Rounds up: 0 bytes take 0 sectors, 2048 take 1 and 2049 take 2.
uint32_t sectorsFor(uint64_t bytes) {
  return static_cast<uint32_t>((bytes + kSectorBytes - 1) / kSectorBytes);
}

// "README.TXT;1" is README.TXT, "README.;1" is README.
std::string plainName(std::string_view recorded) {
  const std::size_t semicolon = recorded.rfind(';');
  if (semicolon != std::string_view::npos) recorded = recorded.substr(0, semicolon);
  if (!recorded.empty() && recorded.back() == '.') recorded.remove_suffix(1);
  return std::string(recorded);
}

// Gives UTC seconds: a record of 12:00 with dt_gmtoff 4 is one hour east, so the result is 11:00
// UTC. A record without a month or day gives 0.
std::time_t recordTime(const iso9660_dtime_t& t) {
  if (t.dt_month == 0 || t.dt_day == 0) return 0;
  struct tm fields {};
  fields.tm_year = t.dt_year;
  fields.tm_mon = t.dt_month - 1;
  fields.tm_mday = t.dt_day;
  fields.tm_hour = t.dt_hour;
  fields.tm_min = t.dt_minute;
  fields.tm_sec = t.dt_second;
  // The offset from GMT is kept in quarter hours, east positive.
  return ::timegm(&fields) - static_cast<std::time_t>(t.dt_gmtoff) * 15 * 60;
}

// libiso9660 reports odd fields through a log that goes to standard error; what is wrong with
// an image goes into our messages instead, where the caller decides what to show.
void quietLog(cdio_log_level_t, const char[]) {}

void quietLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { cdio_log_set_handler(quietLog); });
}

// pread may deliver less than asked, so the loop goes on from where it stopped. Reaching the end
// of the file before `count` bytes counts as a failure.
bool readFully(int fd, uint8_t* out, std::size_t count, uint64_t offset) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Owns the open descriptor and knows where sectors lie in it. Destroying it closes the descriptor,
// which is how the early error returns of Image::open() release theirs.
struct Image::Source {
  int fd = -1;                          // the ISO file, or the BIN the CUE sheet names
  uint32_t sectorBytes = kSectorBytes;  // 2352 for a raw BIN
  uint32_t dataOffset = 0;  // where the user data starts in a raw sector: after sync and header
  uint32_t availableSectors = 0;

  ~Source() {
    if (fd >= 0) ::close(fd);
  }
  // Sectors of 2048 bytes follow one another in the file: a file's bytes are one pread.
  bool contiguous() const { return sectorBytes == kSectorBytes; }
};

Image::Image() : source_(std::make_unique<Source>()) {}
Image::~Image() = default;

std::optional<Format> probe(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<Format> out;
  uint8_t id[6];
  // A descriptor starts with a type byte, so the identifier is at id + 1. The read is at byte 16 *
  // 2048 = 32768; a raw BIN has that sector's data at 16 * 2352 + 16 = 37648 instead, so it is
  // opened through its sheet.
  const ssize_t n = ::pread(fd, id, sizeof id, kFirstDescriptor * kSectorBytes);
  if (n == static_cast<ssize_t>(sizeof id) &&
      std::memcmp(id + 1, ISO_STANDARD_ID, sizeof ISO_STANDARD_ID - 1) == 0) {
    out = Format::kIso;
  } else if (looksLikeCueSheet(fd)) {
    out = Format::kCueBin;
  }
  ::close(fd);
  return out;
}

base::Status Image::readSectors(uint32_t first, uint32_t count, uint8_t* out) const {
  // The sum is made in 64 bits; in 32 a large `first` from a damaged record could wrap round and
  // pass.
  if (static_cast<uint64_t>(first) + count > source_->availableSectors) {
    return base::Error{path_ + ": sectors " + std::to_string(first) + " to " +
                       std::to_string(first + count - 1) + " lie past the end of the image"};
  }
  const Source& source = *source_;
  if (source.contiguous()) {
    if (!readFully(source.fd, out, static_cast<std::size_t>(count) * kSectorBytes,
                   static_cast<uint64_t>(first) * kSectorBytes)) {
      return base::Error{systemError(path_, "cannot read")};
    }
    return base::okStatus();
  }
  // In a raw BIN the data is not adjacent: sector 16 is read at 16 * 2352 + 16 = 37648, and the
  // 288 bytes after its 2048 of data are passed over.
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = static_cast<uint64_t>(first + i) * source.sectorBytes + source.dataOffset;
    if (!readFully(source.fd, out + static_cast<std::size_t>(i) * kSectorBytes, kSectorBytes, at)) {
      return base::Error{systemError(path_, "cannot read")};
    }
  }
  return base::okStatus();
}

namespace {

// The index is built by a walk over every directory, breadth first.
class TreeWalk {
 public:
  TreeWalk(const std::string& path, std::vector<Entry>& entries, uint32_t availableSectors)
      : path_(path), entries_(entries), available_(availableSectors) {}

  // Climbs the parent links to the root, putting names in front. It ends because a parent is
  // stored before its children, so the index falls at each step.
  std::string pathOf(uint32_t index) const {
    if (index == 0) return "/";
    std::string out;
    for (uint32_t i = index; i != 0; i = entries_[i].parent) out = "/" + entries_[i].name + out;
    return out;
  }

  base::Error fault(const std::string& what) const {
    return base::Error{path_ + " is a damaged CD image: " + what};
  }

  // Checks one directory's extent against the image before it is read.
  base::Status checkDirectoryExtent(uint32_t index) const {
    const Entry& dir = entries_[index];
    // `end` is the sector after the last one: 4096 bytes at sector 100 give 102, which fits an
    // image of 102 sectors.
    const uint64_t end = static_cast<uint64_t>(dir.firstSector) + sectorsFor(dir.sizeBytes);
    if (end > available_) {
      return fault("the directory record of " + pathOf(index) + " points past the end of the " +
                   "image (to sector " + std::to_string(end - 1) + "; the image has " +
                   std::to_string(available_) + " sectors)");
    }
    return base::okStatus();
  }

  // The children of `index` from the bytes of its extent, sorted by name.
  base::Expected<std::vector<Entry>> parse(uint32_t index, const std::vector<uint8_t>& bytes) {
    std::vector<Entry> out;
    const uint64_t size = std::min<uint64_t>(entries_[index].sizeBytes, bytes.size());
    for (uint64_t pos = 0; pos < size;) {
      const uint8_t length = bytes[pos];
      // A zero length at byte 2100 moves on to (2100 / 2048 + 1) * 2048 = 4096.
      if (length == 0) {
        // Records do not cross sectors; the rest of a sector after the last one is zeros.
        pos = (pos / kSectorBytes + 1) * kSectorBytes;
        continue;
      }
      const uint32_t nameLength = length >= kRecordHead ? bytes[pos + kRecordHead - 1] : 0;
      // A record has to cover the fixed part, end inside its sector and contain its whole name:
      // with a head of 33 bytes, a length of 40 leaves room for a name of 7.
      if (length < kRecordHead || pos % kSectorBytes + length > kSectorBytes ||
          kRecordHead + nameLength > length) {
        return fault("a damaged directory record in " + pathOf(index) + " (at byte " +
                     std::to_string(pos % kSectorBytes) + " of sector " +
                     std::to_string(entries_[index].firstSector + pos / kSectorBytes) + ")");
      }
      iso9660_dir_t record;
      std::memcpy(&record, &bytes[pos], kRecordHead);
      const char* name = reinterpret_cast<const char*>(&bytes[pos + kRecordHead]);
      // Moved on before the `continue` below, or the directory's own record would be read again
      // without end.
      pos += length;
      // The records of the directory itself and of its parent.
      if (nameLength == 1 && (name[0] == '\0' || name[0] == '\1')) continue;
      Entry e;
      e.name = plainName(std::string_view(name, nameLength));
      e.directory = (record.file_flags & ISO_DIRECTORY) != 0;
      e.hidden = (record.file_flags & ISO_EXISTENCE) != 0;
      e.firstSector = from_733(record.extent);
      e.sizeBytes = from_733(record.size);
      e.time = recordTime(record.recording_time);
      e.parent = index;
      // Taking one extent alone would show the file cut short, so the whole image is refused.
      if (record.file_flags & ISO_MULTIEXTENT) {
        return fault("the file " + pathOf(index) + (index == 0 ? "" : "/") + e.name +
                     " is recorded in several extents, which this reader does not join");
      }
      out.push_back(std::move(e));
    }
    // The sort is stable so that equal names stay in recorded order, which lets the unique step
    // below keep the earlier record: FOO.TXT;2 followed by FOO.TXT;1 leaves the first. Names
    // compare byte by byte, so two that differ in case both stay.
    std::stable_sort(out.begin(), out.end(),
                     [](const Entry& a, const Entry& b) { return a.name < b.name; });
    // A name recorded twice (two versions of a file) shows the first record only.
    out.erase(std::unique(out.begin(), out.end(),
                          [](const Entry& a, const Entry& b) { return a.name == b.name; }),
              out.end());
    return out;
  }

  // Needs the entry already stored, since pathOf() looks it up by index. A directory must not
  // start at the sector of one of its ancestors, the root included; its own extent is left to
  // checkDirectoryExtent(). A file must end inside the image, but the sector recorded for an empty
  // one is ignored.
  base::Status checkChild(uint32_t index) const {
    const Entry& e = entries_[index];
    if (e.directory) {
      for (uint32_t up = e.parent;; up = entries_[up].parent) {
        if (entries_[up].firstSector == e.firstSector) {
          return fault("a directory loop: the record of " + pathOf(index) + " leads back to " +
                       pathOf(up) + " (sector " + std::to_string(e.firstSector) + ")");
        }
        if (up == 0) break;
      }
      return base::okStatus();
    }
    const uint64_t end = static_cast<uint64_t>(e.firstSector) + sectorsFor(e.sizeBytes);
    if (e.sizeBytes > 0 && end > available_) {
      return fault("the file " + pathOf(index) + " lies past the end of the image (its extent " +
                   "ends at sector " + std::to_string(end - 1) + "; the image has " +
                   std::to_string(available_) + " sectors)");
    }
    return base::okStatus();
  }

 private:
  const std::string& path_;
  std::vector<Entry>& entries_;
  uint32_t available_;
};

}  // namespace

// Works in steps that lean on each other: format, Source, volume descriptor, tree. readSectors()
// needs the layout in Source, and the walk needs the root's extent from the descriptor. An error
// returns at once and drops the half-built image along with its descriptor.
base::Expected<std::shared_ptr<const Image>> Image::open(const std::string& path) {
  quietLibrary();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return base::Error{systemError(path, "cannot open")};
  const std::optional<Format> format = probe(path);
  if (!format) {
    return base::Error{path +
                       " is not a CD image: it holds neither an ISO 9660 volume (\"CD001\" at "
                       "sector 16) nor a CUE sheet"};
  }
  std::shared_ptr<Image> image(new Image());
  image->path_ = path;
  image->format_ = *format;
  Source& source = *image->source_;
  std::string binPath;  // for a CUE sheet
  if (*format == Format::kIso) {
    source.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (source.fd < 0) return base::Error{systemError(path, "cannot open")};
    source.availableSectors =
        static_cast<uint32_t>(std::min<uint64_t>(st.st_size / kSectorBytes, UINT32_MAX));
  } else {
    auto sheet = readCueSheet(path);
    if (!sheet) return sheet.error();
    source.fd = ::open(sheet->binPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (source.fd < 0) return base::Error{systemError(sheet->binPath, "cannot open")};
    source.sectorBytes = sheet->sectorBytes;
    // Sync pattern (12 bytes) and header (4) come before a raw mode 1 sector's data.
    source.dataOffset = sheet->sectorBytes == kSectorBytes ? 0 : 16;
    source.availableSectors = sheet->availableSectors;
    binPath = sheet->binPath;
  }

  // The primary volume descriptor, after any boot record before it.
  iso9660_pvd_t pvd;
  bool found = false;
  // Looks at sectors 16 to 47 at most. A sector without the standard identifier, or the
  // terminating descriptor, ends the search early.
  for (uint32_t s = kFirstDescriptor; s < kFirstDescriptor + kMaxDescriptors; ++s) {
    uint8_t sector[kSectorBytes];
    if (auto status = image->readSectors(s, 1, sector); !status) {
      return base::Error{path + " is a damaged CD image: it ends before its primary volume " +
                         "descriptor"};
    }
    std::memcpy(&pvd, sector, sizeof pvd);
    if (std::memcmp(pvd.id, ISO_STANDARD_ID, sizeof pvd.id) != 0) break;
    if (pvd.type == ISO_VD_PRIMARY) {
      found = true;
      break;
    }
    if (pvd.type == ISO_VD_END) break;
  }
  if (!found) {
    return base::Error{path + " is a damaged CD image: it has no primary volume descriptor"};
  }
  // Extents are recorded in logical blocks; they can be used as sector numbers here because the
  // two sizes are equal.
  if (iso9660_get_pvd_block_size(&pvd) != static_cast<int>(kSectorBytes)) {
    return base::Error{path + " is a damaged CD image: its blocks are of " +
                       std::to_string(iso9660_get_pvd_block_size(&pvd)) + " bytes, not of 2048"};
  }
  const uint32_t volumeSectors = static_cast<uint32_t>(from_733(pvd.volume_space_size));
  // An image cut short is reported here, before the walk could meet an extent beyond the end and
  // blame a directory or file for it.
  if (volumeSectors > source.availableSectors) {
    const std::string counts = "its volume has " + std::to_string(volumeSectors) +
                               " sectors, the " +
                               (binPath.empty() ? std::string("file") : "BIN " + binPath) +
                               " holds only " + std::to_string(source.availableSectors);
    if (binPath.empty()) {
      return base::Error{path + " is a damaged CD image: it is cut short (" + counts + ")"};
    }
    return base::Error{path + ": its BIN is shorter than the sheet needs (" + counts + ")"};
  }
  // libiso9660 allocates this string, so it is copied and then freed here.
  const char* volumeId = iso9660_get_volume_id(&pvd);
  if (volumeId != nullptr) {
    image->volumeId_ = volumeId;
    std::free(const_cast<char*>(volumeId));
  }

  Entry root;
  root.directory = true;
  root.firstSector = from_733(pvd.root_directory_record.extent);
  root.sizeBytes = from_733(pvd.root_directory_record.size);
  root.time = recordTime(pvd.root_directory_record.recording_time);
  // The root must be entry 0: pathOf() and checkChild() stop climbing there.
  image->entries_.push_back(root);

  TreeWalk walk(path, image->entries_, source.availableSectors);
  std::deque<uint32_t> pending{0};
  std::vector<uint8_t> bytes;
  while (!pending.empty()) {
    const uint32_t index = pending.front();
    pending.pop_front();
    if (++image->directoryCount_ > kMaxDirectories) {
      return walk.fault("it claims more than " + std::to_string(kMaxDirectories) + " directories");
    }
    if (auto status = walk.checkDirectoryExtent(index); !status) return status.error();
    // Used only before the push_back below, which may move the entries; after parse() the entry is
    // reached by index again.
    const Entry& dir = image->entries_[index];
    bytes.assign(static_cast<std::size_t>(sectorsFor(dir.sizeBytes)) * kSectorBytes, 0);
    if (auto status = image->readSectors(dir.firstSector, sectorsFor(dir.sizeBytes), bytes.data());
        !status) {
      return status.error();
    }
    auto children = walk.parse(index, bytes);
    if (!children) return children.error();
    // Children go in as one block, which is what lets firstChild and childCount describe them:
    // three children appended to 10 entries give firstChild 10 and childCount 3.
    const auto first = static_cast<uint32_t>(image->entries_.size());
    image->entries_[index].firstChild = first;
    image->entries_[index].childCount = static_cast<uint32_t>(children->size());
    for (Entry& child : *children) image->entries_.push_back(std::move(child));
    // Checked after the append, because checkChild() works on stored entries, and queued after the
    // check, so a looping directory is not walked.
    for (uint32_t i = first; i < image->entries_.size(); ++i) {
      if (auto status = walk.checkChild(i); !status) return status.error();
      if (image->entries_[i].directory) pending.push_back(i);
    }
  }
  return std::shared_ptr<const Image>(std::move(image));
}

// The entry must come from this image, as its index range is applied to this image's vector. A
// file gives an empty span.
std::span<const Entry> Image::children(const Entry& directory) const {
  if (!directory.directory) return {};
  return std::span<const Entry>(entries_).subspan(directory.firstChild, directory.childCount);
}

// A linear search in name order. Where names differ in case alone, the first in byte order wins,
// so README is found before readme.
const Entry* Image::child(const Entry& directory, std::string_view name) const {
  for (const Entry& e : children(directory)) {
    if (sameIgnoringCase(e.name, name)) return &e;
  }
  return nullptr;
}

// No components gives the root. A file in the middle of the path has no children, so looking up
// the next name gives nullptr.
const Entry* Image::find(std::span<const std::string_view> components) const {
  const Entry* at = &root();
  for (const std::string_view name : components) {
    at = child(*at, name);
    if (at == nullptr) return nullptr;
  }
  return at;
}

// Both slashes separate, and empty parts are dropped: "\DATA//A.TXT" gives DATA and A.TXT, while
// "" or "/" gives the root.
const Entry* Image::find(std::string_view path) const {
  std::vector<std::string_view> components;
  while (!path.empty()) {
    const std::size_t sep = path.find_first_of("/\\");
    if (sep != 0) components.push_back(path.substr(0, sep));
    if (sep == std::string_view::npos) break;
    path.remove_prefix(sep + 1);
  }
  return find(components);
}

// Stops at the file's end: at offset 3000 of a 3500-byte file, asking for 4096 delivers 500. At
// the end or past it the result is 0, not an error.
base::Expected<std::size_t> Image::read(const Entry& file, uint64_t offset, void* buffer,
                                        std::size_t count) const {
  if (file.directory) return base::Error{path_ + ": " + file.name + " is a directory"};
  if (offset >= file.sizeBytes) return std::size_t{0};
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<uint64_t>(count, file.sizeBytes - offset));
  auto* out = static_cast<uint8_t*>(buffer);
  if (source_->contiguous()) {
    if (!readFully(source_->fd, out, wanted,
                   static_cast<uint64_t>(file.firstSector) * kSectorBytes + offset)) {
      return base::Error{systemError(path_, "cannot read")};
    }
    return wanted;
  }
  // A raw BIN's sectors come one by one; the first and the last may be cut.
  std::vector<uint8_t> sectors;
  std::size_t done = 0;
  // Takes up to 64 sectors a round. With offset 3000 and 2000 bytes wanted, the start is sector 1
  // of the file with skip 952; 952 + 2000 bytes need 2 sectors, and take is 2000. Later rounds
  // start on a sector boundary, so their skip is 0.
  while (done < wanted) {
    const uint64_t at = offset + done;
    const uint32_t first = file.firstSector + static_cast<uint32_t>(at / kSectorBytes);
    const std::size_t skip = at % kSectorBytes;
    const uint32_t count32 = std::min<uint32_t>(sectorsFor(skip + (wanted - done)), 64);
    sectors.resize(static_cast<std::size_t>(count32) * kSectorBytes);
    if (auto status = readSectors(first, count32, sectors.data()); !status) return status.error();
    const std::size_t take = std::min(sectors.size() - skip, wanted - done);
    std::memcpy(out + done, sectors.data() + skip, take);
    done += take;
  }
  return wanted;
}

// Holds the whole file in memory. The count from read() is not compared with the size, since a
// read from offset 0 returns the full size or an error.
base::Expected<std::string> Image::readAll(const Entry& file) const {
  std::string out(static_cast<std::size_t>(file.sizeBytes), '\0');
  auto n = read(file, 0, out.data(), out.size());
  if (!n) return n.error();
  return out;
}

// Replaces an existing host file. A failure in reading or writing removes it, so that no partial
// copy is left behind.
base::Status Image::copyOut(const Entry& file, const std::string& hostPath) const {
  if (file.directory) return base::Error{path_ + ": " + file.name + " is a directory"};
  const int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return base::Error{systemError(hostPath, "cannot create")};
  // Takes a finished error, so errno has been turned into text before close and unlink can change
  // it.
  auto fail = [&](base::Error error) -> base::Status {
    ::close(fd);
    ::unlink(hostPath.c_str());
    return error;
  };
  std::vector<uint8_t> chunk(kCopyChunkBytes);
  for (uint64_t at = 0; at < file.sizeBytes;) {
    auto n = read(file, at, chunk.data(), chunk.size());
    if (!n) return fail(n.error());
    // write may take fewer bytes than given, so the rest is offered again.
    for (std::size_t done = 0; done < *n;) {
      const ssize_t w = ::write(fd, chunk.data() + done, *n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return fail(base::Error{systemError(hostPath, "cannot write")});
      done += static_cast<std::size_t>(w);
    }
    // Moves forward in every round: `at` was below the file's size, so read() returned at least
    // one byte.
    at += *n;
  }
  // Set after the last write, which would change the modification time again. The access time is
  // left alone, and a failure to set the time does not fail the copy.
  const timespec times[2] = {{0, UTIME_OMIT}, {file.time, 0}};
  ::futimens(fd, times);
  // Some file systems report a failed write at close. `fail` is not used here, since it would
  // close the descriptor a second time.
  if (::close(fd) != 0) {
    ::unlink(hostPath.c_str());
    return base::Error{systemError(hostPath, "cannot write")};
  }
  return base::okStatus();
}

}  // namespace cdimage
