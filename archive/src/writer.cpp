#include "archive/writer.h"

#include <cctype>
#include <cstring>
#include <limits>

#include "base/little_endian.h"

namespace archive {
namespace {

std::string upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

constexpr uint64_t kLargestOffset = std::numeric_limits<uint32_t>::max();

}  // namespace

ArchiveWriter::ArchiveWriter(ArchiveOutput& output, dcl::LiteralMode mode,
                             dcl::DictionarySize dictionary, int level, int threads)
    : output_(output),
      mode_(mode),
      dictionary_(dictionary),
      level_(level),
      threads_(threads),
      chunk_(kChunkBytes) {
  directories_.emplace_back(".");
  const uint8_t placeholder[kHeaderBytes] = {};
  put(placeholder, sizeof placeholder);
}

base::Status ArchiveWriter::fail(const std::string& what) {
  failed_ = true;
  return base::Error{what};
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
  if (offset_ > kLargestOffset) return fail("the archive grows beyond 4 GiB");
  entry.firstChunkOffset = static_cast<uint32_t>(offset_);

  uint64_t total = 0;
  for (;;) {
    uint32_t filled = 0;
    while (filled < kChunkBytes) {
      auto got = source(chunk_.data() + filled, kChunkBytes - filled);
      if (!got) return fail(got.error().message);
      if (*got == 0) break;
      filled += *got;
    }
    total += filled;
    if (total > std::numeric_limits<uint32_t>::max()) {
      return fail("member " + std::string(name) + " is larger than 4 GiB");
    }
    if (!imploder_) {
      imploder_ = std::make_unique<dcl::Imploder>(
          mode_, dictionary_,
          [this](const uint8_t* bytes, std::size_t n) {
            packed_.insert(packed_.end(), bytes, bytes + n);
          },
          level_, threads_);
    }
    packed_.clear();
    imploder_->write(chunk_.data(), filled);
    imploder_->finish();
    imploder_->reset();
    const std::vector<uint8_t>& packed = packed_;
    ChunkHeader header;
    header.compressedLength = static_cast<uint32_t>(packed.size());
    header.expandedLength = filled;
    header.bufferCapacity = kChunkBytes;
    header.crc32 = chunkCrc32(std::span<const uint8_t>(chunk_.data(), filled));
    uint8_t raw[kChunkHeaderBytes];
    writeChunkHeader(header, raw);
    if (!put(raw, sizeof raw) || !put(packed.data(), packed.size())) {
      return fail("cannot write the archive");
    }
    if (onChunk) onChunk(filled);
    // A member ends with its first chunk short of a full one, an empty one if need be.
    if (filled < kChunkBytes) break;
  }
  entry.expandedSize = static_cast<uint32_t>(total);
  entries_.push_back(entry);
  currentHasMember_ = true;
  return base::okStatus();
}

base::Status ArchiveWriter::finish() {
  if (failed_) return base::Error{"the archive is incomplete"};
  if (!currentHasMember_ && directories_.size() > 1) {
    return fail("directory " + std::string(directories_.back().view()) +
                " has no member; an archive cannot record an empty directory");
  }
  const uint64_t tablesBytes =
      entries_.size() * kEntryBytes + directories_.size() * kDirectoryNameBytes;
  if (offset_ + tablesBytes > kLargestOffset) return fail("the archive grows beyond 4 GiB");
  const auto entryOffset = static_cast<uint32_t>(offset_);
  for (const ArchiveEntry& e : entries_) {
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
