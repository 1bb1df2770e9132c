// The calls of the virtual DOS that read a drive whose CD is an image file: the entries come from
// the image's index and the bytes from the image, never from a host path. Everything that would
// change the drive is refused before it gets here, since an image drive is read-only.

#include <algorithm>
#include <climits>

#include "cdimage/image.h"
#include "dos_state.h"
#include "machine/drive_space.h"
#include "machine/image_drive.h"

namespace pc::dos::detail {

namespace {

const machine::ImageView& viewOf(int drive) {
  return *driveOf(drive)->imageView;
}

machine::DosDateTime wordsOf(const cdimage::Entry& entry) {
  return machine::dosDateTimeFromHost(entry.time);
}

}  // namespace

int openImageFile(const Resolution& found, OpenMode mode, int* error) {
  const int drive = found.dosPath.drive;
  // A handle asked for writing is given, as on a write-protected disk; its writes are refused.
  return allocateHandle(-1, drive, mode != OpenMode::kRead, error, found.imageEntry);
}

int32_t readImageFile(OpenFile& file, void* buffer, uint32_t count, int* error) {
  const uint32_t wanted = std::min<uint32_t>(count, INT32_MAX);
  auto n = viewOf(file.drive).image().read(*file.imageEntry, file.imagePosition, buffer, wanted);
  if (!n) return failCount(error, kErrAccessDenied);
  file.imagePosition += *n;
  return static_cast<int32_t>(*n);
}

int64_t seekImageFile(OpenFile& file, int64_t offset, SeekFrom from) {
  const int64_t base = from == SeekFrom::kStart ? 0
                       : from == SeekFrom::kCurrent
                           ? static_cast<int64_t>(file.imagePosition)
                           : static_cast<int64_t>(file.imageEntry->sizeBytes);
  if (offset < 0 && -offset > base) return -1;
  file.imagePosition = static_cast<uint64_t>(base + offset);
  return static_cast<int64_t>(file.imagePosition);
}

void imageFileTime(const OpenFile& file, uint16_t& time, uint16_t& date) {
  const machine::DosDateTime words = wordsOf(*file.imageEntry);
  time = words.time;
  date = words.date;
}

uint8_t imageAttributes(const cdimage::Entry& entry, bool root) {
  uint8_t attributes = entry.directory ? kAttrDirectory : kAttrArchive | kAttrReadOnly;
  if (!root && entry.hidden) attributes |= kAttrHidden;
  return attributes;
}

bool findFirstInImage(const Resolution& directory, const machine::DosPath& directoryPath,
                      const std::string& namePattern, uint8_t attributes, FindState& state) {
  const int drive = directoryPath.drive;
  const machine::ImageView& view = viewOf(drive);
  auto add = [&](const std::string& name, const cdimage::Entry& entry, uint8_t entryAttributes) {
    state.entries.push_back(searchEntry(name, entryAttributes, wordsOf(entry), entry.sizeBytes));
  };
  const cdimage::Entry& here = *directory.imageEntry;
  if (!directoryPath.isRoot() && (attributes & kAttrDirectory)) {
    if (machine::matchesWildcard(namePattern, ".")) add(".", here, kAttrDirectory);
    if (machine::matchesWildcard(namePattern, ".."))
      add("..", view.image().parent(here), kAttrDirectory);
  }
  for (const machine::ImageDosEntry& e : view.list(here)) {
    if (!machine::matchesWildcard(namePattern, e.dosName)) continue;
    uint8_t entryAttributes = imageAttributes(*e.entry, false);
    if (e.hidden) entryAttributes |= kAttrHidden;
    if (!searchWants(entryAttributes, attributes)) continue;
    add(e.dosName, *e.entry, entryAttributes);
  }
  return true;
}

DiskFree imageDiskFree(const machine::Drive& drive) {
  // The image file's size is the disc's capacity, and none of it is free.
  struct stat st;
  const uint64_t capacity =
      ::stat(drive.hostRoot.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  const uint64_t cluster = machine::clusterBytesFor(capacity);
  DiskFree out;
  out.bytesPerSector = kSectorBytes;
  out.sectorsPerCluster = static_cast<uint16_t>(cluster / kSectorBytes);
  out.totalClusters = static_cast<uint16_t>(std::min(capacity / cluster, kMaxClusters));
  out.availableClusters = 0;
  return out;
}

}  // namespace pc::dos::detail
