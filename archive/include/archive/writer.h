#pragma once

// Builds a data archive: member data first, chunk by chunk through our implode, then the entry
// table and the directory table, and last the two offsets at the start of the file.
//
// Directory 0 is "."; its members are written straight into the installer's target directory.
// Directories are given in order and each must have a member, since the archive records a
// directory only where the entries' directory index changes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/format.h"
#include "archive/io.h"
#include "dcl/implode.h"

namespace archive {

// Delivers up to `capacity` bytes of a member into `buffer`; 0 at its end.
using MemberSource = std::function<base::Expected<uint32_t>(uint8_t* buffer, uint32_t capacity)>;

class ArchiveWriter {
 public:
  // `level` is implode's, 1 (fastest) to 9 (smallest); the archive expands the same at every level.
  // `threads` too (dcl::kAllHardwareThreads: one each): a chunk's blocks are encoded at once,
  // into the same bytes whatever the count.
  ArchiveWriter(ArchiveOutput& output, dcl::LiteralMode mode, dcl::DictionarySize dictionary,
                int level = dcl::kDefaultLevel, int threads = 1);
  // The encoder's sink holds on to this writer.
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // Starts the next directory; members added from now on belong to it. The first directory is
  // "." and needs no call.
  base::Status beginDirectory(std::string_view name);
  // `name` must be a DOS 8.3 name; it is stored in capitals. `onChunk` (optional) hears of
  // every chunk written, with its expanded size.
  base::Status addMember(std::string_view name, const MemberSource& source,
                         const std::function<void(uint32_t)>& onChunk = {});
  // Writes the tables and the offsets. Nothing may be added afterwards.
  base::Status finish();

 private:
  base::Status fail(const std::string& what);
  bool put(const void* data, std::size_t size);

  ArchiveOutput& output_;
  dcl::LiteralMode mode_;
  dcl::DictionarySize dictionary_;
  int level_;
  int threads_;
  uint64_t offset_ = 0;
  bool failed_ = false;
  std::vector<ArchiveEntry> entries_;
  std::vector<DirectoryName> directories_;
  bool currentHasMember_ = false;
  std::vector<uint8_t> chunk_;
  // One encoder for every chunk, each a stream of its own: its threads and tables are made once.
  std::unique_ptr<dcl::Imploder> imploder_;
  std::vector<uint8_t> packed_;
};

}  // namespace archive
