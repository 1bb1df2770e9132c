/*
 * Implements the archive's byte access over a memory block or a C stream. Reads are refused unless
 * the whole range lies within the size, which FileInput measures once when it is made.
 */
#include "archive/io.h"

#include <cstring>

namespace archive {

bool MemoryInput::readAt(uint64_t offset, void* buffer, uint32_t count) {
  // Comparing with the bytes left, rather than adding offset and count, keeps a huge offset from
  // wrapping past the check.
  if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
  if (count > 0) std::memcpy(buffer, bytes_.data() + offset, count);
  return true;
}

FileInput::FileInput(std::FILE* file) : file_(file) {
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    const long end = std::ftell(file_);
    // If the size cannot be found it stays 0, and every read of one or more bytes then fails.
    if (end > 0) size_ = static_cast<uint64_t>(end);
  }
}

bool FileInput::readAt(uint64_t offset, void* buffer, uint32_t count) {
  if (offset > size_ || count > size_ - offset) return false;
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(buffer, 1, count, file_) == count;
}

bool MemoryOutput::write(const void* data, std::size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
  return true;
}

bool MemoryOutput::writeAt(uint64_t offset, const void* data, std::size_t size) {
  // Only replaces bytes already written; it never extends the archive.
  if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
  if (size > 0) std::memcpy(bytes_.data() + offset, data, size);
  return true;
}

bool FileOutput::write(const void* data, std::size_t size) {
  return std::fwrite(data, 1, size, file_) == size;
}

bool FileOutput::writeAt(uint64_t offset, const void* data, std::size_t size) {
  const long here = std::ftell(file_);
  if (here < 0 || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
  const bool ok = std::fwrite(data, 1, size, file_) == size;
  // Goes back even after a failed write, so that later write() calls go on where appending
  // stopped.
  return std::fseek(file_, here, SEEK_SET) == 0 && ok;
}

}  // namespace archive
