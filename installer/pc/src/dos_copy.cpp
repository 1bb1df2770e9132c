#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "dos_state.h"

namespace pc::dos {

using namespace detail;

namespace {

// Whether the host can move the bytes itself: two host files, the target on a drive that takes
// writes as they come (a size limit needs every write counted, write protection its refusal).
bool hostCanCopy(const OpenFile* in, const OpenFile* out) {
  if (in == nullptr || out == nullptr || in->fd < 0 || out->fd < 0 || !out->canWrite) return false;
  const machine::Drive* drive = driveOf(out->drive);
  return drive != nullptr && !drive->readOnly && !hasLimit(out->drive);
}

}  // namespace

CopyCount copyBlock(int source, int target, void* buffer, uint32_t count, int* error) {
  OpenFile* in = handleEntry(source);
  OpenFile* out = handleEntry(target);
  const std::size_t wanted = std::min<uint32_t>(count, INT32_MAX);
  if (wanted > 0 && hostCanCopy(in, out)) {
    ssize_t n = -1;
    loff_t inAt = static_cast<loff_t>(in->position);
    loff_t outAt = static_cast<loff_t>(out->position);
    do {
      n = ::copy_file_range(in->fd, in->positioned ? &inAt : nullptr, out->fd,
                            out->positioned ? &outAt : nullptr, wanted, 0);
    } while (n < 0 && errno == EINTR);
    // A short count is taken as a short read is: the caller asks again for the rest.
    if (n > 0) {
      if (in->positioned) in->position = static_cast<uint64_t>(inAt);
      if (out->positioned) out->position = static_cast<uint64_t>(outAt);
      ++dosState.diskWork;
      in->hostCopied = true;
      out->writtenSinceStamp = true;
      out->written = true;
      return {static_cast<int32_t>(n), static_cast<int32_t>(n)};
    }
    // Nothing copied from a source the host has copied from before: its end.
    if (n == 0 && in->hostCopied) return {};
    // An error may be the source's or the target's, or the file systems may not copy between
    // them (EXDEV, EINVAL, ENOSYS): the block goes through the buffer, where read and write
    // each say what went wrong. So does a first call that copies nothing, since some file
    // systems answer 0 rather than an error; the read tells the end of the file from that.
  }
  CopyCount result;
  result.read = read(source, buffer, static_cast<uint32_t>(wanted), error);
  if (result.read <= 0) return result;
  result.written = std::max(write(target, buffer, static_cast<uint32_t>(result.read)), 0);
  return result;
}

}  // namespace pc::dos
