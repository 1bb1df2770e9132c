#pragma once

// Archive bytes in memory or in a host file, for the tools, the tests and the fuzz targets.

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "archive/member_reader.h"

namespace archive {

class MemoryInput : public ArchiveInput {
 public:
  explicit MemoryInput(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  bool readAt(uint64_t offset, void* buffer, uint32_t count) override;

 private:
  std::span<const uint8_t> bytes_;
};

// Reads an open host file; the caller keeps it open and closes it.
class FileInput : public ArchiveInput {
 public:
  explicit FileInput(std::FILE* file);
  uint64_t size() const override { return size_; }
  bool readAt(uint64_t offset, void* buffer, uint32_t count) override;

 private:
  std::FILE* file_;
  uint64_t size_ = 0;
};

// Where an archive is written: appended to, and patched once the tables' offsets are known.
class ArchiveOutput {
 public:
  virtual ~ArchiveOutput() = default;
  virtual bool write(const void* data, std::size_t size) = 0;
  virtual bool writeAt(uint64_t offset, const void* data, std::size_t size) = 0;
};

class MemoryOutput : public ArchiveOutput {
 public:
  bool write(const void* data, std::size_t size) override;
  bool writeAt(uint64_t offset, const void* data, std::size_t size) override;
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class FileOutput : public ArchiveOutput {
 public:
  explicit FileOutput(std::FILE* file) : file_(file) {}
  bool write(const void* data, std::size_t size) override;
  bool writeAt(uint64_t offset, const void* data, std::size_t size) override;

 private:
  std::FILE* file_;
};

}  // namespace archive
