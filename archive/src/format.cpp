/*
 * Decodes and checks the archive's tables and chunk headers, and holds the rules for names and
 * patterns. A reader calls checkTableLayout() first, since its entry count sizes the table for
 * parseEntries(); the directory count that returns goes through checkDirectoryTable() before
 * parseDirectoryNames() reads the names. Both parsers pass each name through staysInside() before
 * storing it. Nothing here does input or output or keeps state: the functions work on bytes and
 * text the caller supplies.
 */
#include "archive/format.h"

#include <libdeflate.h>

#include <cctype>
#include <cstring>

#include "base/little_endian.h"

namespace archive {
namespace {

base::Error fault(std::string_view archiveName, const std::string& what) {
  return base::Error{std::string(archiveName) + ": " + what};
}

char lower(char c) {
  // std::tolower is undefined for negative values, which a plain char above 0x7F can have, hence
  // the cast to unsigned char.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// A name stored in a fixed field: the bytes before its zero, or nothing when it has none.
bool terminatedName(const uint8_t* field, std::size_t fieldBytes, std::string_view& name) {
  // The search is bounded by the field, so a name without a zero is refused instead of running on
  // into the next field.
  const void* zero = std::memchr(field, 0, fieldBytes);
  if (zero == nullptr) return false;
  name = std::string_view(reinterpret_cast<const char*>(field),
                          static_cast<const uint8_t*>(zero) - field);
  return true;
}

}  // namespace

base::Expected<TableLayout> checkTableLayout(std::string_view archiveName,
                                             const uint8_t (&header)[kHeaderBytes],
                                             uint64_t fileSize) {
  if (fileSize < kHeaderBytes) return fault(archiveName, "too short to be a data archive");
  TableLayout layout;
  layout.entryOffset = base::readLe32(header);
  layout.directoryOffset = base::readLe32(header + 4);
  if (layout.entryOffset > layout.directoryOffset) {
    return fault(archiveName, "the entry table starts after the directory table");
  }
  // Cannot wrap, since the offsets were just found to be in order. Offsets 1000 and 1050 give 50
  // bytes, so 2 entries; equal offsets give an empty table.
  const uint32_t tableBytes = layout.directoryOffset - layout.entryOffset;
  if (tableBytes % kEntryBytes != 0) {
    return fault(archiveName, "the entry table is not a whole number of 25-byte entries");
  }
  layout.entryCount = tableBytes / kEntryBytes;
  if (layout.entryCount > kMaxEntries) {
    return fault(archiveName, "more than 5000 entries (" + std::to_string(layout.entryCount) + ")");
  }
  // The sum equals the directory table's offset, so passing this also puts the start of that table
  // within the file.
  if (uint64_t{layout.entryOffset} + tableBytes > fileSize) {
    return fault(archiveName, "the entry table runs past the end of the file");
  }
  return layout;
}

base::Expected<uint32_t> parseEntries(std::string_view archiveName, std::span<const uint8_t> bytes,
                                      std::span<ArchiveEntry> entries) {
  // More bytes than needed are accepted; only the first entries.size() * 25 are read.
  if (bytes.size() < entries.size() * kEntryBytes) {
    return fault(archiveName, "the entry table is cut short");
  }
  uint32_t directories = 1;
  uint32_t previousIndex = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const uint8_t* p = bytes.data() + i * kEntryBytes;
    ArchiveEntry& e = entries[i];
    e.expandedSize = base::readLe32(p);
    e.directoryIndex = base::readLe32(p + 4);
    std::string_view name;
    if (!terminatedName(p + 8, kMemberNameBytes, name)) {
      return fault(archiveName, "entry " + std::to_string(i) + " has a name without its end");
    }
    if (!staysInside(name)) {
      return fault(archiveName,
                   "member name \"" + std::string(name) + "\" would leave the target directory");
    }
    // The zero lies within the 13 bytes, so at most 12 characters remain, which is what MemberName
    // is declared with.
    e.name.assign(name);
    e.firstChunkOffset = base::readLe32(p + 21);
    // Counts changes, not distinct values: indexes 0, 0, 1, 2, 2 give 3, and 0, 1, 0 also gives 3.
    // A first entry with index 1 already gives 2, and an empty table gives 1.
    if (e.directoryIndex != previousIndex) ++directories;
    previousIndex = e.directoryIndex;
    if (directories > kMaxDirectoryNames) {
      return fault(archiveName, "more than 1000 directory names");
    }
  }
  return directories;
}

base::Status checkDirectoryTable(std::string_view archiveName, const TableLayout& layout,
                                 uint32_t count, uint64_t fileSize) {
  // Widened to 64 bits because an offset near the top of the 32-bit range plus up to 60,000 bytes
  // of names would wrap and seem to fit.
  if (uint64_t{layout.directoryOffset} + uint64_t{count} * kDirectoryNameBytes > fileSize) {
    return fault(archiveName, "the directory table runs past the end of the file");
  }
  return base::okStatus();
}

base::Status parseDirectoryNames(std::string_view archiveName, std::span<const uint8_t> bytes,
                                 std::span<DirectoryName> names) {
  if (bytes.size() < names.size() * kDirectoryNameBytes) {
    return fault(archiveName, "the directory table is cut short");
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string_view name;
    if (!terminatedName(bytes.data() + i * kDirectoryNameBytes, kDirectoryNameBytes, name)) {
      return fault(archiveName,
                   "directory name " + std::to_string(i) + " has no end within its 60 bytes");
    }
    if (!staysInside(name)) {
      return fault(archiveName,
                   "directory name \"" + std::string(name) + "\" would leave the target directory");
    }
    names[i].assign(name);
  }
  return base::okStatus();
}

// Takes words 4 to 7, bytes 16 to 31, as they stand. The lengths are not checked here, so callers
// must compare them with the file and kChunkBytes before using them.
ChunkHeader parseChunkHeader(const uint8_t (&bytes)[kChunkHeaderBytes]) {
  ChunkHeader h;
  h.compressedLength = base::readLe32(bytes + 16);
  h.expandedLength = base::readLe32(bytes + 20);
  h.bufferCapacity = base::readLe32(bytes + 24);
  h.crc32 = base::readLe32(bytes + 28);
  return h;
}

void writeChunkHeader(const ChunkHeader& header, uint8_t (&bytes)[kChunkHeaderBytes]) {
  std::memset(bytes, 0, sizeof bytes);
  base::writeLe32(bytes + 16, header.compressedLength);
  base::writeLe32(bytes + 20, header.expandedLength);
  base::writeLe32(bytes + 24, header.bufferCapacity);
  base::writeLe32(bytes + 28, header.crc32);
}

uint32_t chunkCrc32(std::span<const uint8_t> bytes) {
  // The CRC-32 of zlib and gzip. libdeflate's folds with carry-less multiplies where the
  // processor has them: four times zlib's speed, which an installation checking every chunk
  // it expands notices.
  return static_cast<uint32_t>(libdeflate_crc32(0, bytes.data(), bytes.size()));
}

bool staysInside(std::string_view name) {
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  std::size_t start = 0;
  // Looks at each part between separators of either kind: a\..\b is refused for its middle part,
  // while ..a passes because only a part that is exactly two dots counts. With <= the last part is
  // looked at even when empty, and start then moves past the size and ends the loop. An empty name
  // passes.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool isDosName(std::string_view name) {
  auto allowed = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // A locale may count bytes above 0x7F as letters, so these are refused explicitly.
    if (std::isalnum(u)) return u < 0x80;
    // strchr also finds the string's own ending zero, so a zero character has to be excluded
    // separately.
    return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
  };
  // The split is at the first dot, so in a.b.c the second dot lands in the extension and is
  // refused as a character that is not allowed.
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  // A name that ends in its dot is refused, though one with no dot at all is fine.
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base) {
    if (!allowed(c)) return false;
  }
  for (char c : ext) {
    if (!allowed(c)) return false;
  }
  return true;
}

