#pragma once

// The data archive of the installation CD, read from bytes with no file system underneath:
//
//   offset 0   u32 entry table offset E
//   offset 4   u32 directory table offset D
//   E          (D - E) / 25 entries of 25 bytes:
//                u32 expanded size, u32 directory index, 13 bytes of 8.3 name ending in a zero,
//                u32 offset of the member's first chunk header
//   D          60-byte directory names ending in a zero; their count is 1 plus the number of
//              entries whose directory index differs from the entry before (the first compared
//              with 0), so the entries come grouped by directory
//   anywhere   member data: chunks, each a 36-byte header of nine u32 words and the DCL stream
//              of at most 262,144 expanded bytes; a member ends with its first chunk that
//              expands to less than 262,144 bytes
//
// Everything read from an archive is checked before it is used, and every fault is a message
// that names the archive. Names in an archive never lead out of the directory they are written
// to.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/expected.h"
#include "base/fixed_text.h"

namespace archive {

inline constexpr uint32_t kHeaderBytes = 8;
inline constexpr uint32_t kEntryBytes = 25;
inline constexpr uint32_t kMemberNameBytes = 13;
inline constexpr uint32_t kDirectoryNameBytes = 60;
inline constexpr uint32_t kChunkHeaderBytes = 36;
inline constexpr uint32_t kChunkBytes = 262144;
inline constexpr uint32_t kMaxEntries = 5000;
inline constexpr uint32_t kMaxDirectoryNames = 1000;

using MemberName = base::FixedText<kMemberNameBytes - 1>;
using DirectoryName = base::FixedText<kDirectoryNameBytes - 1>;

struct ArchiveEntry {
  uint32_t expandedSize = 0;
  uint32_t directoryIndex = 0;
  MemberName name;
  uint32_t firstChunkOffset = 0;
};

// Where the tables lie, from the first eight bytes and the size of the file.
struct TableLayout {
  uint32_t entryOffset = 0;
  uint32_t directoryOffset = 0;
  uint32_t entryCount = 0;
};

// `archiveName` only names the archive in messages.
base::Expected<TableLayout> checkTableLayout(std::string_view archiveName,
                                             const uint8_t (&header)[kHeaderBytes],
                                             uint64_t fileSize);

// Parses layout.entryCount entries from `bytes` (entryCount * 25 of them) into `entries` and
// returns the number of directory names the archive must have.
base::Expected<uint32_t> parseEntries(std::string_view archiveName, std::span<const uint8_t> bytes,
                                      std::span<ArchiveEntry> entries);

// Checks that the directory table of `count` names lies within the file.
base::Status checkDirectoryTable(std::string_view archiveName, const TableLayout& layout,
                                 uint32_t count, uint64_t fileSize);

// Parses names.size() directory names from `bytes` (60 bytes each).
base::Status parseDirectoryNames(std::string_view archiveName, std::span<const uint8_t> bytes,
                                 std::span<DirectoryName> names);

// --- Chunks.

struct ChunkHeader {
  uint32_t compressedLength = 0;
  uint32_t expandedLength = 0;
  uint32_t bufferCapacity = 0;
  uint32_t crc32 = 0;
};

ChunkHeader parseChunkHeader(const uint8_t (&bytes)[kChunkHeaderBytes]);
// Words 0 to 3 and 8 are never read; they are written as 0.
void writeChunkHeader(const ChunkHeader& header, uint8_t (&bytes)[kChunkHeaderBytes]);

// CRC-32 (the polynomial of zip and PNG) of a chunk's expanded bytes, as the header holds it.
uint32_t chunkCrc32(std::span<const uint8_t> bytes);

// --- Names.

// True when a name written below a target directory stays inside it: no ".." part, no drive,
// no leading backslash or slash.
bool staysInside(std::string_view name);
// True for a DOS 8.3 name (1 to 8 characters, optionally a dot and 1 to 3 more) of characters
// DOS allows in file names.
bool isDosName(std::string_view name);

// The installer's member patterns. A pattern splits at its first backslash into a directory
// part and a name part; without one the directory part is ".".
struct MemberPattern {
  base::FixedText<79> directory;
  base::FixedText<19> name;
};
MemberPattern splitMemberPattern(std::string_view pattern);

// Base and extension (split at the first dot) compared position by position, ignoring case: a
// `*` accepts the rest, any other character must be equal. So the pattern is a prefix (ab.c
// accepts abcd.cxx), `?` is an ordinary character, and a pattern without a dot accepts every
// name.
bool matchMemberName(std::string_view namePattern, std::string_view memberName);

// The position of the first directory name equal to `name` ignoring case, or -1.
int findDirectory(std::span<const DirectoryName> names, std::string_view name);

}  // namespace archive
