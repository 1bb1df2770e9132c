/*
 * Answers how large and how full a drive is and keeps that answer current as files change size. A
 * drive with a size limit is measured by counting the files below its host root once; the total is
 * cached in dosState.usage, and accountResize then adjusts it by whole clusters. A drive without a
 * limit is asked of the host each time. diskFree turns the result into DOS cluster counts.
 */
#include <sys/statvfs.h>

#include <algorithm>

#include "dos_state.h"
#include "machine/drive_space.h"

namespace pc::dos {

using namespace detail;

namespace {

using machine::clusterBytesFor;

// The drive must exist and have a size limit, since both are dereferenced unchecked. The reference
// points into the cache, so accountResize changes the stored total through it.
uint64_t& usedBytes(int drive) {
  const machine::Drive* d = driveOf(drive);
  DriveUsage& usage = dosState.usage[drive - 1];
  if (!usage.known) {
    usage.usedBytes = machine::usedBytesBelow(d->hostRoot, clusterBytesFor(*d->sizeLimitBytes));
    usage.known = true;
  }
  return usage.usedBytes;
}

}  // namespace

namespace detail {

uint64_t roundUp(uint64_t size, uint64_t cluster) {
  // With 4096-byte clusters, 0 stays 0, 1 becomes 4096 and 4097 becomes 8192.
  return (size + cluster - 1) / cluster * cluster;
}

bool hasLimit(int drive) {
  const machine::Drive* d = driveOf(drive);
  return d != nullptr && d->sizeLimitBytes.has_value();
}

Space spaceOf(int drive) {
  Space out;
  const machine::Drive* d = driveOf(drive);
  if (d->sizeLimitBytes) {
    out.capacity = *d->sizeLimitBytes;
    out.cluster = clusterBytesFor(out.capacity);
    const uint64_t used = usedBytes(drive);
    // Files can already exceed the limit; the unsigned subtraction would then wrap to a huge free
    // space.
    out.free = used >= out.capacity ? 0 : out.capacity - used;
    return out;
  }
  struct statvfs vfs;
  if (::statvfs(d->hostRoot.c_str(), &vfs) == 0) {
    out.capacity = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    out.free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  }
  out.cluster = clusterBytesFor(out.capacity);
  return out;
}

void accountResize(int drive, uint64_t before, uint64_t after) {
  if (!hasLimit(drive)) return;
  const uint64_t cluster = clusterBytesFor(*driveOf(drive)->sizeLimitBytes);
  uint64_t& used = usedBytes(drive);
  const uint64_t oldUse = roundUp(before, cluster);
  const uint64_t newUse = roundUp(after, cluster);
  // With 4096-byte clusters, growing from 5000 to 9000 bytes goes from 8192 to 12288 and adds
  // 4096, while growing from 5000 to 8000 adds nothing. A shrink larger than the total stops at 0
  // instead of wrapping.
  used = newUse >= oldUse ? used + (newUse - oldUse)
                          : (used >= oldUse - newUse ? used - (oldUse - newUse) : 0);
}

}  // namespace detail

DiskFree diskFree(int drive) {
  if (drive == 0) drive = dosState.currentDrive;
  const DiskFree invalid{0xFFFF, 0, 0, 0};
  const machine::Drive* d = driveOf(drive);
  if (d == nullptr) return invalid;
  if (d->isImage()) return imageDiskFree(*d);
  int attempts = 0;
  while (true) {
    struct stat st;
    if (::stat(d->hostRoot.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) break;
    // The root is checked again for as long as this returns true.
    if (!retryAfterCriticalError(kErrNotReady, attempts)) return invalid;
  }
  const Space space = spaceOf(drive);
  DiskFree out;
  out.bytesPerSector = kSectorBytes;
  out.sectorsPerCluster = static_cast<uint16_t>(space.cluster / kSectorBytes);
  // The cap comes before the narrowing to 16 bits, so a large drive reports kMaxClusters rather
  // than a wrapped count.
  out.totalClusters = static_cast<uint16_t>(std::min(space.capacity / space.cluster, kMaxClusters));
  // A CD has no room to give, whatever the host directory behind it has; otherwise the
  // install-path screen would offer the CD as a destination.
  out.availableClusters =
      d->cd ? 0 : static_cast<uint16_t>(std::min(space.free / space.cluster, kMaxClusters));
  return out;
}

int deviceAttributes(int drive) {
  if (drive == 0) drive = dosState.currentDrive;
  const machine::Drive* d = driveOf(drive);
  if (d == nullptr) return -1;
  return d->cd || d->isImage() ? 0x1000 : 0x0800;
}

void setCriticalErrorHandler(CriticalErrorHandler handler) {
  dosState.critical = handler;
}

}  // namespace pc::dos