MemberPattern splitMemberPattern(std::string_view pattern) {
  MemberPattern result;
  const std::size_t slash = pattern.find('\\');
  if (slash == std::string_view::npos) {
    result.directory.assign(".");
    result.name.assign(pattern);
  } else {
    result.directory.assign(pattern.substr(0, slash));
    // Further backslashes stay in the name part: a\b\c.d splits into a and b\c.d.
    result.name.assign(pattern.substr(slash + 1));
  }
  return result;
}

bool matchMemberName(std::string_view namePattern, std::string_view memberName) {
  auto split = [](std::string_view text, std::string_view& base, std::string_view& ext) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
      // Without a dot both parts are left empty, even the base. A member name such as README
      // therefore matches *.* but not READ.*, whose first letter finds nothing to compare with.
      base = ext = std::string_view();
    } else {
      base = text.substr(0, dot);
      ext = text.substr(dot + 1);
    }
  };
  auto matchPart = [](std::string_view pattern, std::string_view name) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      // Tested before the name's length, so that abc* also accepts abc itself.
      if (pattern[i] == '*') return true;
      if (i >= name.size() || lower(pattern[i]) != lower(name[i])) return false;
    }
    return true;
  };
  std::string_view patternBase, patternExt, nameBase, nameExt;
  split(namePattern, patternBase, patternExt);
  split(memberName, nameBase, nameExt);
  return matchPart(patternBase, nameBase) && matchPart(patternExt, nameExt);
}

int findDirectory(std::span<const DirectoryName> names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string_view candidate = names[i].view();
    // Equal lengths are required first, which keeps a prefix from matching and the indexing below
    // within both names.
    if (candidate.size() != name.size()) continue;
    bool equal = true;
    for (std::size_t k = 0; k < name.size() && equal; ++k) {
      equal = lower(candidate[k]) == lower(name[k]);
    }
    if (equal) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace archive
