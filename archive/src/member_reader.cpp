/*
 * Follows a member's chain of chunks, where each header gives the distance to the next.
 * storedMemberBytes() only adds up the lengths; MemberReader::next() also loads each chunk and has
 * the expander unpack it. The default expander, explodeChunk(), connects explode() to memory
 * through two callbacks that share a MemoryChunk. Once damaged() or a short chunk has set ended_,
 * the reader moves no further.
 */
#include "archive/member_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dcl/explode.h"

namespace archive {
namespace {

struct MemoryChunk {
  const uint8_t* in;
  uint32_t inLeft;
  uint8_t* out;
  uint32_t outCapacity;
  uint32_t produced;
};

unsigned readMemory(char* buffer, unsigned* size, void* param) {
  auto* c = static_cast<MemoryChunk*>(param);
  const unsigned n = std::min(*size, c->inLeft);
  // Hands out whatever is left, at most what explode asks for; 0 tells it that the input has
  // ended, which is also how writeMemory() cuts it off.
  if (n == 0) {
    *size = 0;
    return 0;
  }
  std::memcpy(buffer, c->in, n);
  c->in += n;
  c->inLeft -= n;
  *size = n;
  return n;
}

void writeMemory(char* buffer, unsigned* size, void* param) {
  auto* c = static_cast<MemoryChunk*>(param);
  if (c->produced < c->outCapacity) {
    // Copies only the part that fits: with 10 bytes of room left and 4096 arriving, 10 are stored
    // and all 4096 are counted.
    const uint32_t n = std::min(*size, c->outCapacity - c->produced);
    std::memcpy(c->out + c->produced, buffer, n);
  }
  // Keeps counting past the buffer so that an overlong chunk shows, and stops feeding
  // explode once it does: nothing more of this chunk can be used.
  c->produced += std::min(*size, UINT32_MAX - c->produced);
  if (c->produced > c->outCapacity) c->inLeft = 0;
}

}  // namespace

int explodeChunk(const ChunkHeader& header, const uint8_t* in, uint8_t* out, uint32_t* produced,
                 void*) {
  alignas(8) char work[dcl::kExplodeWorkAreaBytes];
  MemoryChunk c{in, header.compressedLength, out, header.expandedLength, 0};
  const int result = dcl::explode(readMemory, writeMemory, work, &c);
  *produced = c.produced;
  return result;
}

base::Expected<uint64_t> storedMemberBytes(ArchiveInput& input, std::string_view archiveName,
                                           const ArchiveEntry& entry) {
  const uint64_t fileSize = input.size();
  uint64_t offset = entry.firstChunkOffset;
  uint64_t expanded = 0;
  // The loop is bounded even for a damaged file: each further round needs a full 262,144 bytes
  // more, and the total may not pass the entry's 32-bit size, so at most 16,383 full chunks can be
  // followed.
  for (uint32_t chunk = 1;; ++chunk) {
    auto fault = [&](const std::string& what) {
      return base::Error{std::string(archiveName) + ": member " + std::string(entry.name.view()) +
                         ", chunk " + std::to_string(chunk) + ": " + what};
    };
    uint8_t raw[kChunkHeaderBytes];
    if (offset + kChunkHeaderBytes > fileSize || !input.readAt(offset, raw, sizeof raw)) {
      return fault("the chunk header runs past the end of the file");
    }
    const ChunkHeader header = parseChunkHeader(raw);
    offset += kChunkHeaderBytes;
    // Compared with the bytes left after the header, which cannot go below zero since the header
    // was found to fit.
    if (header.compressedLength > fileSize - offset) {
      return fault("the compressed bytes run past the end of the file");
    }
    if (header.expandedLength > kChunkBytes) return fault("the expanded length exceeds 262144");
    expanded += header.expandedLength;
    if (expanded > entry.expandedSize) return fault("the chunks run past the member's size");
    offset += header.compressedLength;
    // A member of 600,000 bytes has chunks of 262,144, 262,144 and 75,712; one of exactly 262,144
    // needs a further chunk of length 0 to end it.
    if (header.expandedLength < kChunkBytes) break;
  }
  return offset - entry.firstChunkOffset;
}

MemberReader::MemberReader(ArchiveInput& input, std::string archiveName, const ArchiveEntry& entry,
                           ChunkExpander expander, void* expanderContext)
    : input_(input),
      archiveName_(std::move(archiveName)),
      entry_(entry),
      expander_(expander),
      expanderContext_(expanderContext),
      offset_(entry.firstChunkOffset) {}

void MemberReader::adoptBuffers(Buffers&& buffers) {
  // What the buffers hold does not matter, since next() resizes and fills them for each chunk it
  // expands.
  input_bytes_ = std::move(buffers.input);
  output_ = std::move(buffers.output);
}

MemberReader::Buffers MemberReader::releaseBuffers() {
  return Buffers{std::move(input_bytes_), std::move(output_)};
}

MemberReader::Step MemberReader::damaged(const std::string& what) {
  error_ = archiveName_ + ": member " + std::string(entry_.name.view()) + ", chunk " +
           std::to_string(chunk_) + ": " + what;
  ended_ = true;
  return Step::kDamaged;
}

MemberReader::Step MemberReader::next() {
  // The message tells the two endings apart: only damaged() sets it, so an empty one means the
  // member ended properly.
  if (ended_) return error_.empty() ? Step::kEnd : Step::kDamaged;
  ++chunk_;
  const uint64_t fileSize = input_.size();
  if (offset_ + kChunkHeaderBytes > fileSize) {
    return damaged("the chunk header runs past the end of the file");
  }
  uint8_t raw[kChunkHeaderBytes];
  if (!input_.readAt(offset_, raw, kChunkHeaderBytes)) {
    return damaged("the chunk header cannot be read");
  }
  header_ = parseChunkHeader(raw);
  const uint64_t dataOffset = offset_ + kChunkHeaderBytes;
  if (header_.compressedLength > fileSize - dataOffset) {
    return damaged("the compressed bytes run past the end of the file");
  }
  if (header_.expandedLength > kChunkBytes) {
    return damaged("the expanded length " + std::to_string(header_.expandedLength) +
                   " exceeds 262144");
  }
  // produced_ is 64 bits wide, so the sum cannot wrap. Checking before the expansion means no work
  // is spent on a chunk that does not belong.
  if (produced_ + header_.expandedLength > entry_.expandedSize) {
    return damaged("the chunks run past the member's size of " +
                   std::to_string(entry_.expandedSize) + " bytes");
  }
  // The next chunk's place comes from the header alone, so an empty last chunk is stepped over
  // without its bytes being read.
  offset_ = dataOffset + header_.compressedLength;

  output_.resize(header_.expandedLength);
  if (header_.expandedLength > 0) {
    input_bytes_.resize(header_.compressedLength);
    if (!input_.readAt(dataOffset, input_bytes_.data(), header_.compressedLength)) {
      return damaged("the compressed bytes cannot be read");
    }
    uint32_t expanded = 0;
    const int result =
        expander_(header_, input_bytes_.data(), output_.data(), &expanded, expanderContext_);
    // Tested before the result: writeMemory() cuts the input off on an overrun, and the error
    // explode may then return would hide the real cause.
    if (expanded > header_.expandedLength) {
      return damaged("expands to more than the " + std::to_string(header_.expandedLength) +
                     " bytes its header gives");
    }
    if (result != dcl::kExplodeOk) return damaged(dcl::explodeResultText(result));
    if (expanded < header_.expandedLength) {
      return damaged("expands to " + std::to_string(expanded) + " bytes, its header gives " +
                     std::to_string(header_.expandedLength));
    }
  }
  produced_ += header_.expandedLength;
  // A short last chunk, even one of 0 bytes, is still returned as kChunk; kEnd comes with the call
  // after it.
  if (header_.expandedLength < kChunkBytes) {
    ended_ = true;
    // Only too few bytes can show here, since too many were refused before expanding. The last
    // chunk is then reported as damage instead of being handed on.
    if (produced_ < entry_.expandedSize) {
      return damaged("the member ends after " + std::to_string(produced_) + " of its " +
                     std::to_string(entry_.expandedSize) + " bytes");
    }
  }
  return Step::kChunk;
}

}  // namespace archive
