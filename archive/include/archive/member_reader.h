#pragma once

// Walks one member's chunk stream: each chunk header is checked against the file and the
// member, its compressed bytes are expanded, and the expanded bytes are handed to the caller one
// chunk at a time, so memory never grows with the member's size.
//
// Damage is a message naming the archive, the member and the chunk (numbered from 1): a DCL
// error, a chunk that expands to more or fewer bytes than its header says, a chunk header or
// compressed bytes running past the end of the file, an expanded length above 262,144, and
// chunks that add up to more (or, once the member ends, fewer) bytes than its entry gives.
// A chunk whose header gives an expanded length of 0 ends the member whatever its compressed
// bytes hold; archives of other tools store either an empty DCL stream or no bytes there.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/format.h"

namespace archive {

// Random access to the archive's bytes.
class ArchiveInput {
 public:
  virtual ~ArchiveInput() = default;
  virtual uint64_t size() const = 0;
  // Reads exactly `count` bytes at `offset`; false when that is not possible.
  virtual bool readAt(uint64_t offset, void* buffer, uint32_t count) = 0;
};

// Expands one chunk: `in` holds the compressed bytes, `out` has room for the header's expanded
// length. Returns explode()'s result and stores in *produced how many bytes the stream
// expanded to, counting any that did not fit into `out` (those are not stored).
using ChunkExpander = int (*)(const ChunkHeader& header, const uint8_t* in, uint8_t* out,
                              uint32_t* produced, void* context);

// Our own expansion with explode(), memory to memory.
int explodeChunk(const ChunkHeader& header, const uint8_t* in, uint8_t* out, uint32_t* produced,
                 void* context);

// Walks a member's chunk headers without expanding anything, with the reader's checks of where
// chunks lie: the number of bytes its chunks take in the file, headers included.
base::Expected<uint64_t> storedMemberBytes(ArchiveInput& input, std::string_view archiveName,
                                           const ArchiveEntry& entry);

class MemberReader {
 public:
  enum class Step { kChunk, kEnd, kDamaged };

  MemberReader(ArchiveInput& input, std::string archiveName, const ArchiveEntry& entry,
               ChunkExpander expander = explodeChunk, void* expanderContext = nullptr);

  // Reads and expands the next chunk. After kChunk, data() and size() give its expanded bytes
  // (valid until the next call); after kDamaged, error() says what is wrong. kEnd and kDamaged
  // repeat on every later call.
  Step next();

  const uint8_t* data() const { return output_.data(); }
  uint32_t size() const { return header_.expandedLength; }
  const ChunkHeader& header() const { return header_; }
  // The number of the chunk last read, from 1.
  uint32_t chunkNumber() const { return chunk_; }
  // Expanded bytes handed on so far.
  uint64_t produced() const { return produced_; }
  const std::string& error() const { return error_; }

  // The chunk buffers of a reader that is done, for the next one: a walk over a thousand
  // members then allocates (and clears) them once instead of once a member. Every byte that a
  // chunk hands on is written by its own expansion first.
  struct Buffers {
    std::vector<uint8_t> input;
    std::vector<uint8_t> output;
  };
  void adoptBuffers(Buffers&& buffers);
  Buffers releaseBuffers();

 private:
  Step damaged(const std::string& what);

  ArchiveInput& input_;
  std::string archiveName_;
  ArchiveEntry entry_;
  ChunkExpander expander_;
  void* expanderContext_;
  uint64_t offset_;
  uint64_t produced_ = 0;
  uint32_t chunk_ = 0;
  bool ended_ = false;
  ChunkHeader header_;
  std::vector<uint8_t> input_bytes_;
  std::vector<uint8_t> output_;
  std::string error_;
};

}  // namespace archive
