#pragma once

// Expansion of archive members: the expansion state that the DCL callbacks share, the callbacks
// themselves, and the member reader that ExtractMember walks chunk by chunk.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/member_reader.h"

// The chunk header's nine words once read: the first four are replaced by the buffers and the
// positions, the rest are kept as the header gives them.
struct ArchiveExpansionState {
  uint8_t* inputBuffer = nullptr;
  uint8_t* outputBuffer = nullptr;
  uint32_t inputPosition = 0;
  // Bytes explode has produced; it may run past expandedLength, and what lies beyond is counted
  // but not stored, so that an overlong chunk is reported instead of overrunning the buffer.
  uint32_t outputPosition = 0;
  uint32_t inputRemaining = 0;  // the compressed length, counted down
  uint32_t expandedLength = 0;  // the size of the output buffer
  uint32_t bufferCapacity = 0;
  uint32_t crcField = 0;
  uint32_t spare = 0;
};

// explode's callbacks, with the expansion state as their parameter.
unsigned ArchiveReadCallback(char* buffer, unsigned* size, void* state);
void ArchiveWriteCallback(char* buffer, unsigned* size, void* state);

// Reads one member of the archive whose directory is in memory: seeks to its first chunk, reads
// each chunk header into the expansion state and the compressed bytes into their buffer, and
// runs explode with the callbacks above. Damage comes back as a message with the archive, the
// member and the chunk; the caller turns it into a stop.
class ArchiveMemberReader {
 public:
  ArchiveMemberReader(int32_t handle, uint32_t entryIndex);
  ~ArchiveMemberReader();

  using Step = archive::MemberReader::Step;
  // kChunk: data() and size() hold the chunk's expanded bytes (a last chunk may hold none).
  Step next();
  const uint8_t* data() const;
  uint32_t size() const;
  uint32_t chunkNumber() const;
  const std::string& error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
