#pragma once

// Builds a data archive: member data first, chunk by chunk through our implode, then the entry
// table and the directory table, and last the two offsets at the start of the file.
//
// Directory 0 is "."; its members are written straight into the installer's target directory.
// Directories are given in order and each must have a member, since the archive records a
// directory only where the entries' directory index changes.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/format.h"
#include "archive/io.h"
#include "dcl/implode.h"

namespace archive {

namespace detail {
struct Chunk;
class ChunkEncoders;
}  // namespace detail

// Delivers up to `capacity` bytes of a member into `buffer`; 0 at its end.
using MemberSource = std::function<base::Expected<uint32_t>(uint8_t* buffer, uint32_t capacity)>;

class ArchiveWriter {
 public:
  // `level` is implode's, 1 (fastest) to 9 (smallest); the archive expands the same at every level.
  // `threads` too (dcl::kAllHardwareThreads: one each): that many chunks, of one member or of
  // several, are encoded at once, into the same bytes whatever the count. The calling thread is
  // one of them; a count of one starts no thread.
  //
  // With more than one thread, a member's chunks may be written during later calls: then the
  // failure to write one, and its onChunk calls, come from addMember() of a later member or from
  // finish(). The callbacks are always called on the thread that calls the writer, in the order
  // of the chunks. At most a few chunks per thread are held in memory.
  ArchiveWriter(ArchiveOutput& output, dcl::LiteralMode mode, dcl::DictionarySize dictionary,
                int level = dcl::kDefaultLevel, int threads = 1);
  ~ArchiveWriter();
  // The encoders hold on to this writer's chunks.
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // Starts the next directory; members added from now on belong to it. The first directory is
  // "." and needs no call.
  base::Status beginDirectory(std::string_view name);
  // `name` must be a DOS 8.3 name; it is stored in capitals. `onChunk` (optional) hears of
  // every chunk written, with its expanded size. The source is read to its end, or its failure,
  // within the call and not used again; a copy of `onChunk` is kept until the last chunk is out.
  base::Status addMember(std::string_view name, const MemberSource& source,
                         const std::function<void(uint32_t)>& onChunk = {});
  // Writes the chunks still held, the tables and the offsets. Nothing may be added afterwards.
  base::Status finish();

  // Once a call has failed: the member, counted from 0 in the order they were added, whose source
  // or chunk failed or did not fit in the archive; none when the fault was not one member's.
  std::optional<std::size_t> failedMember() const { return failedMember_; }

 private:
  base::Status fail(const std::string& what);
  base::Status failMember(std::size_t member, const std::string& what);
  bool put(const void* data, std::size_t size);
  detail::Chunk& emptyChunk();
  // Writes the oldest chunk held, once it is encoded.
  base::Status writeOldest();

  ArchiveOutput& output_;
  int threads_;
  uint64_t offset_ = 0;
  bool failed_ = false;
  std::vector<ArchiveEntry> entries_;
  std::vector<DirectoryName> directories_;
  std::optional<std::size_t> failedMember_;
  bool currentHasMember_ = false;
  // Chunks read and not yet written, oldest first, and those written, for reuse.
  std::size_t mostChunksHeld_;
  std::deque<std::unique_ptr<detail::Chunk>> held_;
  std::vector<std::unique_ptr<detail::Chunk>> spare_;
  // Declared after the chunks, so that its threads have ended before the chunks go.
  std::unique_ptr<detail::ChunkEncoders> encoders_;
};

}  // namespace archive
