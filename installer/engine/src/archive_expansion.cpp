#include "engine/archive_expansion.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "dcl/explode.h"
#include "engine/archive_loading.h"
#include "pc/dos.h"
#include "screenlib/dos.h"

unsigned ArchiveReadCallback(char* buffer, unsigned* size, void* param) {
  auto* state = static_cast<ArchiveExpansionState*>(param);
  // Once a chunk has produced more than its header allows, the rest of it is of no use.
  if (state->inputRemaining == 0 || state->outputPosition > state->expandedLength) {
    *size = 0;
    return 0;
  }
  const unsigned n = std::min(*size, state->inputRemaining);
  std::memcpy(buffer, state->inputBuffer + state->inputPosition, n);
  state->inputPosition += n;
  state->inputRemaining -= n;
  *size = n;
  return n;
}

void ArchiveWriteCallback(char* buffer, unsigned* size, void* param) {
  auto* state = static_cast<ArchiveExpansionState*>(param);
  if (state->outputPosition < state->expandedLength) {
    const uint32_t n = std::min(*size, state->expandedLength - state->outputPosition);
    std::memcpy(state->outputBuffer + state->outputPosition, buffer, n);
  }
  state->outputPosition +=
      std::min(*size, std::numeric_limits<uint32_t>::max() - state->outputPosition);
}

namespace {

// A chunk header is read together with what follows it, in one piece: the compressed bytes of a
// small member and the members after it come with it. Compressed bytes that go on past that
// piece are read straight into place.
constexpr uint32_t kReadAheadBytes = 8 * 1024;

class DosArchiveInput : public archive::ArchiveInput {
 public:
  explicit DosArchiveInput(int32_t handle, ArchiveSlot& slot) : handle_(handle), slot_(slot) {}
  uint64_t size() const override { return slot_.fileSize; }
  bool readAt(uint64_t offset, void* buffer, uint32_t count) override {
    auto* out = static_cast<uint8_t*>(buffer);
    if (offset >= slot_.readAheadStart && offset - slot_.readAheadStart < slot_.readAheadBytes) {
      const uint64_t at = offset - slot_.readAheadStart;
      const uint32_t n =
          static_cast<uint32_t>(std::min<uint64_t>(count, slot_.readAheadBytes - at));
      std::memcpy(out, slot_.readAhead.data() + at, n);
      out += n;
      offset += n;
      count -= n;
    }
    if (count == 0) return true;
    if (count >= kReadAheadBytes) return readFromFile(offset, out, count) == count;
    slot_.readAhead.resize(kReadAheadBytes);
    slot_.readAheadBytes = 0;
    const uint32_t got = readFromFile(offset, slot_.readAhead.data(), kReadAheadBytes);
    slot_.readAheadStart = offset;
    slot_.readAheadBytes = got;
    if (got < count) return false;
    std::memcpy(out, slot_.readAhead.data(), count);
    return true;
  }

 private:
  // The count read at `offset`; 0 when the file cannot be read there.
  uint32_t readFromFile(uint64_t offset, void* buffer, uint32_t count) {
    if (pc::dos::seek(handle_, static_cast<int64_t>(offset), pc::dos::SeekFrom::kStart) !=
        static_cast<int64_t>(offset)) {
      return 0;
    }
    return dosRead(handle_, buffer, count);
  }

  int32_t handle_;
  ArchiveSlot& slot_;
};

struct Expansion {
  std::unique_ptr<char[]> workArea{new char[dcl::kExplodeWorkAreaBytes]};
  ArchiveExpansionState state;
};

int expandWithCallbacks(const archive::ChunkHeader& header, const uint8_t* in, uint8_t* out,
                        uint32_t* produced, void* context) {
  auto* x = static_cast<Expansion*>(context);
  ArchiveExpansionState& s = x->state;
  s = ArchiveExpansionState{};
  s.inputBuffer = const_cast<uint8_t*>(in);
  s.outputBuffer = out;
  s.inputRemaining = header.compressedLength;
  s.expandedLength = header.expandedLength;
  s.bufferCapacity = header.bufferCapacity;
  s.crcField = header.crc32;
  const int result = dcl::explode(ArchiveReadCallback, ArchiveWriteCallback, x->workArea.get(), &s);
  *produced = s.outputPosition;
  return result;
}

// The chunk buffers of the member read last, kept for the next member.
archive::MemberReader::Buffers spareReaderBuffers;

}  // namespace

struct ArchiveMemberReader::Impl {
  Impl(int32_t handle, ArchiveSlot& slot, const archive::ArchiveEntry& entry)
      : input(handle, slot),
        reader(input, std::string(slot.name.view()), entry, expandWithCallbacks, &expansion),
        member(std::string(slot.name.view()) + ": member " + std::string(entry.name.view())) {}
  DosArchiveInput input;
  Expansion expansion;
  archive::MemberReader reader;
  std::string member;    // archive and member, for messages
  std::string crcFault;  // set once a chunk fails its CRC
};

ArchiveMemberReader::ArchiveMemberReader(int32_t handle, uint32_t entryIndex) {
  if (handle < 0 || handle >= kArchiveSlotCount || entryIndex >= archiveState.entryCount) {
    archiveStop("ARCHIVE: no such member in the archive directory", 1);
  }
  impl_ = std::make_unique<Impl>(handle, archiveState.slots[static_cast<std::size_t>(handle)],
                                 archiveState.entries[entryIndex]);
  impl_->reader.adoptBuffers(std::move(spareReaderBuffers));
}

ArchiveMemberReader::~ArchiveMemberReader() {
  if (impl_) spareReaderBuffers = impl_->reader.releaseBuffers();
}

ArchiveMemberReader::Step ArchiveMemberReader::next() {
  if (!impl_->crcFault.empty()) return Step::kDamaged;
  const Step step = impl_->reader.next();
  if (step != Step::kChunk) return step;
  // Most damage inside a DCL stream still decodes to the right length, only to other bytes;
  // the chunk's CRC-32 is what tells. A tool that recorded no CRC leaves the field 0 (which is
  // also the CRC of an empty chunk), so such archives are taken as they are.
  const uint32_t recorded = impl_->reader.header().crc32;
  if (recorded != 0 && archive::chunkCrc32({data(), size()}) != recorded) {
    impl_->crcFault = impl_->member + ", chunk " + std::to_string(chunkNumber()) +
                      ": the expanded bytes do not match the CRC-32 of the chunk header";
    return Step::kDamaged;
  }
  return step;
}
const uint8_t* ArchiveMemberReader::data() const {
  return impl_->reader.data();
}
uint32_t ArchiveMemberReader::size() const {
  return impl_->reader.size();
}
uint32_t ArchiveMemberReader::chunkNumber() const {
  return impl_->reader.chunkNumber();
}
const std::string& ArchiveMemberReader::error() const {
  return impl_->crcFault.empty() ? impl_->reader.error() : impl_->crcFault;
}
