/*
 * Builds complete archives in memory: buildArchive() pulls each member through a sourceOf() reader
 * into one ArchiveWriter and returns the finished bytes, or an empty vector once a writer call
 * fails. patternBytes() supplies repeatable contents, and the two offset readers take the table
 * positions from the first eight bytes of a built archive.
 */
#pragma once

// Small archives built in memory for the archive tests.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/writer.h"
#include "base/little_endian.h"

namespace archive::testing {

using Bytes = std::vector<uint8_t>;

struct Member {
  std::string directory;  // "." for directory 0
  std::string name;
  Bytes bytes;
};

inline MemberSource sourceOf(const Bytes& bytes) {
  // The position is shared, so copies of the returned callable go on from the same place. The
  // bytes are only borrowed and must outlive the source; at their end it returns 0.
  auto at = std::make_shared<std::size_t>(0);
  return [&bytes, at](uint8_t* buffer, uint32_t capacity) -> base::Expected<uint32_t> {
    const std::size_t n = std::min<std::size_t>(capacity, bytes.size() - *at);
    std::copy(bytes.begin() + *at, bytes.begin() + *at + n, buffer);
    *at += n;
    return static_cast<uint32_t>(n);
  };
}

// Members must come grouped by directory, "." first.
inline Bytes buildArchive(const std::vector<Member>& members,
                          dcl::LiteralMode mode = dcl::LiteralMode::kBinary) {
  MemoryOutput out;
  ArchiveWriter writer(out, mode, dcl::DictionarySize::k4096);
  std::string current = ".";
  for (const Member& m : members) {
    if (m.directory != current) {
      if (!writer.beginDirectory(m.directory)) return {};
      current = m.directory;
    }
    if (!writer.addMember(m.name, sourceOf(m.bytes))) return {};
  }
  if (!writer.finish()) return {};
  return out.bytes();
}

inline Bytes patternBytes(std::size_t size, uint32_t seed) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) {
    // Unsigned arithmetic wraps, so one seed gives the same bytes on each run.
    seed = seed * 1103515245u + 12345u;
    // Half text-like, half noise, so that chunks compress but not to nothing.
    out[i] = (i / 512) % 2 ? static_cast<uint8_t>(seed >> 24) : static_cast<uint8_t>('a' + i % 7);
  }
  return out;
}

inline uint32_t entryOffset(const Bytes& archive) {
  return base::readLe32(archive.data());
}
inline uint32_t directoryOffset(const Bytes& archive) {
  return base::readLe32(archive.data() + 4);
}

}  // namespace archive::testing
