/*
 * Checks the archive format end to end: chunk checksums, name rules, the directory tables, the
 * writer, and the chunk by chunk member reader. Most tests build an archive in memory, wrap its
 * bytes in a MemoryInput, call readArchiveDirectory for the entries, and then step a MemberReader
 * through one entry until it reports kEnd or kDamaged. Tests of refusals take a sound archive,
 * change a few bytes or one entry field, and compare part of the error message. Offsets written as
 * plain numbers follow the on-disk layout, so a change of layout has to be carried into them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "archive/format.h"
#include "archive/io.h"
#include "archive/member_reader.h"
#include "archive/member_table.h"
#include "archive_test_support.h"
#include "base/little_endian.h"
#include "dcl/implode.h"

namespace {

using namespace archive;
using archive::testing::buildArchive;
using archive::testing::Bytes;
using archive::testing::patternBytes;

// The empty input must give 0, and the zero-filled case has the length of a full chunk, so the
// checksum is pinned at both ends of the sizes a chunk can expand to.
TEST(ArchiveChunkCrc, IsTheCrc32OfZlibAndGzip) {
  struct Case {
    std::string bytes;
    uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},  // the check value of the CRC-32 of zlib, gzip and PKZIP
      {std::string(262144, '\0'), 0xE20EEA22u},  // a whole chunk of zero bytes
  };
  for (const Case& c : cases) {
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(chunkCrc32({data, c.bytes.size()}), c.crc) << c.bytes.size() << " bytes";
  }
}

// A ".." counts only as a whole component, so "A..B" passes. It is refused wherever it stands and
// not resolved: "A\..\X" would end up inside the directory again, yet it fails. Both slashes
// separate components, and a drive prefix or a leading slash is refused.
TEST(ArchiveNames, StaysInside) {
  struct Case {
    const char* name;
    bool inside;
  } const cases[] = {
      {"README.TXT", true}, {".", true},          {"MAPS", true},      {"A..B", true},
      {"..", false},        {"..\\X.DAT", false}, {"A\\..\\X", false}, {"A/../X", false},
      {"C:X.DAT", false},   {"c:", false},        {"\\X.DAT", false},  {"/X.DAT", false},
      {"MAPS\\..", false},  {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(staysInside(c.name), c.inside) << c.name;
}

// The valid names have a base of 1 to 8 characters and, if there is a dot, an extension of 1 to 3.
// "12345678.123" is the longest form that fits. A dot needs text on both sides, so "A." and ".TXT"
// fail, as do a second dot, a space, a wildcard, a backslash and bytes above 0x7F.
TEST(ArchiveNames, DosNames) {
  struct Case {
    const char* name;
    bool valid;
  } const cases[] = {
      {"A", true},          {"README.TXT", true}, {"12345678.123", true}, {"MY-FILE.$$$", true},
      {"123456789", false}, {"A.1234", false},    {"A.", false},          {".TXT", false},
      {"A.B.C", false},     {"SPACE X", false},   {"A*B", false},         {"", false},
      {"..", false},        {"A\\B", false},      {"\xe9T\xe9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isDosName(c.name), c.valid) << c.name;
}

// Without a backslash the directory is ".", the root, but a leading backslash gives an empty
// directory name, so the two are not the same result.
TEST(ArchiveNames, SplitMemberPattern) {
  struct Case {
    const char* pattern;
    const char* directory;
    const char* name;
  } const cases[] = {
      {"*.*", ".", "*.*"},
      {"MAPS\\*.MAP", "MAPS", "*.MAP"},
      {"A\\B\\C.D", "A", "B\\C.D"},  // only the first backslash splits
      {"\\X", "", "X"},
      {"NAME.WITH.MORE.THAN.19.CHARS", ".", "NAME.WITH.MORE.THAN"},  // cut to 19
  };
  for (const auto& c : cases) {
    const MemberPattern p = splitMemberPattern(c.pattern);
    EXPECT_EQ(p.directory.view(), c.directory) << c.pattern;
    EXPECT_EQ(p.name.view(), c.name) << c.pattern;
  }
}

// Base and extension are compared apart, each pattern part as a prefix of the member's part, and a
// star ends the comparison of its part. An empty part is a prefix of everything, which is why "*."
// and "read." accept README.TXT. The pattern may not be longer than the member: "abcd.cxx" does
// not match "ab.c".
TEST(ArchiveNames, MatchMemberName) {
  struct Case {
    const char* pattern;
    const char* member;
    bool match;
  } const cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "NOEXT", true},
      {"ab.c", "abcd.cxx", true},  // prefixes of base and extension
      {"AB.C", "abcd.cxx", true},  // case is ignored
      {"abcd.cxx", "ab.c", false},
      {"a?.txt", "ab.txt", false},  // ? is an ordinary character
      {"a?.txt", "a?.txt", true},
      {"rea*.t*", "README.TXT", true},
      {"readme.doc", "README.TXT", false},
      {"noext", "README.TXT", true},  // without a dot every member is accepted
      {"x.txt", "NOEXT", false},
      {"*.", "README.TXT", true},
      {"read.", "README.TXT", true},
      {"", "README.TXT", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchMemberName(c.pattern, c.member), c.match) << c.pattern << " / " << c.member;
  }
}

TEST(ArchiveNames, FindDirectoryIgnoresCase) {
  // "MAPS" and "maps" are equal when case is ignored, so the lookup below also shows that the
  // first of two equal names wins.
  const DirectoryName names[] = {DirectoryName("."), DirectoryName("MAPS"), DirectoryName("maps")};
  EXPECT_EQ(findDirectory(names, "."), 0);
  EXPECT_EQ(findDirectory(names, "maps"), 1);
  // Unlike member patterns, directory names are compared whole: a prefix is not enough.
  EXPECT_EQ(findDirectory(names, "MAP"), -1);
  EXPECT_EQ(findDirectory(names, "SOUNDS"), -1);
}

// Reads every member back and compares it with what went in.
void expectMembers(const Bytes& archiveBytes, const std::vector<archive::testing::Member>& want) {
  // A failed ASSERT in this helper leaves only the helper, and the calling test goes on with its
  // next statement.
  MemoryInput input(archiveBytes);
  auto dir = readArchiveDirectory(input, "TEST.ARC");
  ASSERT_TRUE(dir) << dir.error().message;
  ASSERT_EQ(dir->entries.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const ArchiveEntry& e = dir->entries[i];
    EXPECT_EQ(e.name.view(), want[i].name);
    // The entry holds only an index into the directory names; at() throws if the index is out of
    // range instead of reading past the list.
    EXPECT_EQ(dir->directories.at(e.directoryIndex).view(), want[i].directory);
    EXPECT_EQ(e.expandedSize, want[i].bytes.size());
    MemberReader reader(input, "TEST.ARC", e);
    Bytes got;
    MemberReader::Step step;
    while ((step = reader.next()) == MemberReader::Step::kChunk) {
      // Each successful next() shows one chunk, so the bytes are gathered here before the loop
      // asks for another.
      got.insert(got.end(), reader.data(), reader.data() + reader.size());
      EXPECT_EQ(reader.header().crc32, chunkCrc32({reader.data(), reader.size()}));
    }
    EXPECT_EQ(step, MemberReader::Step::kEnd) << reader.error();
    EXPECT_TRUE(got == want[i].bytes) << want[i].name;
  }
}

// The sizes cover the different chunk counts: 600000 bytes are two full chunks of 262144 and a
// last one of 75712, while 70000 bytes fit in one. The empty member must still have an entry and
// end without an error.
TEST(ArchiveFormat, WrittenArchiveReadsBack) {
  const std::vector<archive::testing::Member> members = {
      {".", "README.TXT", patternBytes(1000, 1)}, {".", "EMPTY.DAT", {}},
      {".", "BIG.DAT", patternBytes(600000, 2)},  {"MAPS", "LEVEL1.MAP", patternBytes(70000, 3)},
      {"MAPS", "LEVEL2.MAP", patternBytes(1, 4)}, {"SOUNDS", "BOOM.VOC", patternBytes(3000, 5)},
  };
  for (auto mode : {dcl::LiteralMode::kBinary, dcl::LiteralMode::kAscii}) {
    const Bytes bytes = buildArchive(members, mode);
    ASSERT_FALSE(bytes.empty());
    expectMembers(bytes, members);
  }
}

TEST(ArchiveFormat, ReadersHandingOnTheirBuffersReadEveryMemberTheSame) {
  // A big member first: the smaller ones after it get buffers holding its bytes.
  const std::vector<archive::testing::Member> members = {
      {".", "BIG.DAT", patternBytes(600000, 2)},
      {".", "SMALL.DAT", patternBytes(70000, 3)},
      {".", "EMPTY.DAT", {}},
      {".", "ONE.DAT", patternBytes(1, 4)},
      {".", "FULL.DAT", patternBytes(kChunkBytes, 5)},
  };
  const Bytes bytes = buildArchive(members);
  MemoryInput input(bytes);
  auto dir = readArchiveDirectory(input, "TEST.ARC");
  ASSERT_TRUE(dir) << dir.error().message;
  MemberReader::Buffers buffers;
  const uint8_t* bigOutput = nullptr;
  for (std::size_t i = 0; i < members.size(); ++i) {
    MemberReader reader(input, "TEST.ARC", dir->entries[i]);
    // Buffers are handed over before the first next(). The first reader gets empty ones and has to
    // allocate; the later ones get what releaseBuffers() gave back at the end of the previous
    // round.
    reader.adoptBuffers(std::move(buffers));
    Bytes got;
    MemberReader::Step step;
    while ((step = reader.next()) == MemberReader::Step::kChunk) {
      got.insert(got.end(), reader.data(), reader.data() + reader.size());
    }
    EXPECT_EQ(step, MemberReader::Step::kEnd) << reader.error();
    EXPECT_TRUE(got == members[i].bytes) << members[i].name;
    // This refills the variable that was moved from above, and it comes last because the reader's
    // output is no longer needed once the member has been compared.
    buffers = reader.releaseBuffers();
    if (i == 0) {
      EXPECT_GE(buffers.output.capacity(), kChunkBytes) << "the big member's buffer is handed on";
      bigOutput = buffers.output.data();
    } else {
      // The same address proves that no later member caused a reallocation. FULL.DAT is the
      // hardest case, as it needs room for a whole chunk of 262144 bytes.
      EXPECT_EQ(buffers.output.data(), bigOutput) << members[i].name << ": a new buffer";
    }
  }
}

TEST(ArchiveFormat, NamesAreStoredInCapitals) {
  const Bytes bytes = buildArchive({{"maps", "level.map", {1, 2, 3}}});
  MemoryInput input(bytes);
  auto dir = readArchiveDirectory(input, "T.ARC");
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->entries[0].name.view(), "LEVEL.MAP");
  ASSERT_EQ(dir->directories.size(), 2u);  // "." stays as index 0 without members
  EXPECT_EQ(dir->directories[1].view(), "MAPS");
}

// A chunk shorter than 262144 bytes marks the end of a member. When the data fills its last chunk
// exactly, an empty chunk has to follow to carry that mark.
TEST(ArchiveFormat, MemberOfExactlyOneChunkIsTwoChunksTheSecondEmpty) {
  const Bytes data = patternBytes(kChunkBytes, 9);
  const Bytes bytes = buildArchive({{".", "FULL.DAT", data}});
  MemoryInput input(bytes);
  auto dir = readArchiveDirectory(input, "T.ARC");
  ASSERT_TRUE(dir);
  MemberReader reader(input, "T.ARC", dir->entries[0]);
  ASSERT_EQ(reader.next(), MemberReader::Step::kChunk);
  EXPECT_EQ(reader.size(), kChunkBytes);
  EXPECT_TRUE(Bytes(reader.data(), reader.data() + reader.size()) == data);
  ASSERT_EQ(reader.next(), MemberReader::Step::kChunk);
  EXPECT_EQ(reader.size(), 0u);
  // Chunk numbers start at 1, so the empty chunk is number 2.
  EXPECT_EQ(reader.chunkNumber(), 2u);
  EXPECT_EQ(reader.next(), MemberReader::Step::kEnd);
  // Asking again after the end is allowed and gives the same answer.
  EXPECT_EQ(reader.next(), MemberReader::Step::kEnd);
}

TEST(ArchiveFormat, WriterRefusesWhatTheArchiveCannotHold) {
  MemoryOutput out;
  ArchiveWriter writer(out, dcl::LiteralMode::kBinary, dcl::DictionarySize::k1024);
  const Bytes none;
  // The base LONGNAME123 has 11 characters, more than the 8 of a DOS name.
  EXPECT_FALSE(writer.addMember("LONGNAME123.TXT", archive::testing::sourceOf(none)));
  EXPECT_FALSE(writer.beginDirectory(".."));
  EXPECT_FALSE(writer.beginDirectory("TOO LONG NAME"));
  // This call must succeed after three refusals: a refused name does not spoil the writer for
  // later calls.
  ASSERT_TRUE(writer.beginDirectory("EMPTY"));
  // The reader derives the number of directory names from changes of the directory index between
  // entries, so a directory without an entry would not be counted. The writer therefore refuses to
  // leave EMPTY before it has a member.
  const auto s = writer.beginDirectory("NEXT");
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().message.find("EMPTY has no member"), std::string::npos);
}

// --- Malformed tables: each one is refused with a message naming the archive.

struct TableCase {
  const char* what;
  // Changes the bytes of a fresh goodArchive() in place and may also shorten them.
  std::function<void(Bytes&)> damage;
  // Only a part of the expected message; the archive name in front of it is checked separately.
  const char* message;
};

// The damage below relies on this shape: three entries of 25 bytes, 75 in all, then two directory
// names in slots of 60 bytes, "." first and "MAPS" second. The directory table is the last thing
// in the file, so dropping one byte cuts it short.
Bytes goodArchive() {
  return buildArchive({{".", "A.TXT", {'a'}}, {".", "B.TXT", {'b'}}, {"MAPS", "C.MAP", {'c'}}});
}

// The four bytes from `at` on must already exist in the buffer; nothing is appended.
void putLe32(Bytes& b, std::size_t at, uint32_t v) {
  base::writeLe32(b.data() + at, v);
}

TEST(ArchiveFormat, MalformedTablesAreRefused) {
  using archive::testing::directoryOffset;
  using archive::testing::entryOffset;
  // In these cases E is the entry table offset, stored at byte 0, and D the directory table
  // offset, stored at byte 4. Within an entry the directory index is at 4 and the 13-byte name at
  // 8. Each case is built to reach one particular check: moving E to D + 25 keeps the distance a
  // multiple of 25, so only the order is wrong. The case of 5001 entries also runs past this small
  // file, so the count has to be checked before the extent.
  const TableCase cases[] = {
      {"shorter than its header", [](Bytes& b) { b.resize(5); }, "too short"},
      {"E after D", [](Bytes& b) { putLe32(b, 0, directoryOffset(b) + 25); },
       "entry table starts after the directory table"},
      {"D - E not a multiple of 25", [](Bytes& b) { putLe32(b, 4, directoryOffset(b) - 1); },
       "not a whole number of 25-byte entries"},
      {"entry table past the end",
       [](Bytes& b) {
         // The distance stays 75 bytes, three whole entries, so the order and multiple checks
         // pass. The table starts 25 bytes before the end of the file and ends 50 bytes after it.
         putLe32(b, 0, static_cast<uint32_t>(b.size()) - 25);
         putLe32(b, 4, static_cast<uint32_t>(b.size()) + 50);
       },
       "entry table runs past the end of the file"},
      {"more than 5000 entries", [](Bytes& b) { putLe32(b, 4, entryOffset(b) + 25 * 5001); },
       "more than 5000 entries"},
      {"directory table past the end", [](Bytes& b) { b.resize(b.size() - 1); },
       "directory table runs past the end of the file"},
      {"member name without its zero",
       [](Bytes& b) { std::memset(b.data() + entryOffset(b) + 8, 'X', 13); },
       "entry 0 has a name without its end"},
      {"directory name without its zero",
       [](Bytes& b) { std::memset(b.data() + directoryOffset(b) + 60, 'M', 60); },
       "directory name 1 has no end"},
      {"member name with ..",
       [](Bytes& b) { std::memcpy(b.data() + entryOffset(b) + 8, "..\\X.EXE", 9); },
       "member name \"..\\X.EXE\" would leave the target directory"},
      {"member name with a drive",
       [](Bytes& b) { std::memcpy(b.data() + entryOffset(b) + 8, "C:X.EXE", 8); },
       "would leave the target directory"},
      {"member name with a leading backslash",
       [](Bytes& b) { std::memcpy(b.data() + entryOffset(b) + 25 + 8, "\\X.EXE", 7); },
       "would leave the target directory"},
      {"member name with a leading slash",
       [](Bytes& b) { std::memcpy(b.data() + entryOffset(b) + 8, "/X.EXE", 7); },
       "would leave the target directory"},
      {"directory name ..",
       [](Bytes& b) { std::memcpy(b.data() + directoryOffset(b) + 60, "..", 3); },
       "directory name \"..\" would leave the target directory"},
      {"directory name with a drive",
       [](Bytes& b) { std::memcpy(b.data() + directoryOffset(b), "D:\\", 4); },
       "would leave the target directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = goodArchive();
    // The damage comes before the MemoryInput is made, because some cases resize the vector and
    // the input has to be given the final bytes and length.
    c.damage(bytes);
    MemoryInput input(bytes);
    auto dir = readArchiveDirectory(input, "DATA1.ARC");
    ASSERT_FALSE(dir);
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the archive name.
    EXPECT_EQ(dir.error().message.rfind("DATA1.ARC: ", 0), 0u) << dir.error().message;
    EXPECT_NE(dir.error().message.find(c.message), std::string::npos) << dir.error().message;
  }
}

TEST(ArchiveFormat, MoreThan1000DirectoryNamesAreRefused) {
  // 1001 entries whose directory index alternates: 1001 changes make 1002 names.
  Bytes bytes(8 + 1001 * 25, 0);
  putLe32(bytes, 0, 8);
  // The directory table offset equals the file size, so there are no names behind the entries. The
  // limit of 1000 must be reported before the reader looks for the table itself.
  putLe32(bytes, 4, 8 + 1001 * 25);
  for (uint32_t i = 0; i < 1001; ++i) {
    // The first entry has index 1, which already differs from the root's 0, so every one of the
    // 1001 entries counts as a change.
    putLe32(bytes, 8 + i * 25 + 4, i % 2 == 0 ? 1 : 2);
    bytes[8 + i * 25 + 8] = 'A';
  }
  MemoryInput input(bytes);
  auto dir = readArchiveDirectory(input, "MANY.ARC");
  ASSERT_FALSE(dir);
  EXPECT_NE(dir.error().message.find("more than 1000 directory names"), std::string::npos);
}

// The root name "." is present even with no entries, so index 0 can be looked up in any archive
// that was read.
TEST(ArchiveFormat, EmptyArchiveHasOnlyTheRootDirectory) {
  const Bytes bytes = buildArchive({});
  MemoryInput input(bytes);
  auto dir = readArchiveDirectory(input, "E.ARC");
  ASSERT_TRUE(dir) << dir.error().message;
  EXPECT_TRUE(dir->entries.empty());
  ASSERT_EQ(dir->directories.size(), 1u);
  EXPECT_EQ(dir->directories[0].view(), ".");
}

// --- Damaged members: found by the member reader, with archive, member and chunk.

struct MemberCase {
  const char* what;
  // Gets the entry as well as the bytes, since some faults lie only in a disagreement between the
  // entry's size or offset and the chunks.
  std::function<void(Bytes&, ArchiveEntry&)> damage;
  // Number of the chunk the error must name, counted from 1.
  uint32_t chunk;
  const char* message;
};

// One member of two chunks (262144 + 1000 bytes), starting at offset 8.
struct TwoChunks {
  Bytes bytes;
  ArchiveEntry entry;
  uint32_t secondChunk;  // offset of the second chunk header
};

TwoChunks twoChunks() {
  TwoChunks t;
  t.bytes = buildArchive({{".", "TWO.DAT", patternBytes(kChunkBytes + 1000, 11)}});
  MemoryInput input(t.bytes);
  t.entry = readArchiveDirectory(input, "X").value().entries[0];
  // Chunks lie directly one after another: 8 bytes of archive header, 36 of chunk header, then the
  // compressed bytes, whose length is at offset 16 of the chunk header. With 1000 compressed bytes
  // the second header would start at 1044.
  t.secondChunk = 8 + 36 + base::readLe32(t.bytes.data() + 8 + 16);
  return t;
}

// Skips over all good chunks and returns the step that stopped the reading, either kEnd or
// kDamaged.
MemberReader::Step readAll(MemberReader& reader) {
  MemberReader::Step step;
  while ((step = reader.next()) == MemberReader::Step::kChunk) {
  }
  return step;
}

TEST(ArchiveMemberReader, DamageIsReportedWithArchiveMemberAndChunk) {
  // Where a chunk's expanded length at offset 20 is changed, the entry's size is changed to suit,
  // otherwise the check against the member's size could fail first and hide the one meant. The
  // sizes in the messages follow from 262144: plus 999 is 263143, plus 1000 is 263144, plus 1001
  // is 263145.
  const MemberCase cases[] = {
      {"first chunk beyond the file",
       [](Bytes& b, ArchiveEntry& e) { e.firstChunkOffset = static_cast<uint32_t>(b.size()); }, 1,
       "chunk header runs past the end of the file"},
      {"compressed length past the file",
       [](Bytes& b, ArchiveEntry&) { putLe32(b, 8 + 16, static_cast<uint32_t>(b.size())); }, 1,
       "compressed bytes run past the end of the file"},
      {"expanded length above 262144",
       [](Bytes& b, ArchiveEntry& e) {
         putLe32(b, 8 + 20, kChunkBytes + 1);
         // A member size of ten chunks leaves ample room for 262145 bytes, so only the limit for a
         // single chunk is broken.
         e.expandedSize = 10 * kChunkBytes;
       },
       1, "exceeds 262144"},
      {"chunks past the member's size",
       [](Bytes&, ArchiveEntry& e) { e.expandedSize = kChunkBytes + 999; }, 2,
       "run past the member's size of 263143 bytes"},
      {"member ends early", [](Bytes&, ArchiveEntry& e) { e.expandedSize = kChunkBytes + 1001; }, 2,
       "the member ends after 263144 of its 263145 bytes"},
      {"chunk expands to fewer bytes than its header says",
       [](Bytes& b, ArchiveEntry& e) {
         // The damage function is not given the offset of the second chunk, so it builds the same
         // archive again to find it. This relies on buildArchive and patternBytes giving the same
         // bytes each time.
         putLe32(b, twoChunks().secondChunk + 20, 1001);
         e.expandedSize = kChunkBytes + 1001;
       },
       2, "expands to 1000 bytes, its header gives 1001"},
      {"chunk expands to more bytes than its header says",
       [](Bytes& b, ArchiveEntry& e) {
         putLe32(b, twoChunks().secondChunk + 20, 999);
         e.expandedSize = kChunkBytes + 999;
       },
       2, "expands to more than the 999 bytes its header gives"},
      {"DCL stream cut short",
       [](Bytes& b, ArchiveEntry&) {
         const uint32_t at = twoChunks().secondChunk;
         // Only the length in the header is halved; the rest of the stream stays in the file but
         // is no longer offered to the decompressor, which runs out of input.
         putLe32(b, at + 16, base::readLe32(b.data() + at + 16) / 2);
       },
       2, "compressed data ended early"},
      {"DCL stream with a bad literal mode",
       [](Bytes& b, ArchiveEntry&) { b[twoChunks().secondChunk + 36] = 7; }, 2,
       "literal mode is neither binary nor ASCII"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TwoChunks t = twoChunks();
    c.damage(t.bytes, t.entry);
    MemoryInput input(t.bytes);
    MemberReader reader(input, "DATA2.ARC", t.entry);
    EXPECT_EQ(readAll(reader), MemberReader::Step::kDamaged);
    // After a failure the reader still stands on the chunk that failed, and the message must name
    // the same number.
    EXPECT_EQ(reader.chunkNumber(), c.chunk);
    const std::string prefix = "DATA2.ARC: member TWO.DAT, chunk " + std::to_string(c.chunk) + ": ";
    EXPECT_EQ(reader.error().rfind(prefix, 0), 0u) << reader.error();
    EXPECT_NE(reader.error().find(c.message), std::string::npos) << reader.error();
    EXPECT_EQ(reader.next(), MemberReader::Step::kDamaged);  // and it stays so
  }
}

// A chunk that expands to 0 bytes ends its member whatever its compressed bytes hold.
TEST(ArchiveMemberReader, EmptyLastChunkEndsTheMemberWhateverItHolds) {
  struct Case {
    const char* what;
    Bytes compressed;
  } const cases[] = {
      {"an empty DCL stream", {0x00, 0x04, 0x01, 0xff}},
      {"no bytes at all", {}},
      {"bytes that are no DCL stream", {0xde, 0xad, 0xbe, 0xef}},
  };
  const Bytes first = patternBytes(kChunkBytes, 5);
  const Bytes packed = dcl::implode(first.data(), first.size(), dcl::LiteralMode::kBinary,
                                    dcl::DictionarySize::k4096);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file;
    // Appends a chunk header and its data to the file by hand, because the second chunk needs
    // compressed bytes of the test's choosing.
    auto chunk = [&file](const Bytes& data, uint32_t expanded) {
      uint8_t raw[kChunkHeaderBytes];
      writeChunkHeader({static_cast<uint32_t>(data.size()), expanded, kChunkBytes, 0}, raw);
      file.insert(file.end(), raw, raw + sizeof raw);
      file.insert(file.end(), data.begin(), data.end());
    };
    chunk(packed, kChunkBytes);
    chunk(c.compressed, 0);
    ArchiveEntry entry;
    entry.name.assign("X.DAT");
    entry.expandedSize = kChunkBytes;
    // The file has no archive header or tables. A MemberReader needs only the entry, so the first
    // chunk can start at offset 0.
    entry.firstChunkOffset = 0;
    MemoryInput input(file);
    MemberReader reader(input, "Z.ARC", entry);
    ASSERT_EQ(reader.next(), MemberReader::Step::kChunk);
    // The empty chunk is still delivered as a step of its own with size 0, and the end follows on
    // the next call. Arriving here with bytes that are no DCL stream shows that they are not
    // treated as an error.
    ASSERT_EQ(reader.next(), MemberReader::Step::kChunk);
    EXPECT_EQ(reader.size(), 0u);
    EXPECT_EQ(reader.next(), MemberReader::Step::kEnd) << reader.error();
    // The total counts expanded bytes only, so the empty chunk adds nothing to the 262144 of the
    // first.
    EXPECT_EQ(reader.produced(), kChunkBytes);
  }
}

}  // namespace
