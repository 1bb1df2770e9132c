/*
 * Builds an archive front to back: a zeroed header, the compressed chunks, the entry and directory
 * tables, and last the real header over the placeholder. addMember fills chunk buffers from a
 * source and submits them to the encoders; writeOldest takes them back in the order of submission,
 * so the file does not depend on which thread finishes first. Buffers circulate between spare_ and
 * held_. A member belongs to the directory begun last, and once failed_ is set, by an error or by
 * finish, further calls are refused.
 */
#include "archive/writer.h"

#include <cctype>
#include <cstring>
#include <limits>

#include "base/little_endian.h"
#include "chunk_encoders.h"

namespace archive {
namespace {

std::string upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Offsets are stored in 32 bits, so this is the last one an entry or the header can record.
constexpr uint64_t kLargestOffset = std::numeric_limits<uint32_t>::max();

// Enough chunks read ahead that the threads need not wait while the caller reads the next
// member, and few enough that memory stays a megabyte or two a thread.
constexpr std::size_t kChunksHeldPerThread = 3;

}  // namespace

ArchiveWriter::ArchiveWriter(ArchiveOutput& output, dcl::LiteralMode mode,
                             dcl::DictionarySize dictionary, int level, int threads)
    : output_(output),
      threads_(dcl::threadsFor(threads)),
      // One thread writes each chunk as soon as it is read, as the encoder is its own.
      mostChunksHeld_(threads_ == 1 ? 1 : kChunksHeldPerThread * threads_),
      encoders_(std::make_unique<detail::ChunkEncoders>(mode, dictionary, level, threads_)) {
  // Directory 0 takes the members added before any call of beginDirectory.
  directories_.emplace_back(".");
  const uint8_t placeholder[kHeaderBytes] = {};
  put(placeholder, sizeof placeholder);
}

ArchiveWriter::~ArchiveWriter() = default;

base::Status ArchiveWriter::fail(const std::string& what) {
  failed_ = true;
  return base::Error{what};
}

base::Status ArchiveWriter::failMember(std::size_t member, const std::string& what) {
  failedMember_ = member;
  return fail(what);
}

// The chunk returned stays at the back of spare_ until addMember has filled it and moves it to
// held_. A new one is allocated only when none is spare.
detail::Chunk& ArchiveWriter::emptyChunk() {
  if (spare_.empty()) {
    spare_.push_back(std::make_unique<detail::Chunk>());
    spare_.back()->bytes.resize(kChunkBytes);
  }
  return *spare_.back();
}

base::Status ArchiveWriter::writeOldest() {
  std::unique_ptr<detail::Chunk> chunk = std::move(held_.front());
  held_.pop_front();
  encoders_->waitFor(*chunk);
  // An exception from encoding is thrown again here, in the caller's thread, after the writer is
  // marked as failed.
  if (chunk->failure) {
    failed_ = true;
    std::rethrow_exception(chunk->failure);
  }
  // Only now is the chunk's place in the file known, because it depends on the packed sizes of all
  // the chunks before it.
  if (chunk->firstOfMember) {
    if (offset_ > kLargestOffset)
      return failMember(chunk->member, "the archive grows beyond 4 GiB");
    entries_[chunk->member].firstChunkOffset = static_cast<uint32_t>(offset_);
  }
  ChunkHeader header;
  header.compressedLength = static_cast<uint32_t>(chunk->packed.size());
  header.expandedLength = chunk->filled;
  header.bufferCapacity = kChunkBytes;
  header.crc32 = chunk->crc32;
  uint8_t raw[kChunkHeaderBytes];
  writeChunkHeader(header, raw);
  if (!put(raw, sizeof raw) || !put(chunk->packed.data(), chunk->packed.size())) {
    return failMember(chunk->member, "cannot write the archive");
  }
  if (chunk->onChunk) (*chunk->onChunk)(chunk->filled);
  chunk->onChunk.reset();
  spare_.push_back(std::move(chunk));
  return base::okStatus();
}

bool ArchiveWriter::put(const void* data, std::size_t size) {
  if (!output_.write(data, size)) return false;
  offset_ += size;
  return true;
}

base::Status ArchiveWriter::beginDirectory(std::string_view name) {
  if (failed_) return base::Error{"the archive is already incomplete"};
  if (!isDosName(name) || !staysInside(name)) {
    return base::Error{"directory name \"" + std::string(name) + "\" is not a DOS 8.3 name"};
  }
  // Directory 0 may stay empty, so the test applies only once a named directory has been begun.
  if (!currentHasMember_ && directories_.size() > 1) {
    return base::Error{"directory " + std::string(directories_.back().view()) +
                       " has no member; an archive cannot record an empty directory"};
  }
  if (directories_.size() >= kMaxDirectoryNames) {
    return base::Error{"more than 1000 directories"};
  }
  directories_.emplace_back(upper(name));
  currentHasMember_ = false;
  return base::okStatus();
}

base::Status ArchiveWriter::addMember(std::string_view name, const MemberSource& source,
                                      const std::function<void(uint32_t)>& onChunk) {
  if (failed_) return base::Error{"the archive is already incomplete"};
  if (!isDosName(name)) {
    return base::Error{"member name \"" + std::string(name) + "\" is not a DOS 8.3 name"};
  }
  if (entries_.size() >= kMaxEntries) return base::Error{"more than 5000 members"};

  ArchiveEntry entry;
  entry.name.assign(upper(name));
  entry.directoryIndex = static_cast<uint32_t>(directories_.size() - 1);
  const std::size_t member = entries_.size();
  entries_.push_back(entry);  // its size and offset come as its chunks are read and written

  // Shared among the member's chunks, since some may still be held when addMember returns and be
  // written by a later call.
  auto tell = onChunk ? std::make_shared<const std::function<void(uint32_t)>>(onChunk) : nullptr;
  uint64_t total = 0;
  for (bool first = true;; first = false) {
    detail::Chunk& chunk = emptyChunk();
    uint32_t filled = 0;
    // A source may give fewer bytes than asked for; only 0 means its end.
    while (filled < kChunkBytes) {
      auto got = source(chunk.bytes.data() + filled, kChunkBytes - filled);
      if (!got) return failMember(member, got.error().message);
      if (*got == 0) break;
      filled += *got;
    }
    total += filled;
    if (total > std::numeric_limits<uint32_t>::max()) {
      return failMember(member, "member " + std::string(name) + " is larger than 4 GiB");
    }
    chunk.filled = filled;
    chunk.member = member;
    chunk.firstOfMember = first;
    chunk.onChunk = tell;
    // This moves the very chunk that emptyChunk returned. Only the owning pointer changes hands,
    // so the reference stays valid for submit.
    held_.push_back(std::move(spare_.back()));
    spare_.pop_back();
    encoders_->submit(chunk);
    // Chunks already encoded go out at once, so that progress is heard as it is made.
    while (!held_.empty() &&
           (held_.size() >= mostChunksHeld_ || encoders_->isEncoded(*held_.front()))) {
      // With one thread the limit is 1, so each chunk is written before the next is read. With 4
      // threads it is 12: on reaching 12 the loop waits for the oldest and leaves at most 11.
      if (auto s = writeOldest(); !s) return s;
    }
    // A member ends with its first chunk short of a full one, an empty one if need be.
    if (filled < kChunkBytes) break;
  }
  entries_[member].expandedSize = static_cast<uint32_t>(total);
  currentHasMember_ = true;
  return base::okStatus();
}

base::Status ArchiveWriter::finish() {
  if (failed_) return base::Error{"the archive is incomplete"};
  // The tables come after the last chunk and need every firstChunkOffset, so the held chunks go
  // out first.
  while (!held_.empty()) {
    if (auto s = writeOldest(); !s) return s;
  }
  if (!currentHasMember_ && directories_.size() > 1) {
    return fail("directory " + std::string(directories_.back().view()) +
                " has no member; an archive cannot record an empty directory");
  }
  // Checked before any table byte is written, so both table offsets fit in 32 bits.
  const uint64_t tablesBytes =
      entries_.size() * kEntryBytes + directories_.size() * kDirectoryNameBytes;
  if (offset_ + tablesBytes > kLargestOffset) return fail("the archive grows beyond 4 GiB");
  const auto entryOffset = static_cast<uint32_t>(offset_);
  for (const ArchiveEntry& e : entries_) {
    // Zeroed so that a name is followed by NULs. Its field runs from byte 8 to 20, 13 bytes:
    // SETUP.EXE fills 9 and leaves 4 zero.
    uint8_t raw[kEntryBytes] = {};
    base::writeLe32(raw, e.expandedSize);
    base::writeLe32(raw + 4, e.directoryIndex);
    std::memcpy(raw + 8, e.name.c_str(), e.name.size());
    base::writeLe32(raw + 21, e.firstChunkOffset);
    if (!put(raw, sizeof raw)) return fail("cannot write the archive");
  }
  const auto directoryOffset = static_cast<uint32_t>(offset_);
  for (const DirectoryName& d : directories_) {
    uint8_t raw[kDirectoryNameBytes] = {};
    std::memcpy(raw, d.c_str(), d.size());
    if (!put(raw, sizeof raw)) return fail("cannot write the archive");
  }
  uint8_t header[kHeaderBytes];
  base::writeLe32(header, entryOffset);
  base::writeLe32(header + 4, directoryOffset);
  if (!output_.writeAt(0, header, sizeof header)) return fail("cannot write the archive");
  failed_ = true;  // finished: nothing more may be added
  return base::okStatus();
}

}  // namespace archive
