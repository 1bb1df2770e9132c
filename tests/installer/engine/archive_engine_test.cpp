// The installer's archive functions on the virtual DOS, with archives made by our writer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "archive_test_support.h"
#include "base/little_endian.h"
#include "engine/archive_expansion.h"
#include "engine/archive_loading.h"
#include "machine/config.h"
#include "pc/backend.h"
#include "pc/dos.h"
#include "pc/headless.h"

namespace {

using archive::testing::buildArchive;
using archive::testing::Bytes;
using archive::testing::patternBytes;

// The running test's directory. A death test's child sets up a directory of its own and ends
// without a TearDown: by std::exit, which destroys this, or in the stop handler below.
struct TestRoot {
  std::filesystem::path path;
  void remove() const {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  ~TestRoot() { remove(); }
} testRoot;

// Prints where a death test can see it and ends as the installer's handler would.
void stopToStderr(const char* message, int code) {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  testRoot.remove();
  std::_Exit(code);
}

class ArchiveEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    root_ = std::filesystem::temp_directory_path() /
            ("archive-engine-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    testRoot.path = root_;
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "c");
    machine::MachineConfig config;
    config.drives[2].hostRoot = (root_ / "c").string();
    config.windowsDirectory.clear();
    pc::installBackend(pc::makeHeadlessBackend(pc::HeadlessOptions{}));
    pc::dos::init(config);
    pc::dos::setCurrentDrive(3);
    archiveResetForTest();
    archiveSetStopHandler(stopToStderr);
  }
  void TearDown() override {
    archiveResetForTest();
    pc::dos::reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Puts the archive on C: and returns its DOS name.
  std::string put(const Bytes& bytes, const char* name = "DATA.ARC") {
    std::ofstream(root_ / "c" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return std::string("C:\\") + name;
  }

  std::filesystem::path root_;
};

const std::vector<archive::testing::Member> kMembers = {
    {".", "README.TXT", patternBytes(1500, 1)},   {".", "ABCD.CXX", patternBytes(700, 2)},
    {".", "FULL.DAT", patternBytes(262144, 3)},   {"MAPS", "LEVEL1.MAP", patternBytes(40000, 4)},
    {"MAPS", "LEVEL2.MAP", patternBytes(123, 5)},
};

TEST_F(ArchiveEngineTest, OpenFillsTheSlotAndLoadFillsTheTables) {
  const Bytes bytes = buildArchive(kMembers);
  const int32_t h = OpenArchive(put(bytes).c_str());
  ASSERT_GT(h, 0);
  const ArchiveSlot& slot = archiveState.slots[h];
  EXPECT_EQ(slot.entryOffset, base::readLe32(bytes.data()));
  EXPECT_EQ(slot.directoryOffset, base::readLe32(bytes.data() + 4));
  EXPECT_EQ(slot.entryCount, 5u);
  LoadArchiveDirectory(h);
  EXPECT_EQ(archiveState.entryCount, 5u);
  ASSERT_EQ(archiveState.directoryCount, 2u);
  EXPECT_EQ(archiveState.directoryNames[0].view(), ".");
  EXPECT_EQ(archiveState.directoryNames[1].view(), "MAPS");
  EXPECT_EQ(archiveState.entries[3].name.view(), "LEVEL1.MAP");
  EXPECT_EQ(archiveState.entries[3].directoryIndex, 1u);
  CloseArchive(h);
  EXPECT_EQ(archiveState.slots[h].entryCount, 0u);
}

TEST_F(ArchiveEngineTest, SumArchiveMembersSelectsByPattern) {
  const std::string name = put(buildArchive(kMembers));
  struct Case {
    const char* pattern;
    uint32_t sum;
  } const cases[] = {
      {"*.*", 1500 + 700 + 262144},  // no directory part: the directory "."
      {"MAPS\\*.*", 40000 + 123},
      {"maps\\level1.map", 40000},
      {"SOUNDS\\*.*", 0},               // a directory that does not exist
      {"ab.c", 700},                    // prefix rule: ab.c accepts abcd.cxx
      {"README", 1500 + 700 + 262144},  // no dot: every member of the directory
      {".\\F.D", 262144},
  };
  for (const auto& c : cases) {
    const int32_t h = OpenArchive(name.c_str());
    EXPECT_EQ(SumArchiveMembers(h, c.pattern), c.sum) << c.pattern;
    CloseArchive(h);
  }
}

TEST_F(ArchiveEngineTest, SplitAndMatchFollowTheFileListRules) {
  base::FixedText<79> dir;
  base::FixedText<19> name;
  SplitMemberPattern("*.*", dir, name);
  EXPECT_EQ(dir.view(), ".");
  EXPECT_EQ(name.view(), "*.*");
  SplitMemberPattern("MAPS\\L*.MAP", dir, name);
  EXPECT_EQ(dir.view(), "MAPS");
  EXPECT_EQ(name.view(), "L*.MAP");
  EXPECT_TRUE(MatchMemberName("ab.c", "abcd.cxx"));
  EXPECT_FALSE(MatchMemberName("abd.c", "abcd.cxx"));
}

// Reads one member through the reader and returns its bytes and chunk sizes.
struct ReadBack {
  Bytes bytes;
  std::vector<uint32_t> chunks;
  ArchiveMemberReader::Step last;
  std::string error;
};

ReadBack readMember(int32_t handle, uint32_t entry) {
  ReadBack r;
  ArchiveMemberReader reader(handle, entry);
  while ((r.last = reader.next()) == ArchiveMemberReader::Step::kChunk) {
    r.bytes.insert(r.bytes.end(), reader.data(), reader.data() + reader.size());
    r.chunks.push_back(reader.size());
  }
  r.error = reader.error();
  return r;
}

TEST_F(ArchiveEngineTest, MemberReaderHandsOnEachChunk) {
  for (auto mode : {dcl::LiteralMode::kBinary, dcl::LiteralMode::kAscii}) {
    const int32_t h = OpenArchive(put(buildArchive(kMembers, mode)).c_str());
    LoadArchiveDirectory(h);
    for (uint32_t i = 0; i < kMembers.size(); ++i) {
      const ReadBack r = readMember(h, i);
      EXPECT_EQ(r.last, ArchiveMemberReader::Step::kEnd) << r.error;
      EXPECT_TRUE(r.bytes == kMembers[i].bytes) << kMembers[i].name;
    }
    // A member of exactly 262,144 bytes is two chunks, the second empty.
    EXPECT_EQ(readMember(h, 2).chunks, (std::vector<uint32_t>{262144, 0}));
    CloseArchive(h);
  }
}

// Members read in any order, and two readers taking turns on one archive, get their own bytes:
// tiny members that lie several to a piece of the file, members whose compressed bytes end
// around the size of one piece, and members of several chunks.
TEST_F(ArchiveEngineTest, MemberReadersGetTheirBytesInAnyOrder) {
  std::vector<archive::testing::Member> members;
  const std::size_t sizes[] = {1,     40,    300, 9000,   12000, 15000, 16500,  17000, 2,
                               20000, 33000, 5,   600000, 700,   24000, 262145, 3};
  uint32_t seed = 7;
  for (const std::size_t size : sizes) {
    members.push_back(
        {".", "M" + std::to_string(members.size()) + ".DAT", patternBytes(size, ++seed)});
  }
  const int32_t h = OpenArchive(put(buildArchive(members)).c_str());
  LoadArchiveDirectory(h);
  const auto count = static_cast<uint32_t>(members.size());
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < count; ++i) order.push_back(i);
  for (uint32_t i = count; i-- > 0;) order.push_back(i);
  for (uint32_t i = 0; i < count; i += 3) order.push_back(i);
  for (const uint32_t i : order) {
    const ReadBack r = readMember(h, i);
    EXPECT_EQ(r.last, ArchiveMemberReader::Step::kEnd) << r.error;
    EXPECT_TRUE(r.bytes == members[i].bytes) << members[i].name;
  }

  // Chunk by chunk in turns: members of several chunks beside small ones, before and after them
  // in the file.
  const std::pair<uint32_t, uint32_t> pairs[] = {{12, 13}, {15, 8}, {3, 15}};
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(std::to_string(first) + " and " + std::to_string(second));
    ArchiveMemberReader a(h, first);
    ArchiveMemberReader b(h, second);
    Bytes gotA;
    Bytes gotB;
    bool moreA = true;
    bool moreB = true;
    while (moreA || moreB) {
      if (moreA && (moreA = a.next() == ArchiveMemberReader::Step::kChunk)) {
        gotA.insert(gotA.end(), a.data(), a.data() + a.size());
      }
      if (moreB && (moreB = b.next() == ArchiveMemberReader::Step::kChunk)) {
        gotB.insert(gotB.end(), b.data(), b.data() + b.size());
      }
    }
    EXPECT_TRUE(a.error().empty()) << a.error();
    EXPECT_TRUE(b.error().empty()) << b.error();
    EXPECT_TRUE(gotA == members[first].bytes);
    EXPECT_TRUE(gotB == members[second].bytes);
  }
  CloseArchive(h);
}

TEST_F(ArchiveEngineTest, MemberReaderReportsDamageWithArchiveMemberAndChunk) {
  Bytes bytes = buildArchive(kMembers);
  // FULL.DAT's first chunk: its DCL stream loses its end (the compressed length is cut).
  const uint32_t entries = base::readLe32(bytes.data());
  const uint32_t first = base::readLe32(bytes.data() + entries + 2 * 25 + 21);
  base::writeLe32(bytes.data() + first + 16, base::readLe32(bytes.data() + first + 16) - 40);
  const int32_t h = OpenArchive(put(bytes).c_str());
  LoadArchiveDirectory(h);
  const ReadBack r = readMember(h, 2);
  EXPECT_EQ(r.last, ArchiveMemberReader::Step::kDamaged);
  EXPECT_EQ(r.error, "C:\\DATA.ARC: member FULL.DAT, chunk 1: compressed data ended early");
  EXPECT_TRUE(r.bytes.empty());
}

TEST_F(ArchiveEngineTest, CallbacksFeedAndCollectWithinTheirBuffers) {
  uint8_t in[5] = {1, 2, 3, 4, 5};
  uint8_t out[4] = {};
  ArchiveExpansionState s;
  s.inputBuffer = in;
  s.outputBuffer = out;
  s.inputRemaining = 5;
  s.expandedLength = 4;
  char buffer[8];
  unsigned size = 3;
  EXPECT_EQ(ArchiveReadCallback(buffer, &size, &s), 3u);
  EXPECT_EQ(size, 3u);
  size = 8;
  EXPECT_EQ(ArchiveReadCallback(buffer, &size, &s), 2u);
  EXPECT_EQ(buffer[1], 5);
  size = 8;
  EXPECT_EQ(ArchiveReadCallback(buffer, &size, &s), 0u);  // the chunk's bytes are used up

  char produced[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  size = 3;
  ArchiveWriteCallback(produced, &size, &s);
  size = 3;
  ArchiveWriteCallback(produced + 3, &size, &s);
  EXPECT_EQ(s.outputPosition, 6u);               // counted past the end...
  EXPECT_EQ(std::string(out, out + 4), "abcd");  // ...but stored only up to it
  s.inputRemaining = 2;
  size = 8;
  EXPECT_EQ(ArchiveReadCallback(buffer, &size, &s), 0u);  // and no more input is fed
}

struct FatalCase {
  const char* what;
  void (*damage)(Bytes&);
  const char* message;
};

TEST_F(ArchiveEngineTest, MalformedTablesStopNamingTheArchive) {
  const FatalCase cases[] = {
      {"E after D", [](Bytes& b) { base::writeLe32(b.data(), base::readLe32(b.data() + 4) + 25); },
       "ARCHIVE: C:\\\\DATA.ARC: the entry table starts after the directory table"},
      {"directory table cut", [](Bytes& b) { b.resize(b.size() - 10); },
       "ARCHIVE: C:\\\\DATA.ARC: the directory table runs past the end of the file"},
      {"name leaving the target",
       [](Bytes& b) { std::memcpy(b.data() + base::readLe32(b.data()) + 8, "\\X.BAT", 7); },
       "ARCHIVE: C:\\\\DATA.ARC: member name .* would leave the target directory"},
      {"too short", [](Bytes& b) { b.resize(3); }, "ARCHIVE: C:\\\\DATA.ARC: too short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = buildArchive(kMembers);
    c.damage(bytes);
    const std::string name = put(bytes);
    EXPECT_EXIT(
        {
          const int32_t h = OpenArchive(name.c_str());
          LoadArchiveDirectory(h);
        },
        ::testing::ExitedWithCode(1), c.message);
  }
}

TEST_F(ArchiveEngineTest, MissingArchiveIsFatal) {
  EXPECT_EXIT(OpenArchive("C:\\NOSUCH.ARC"), ::testing::ExitedWithCode(1), "");
}

TEST_F(ArchiveEngineTest, DefaultStopPrintsAndEnds) {
  archiveSetStopHandler(nullptr);
  Bytes bytes = buildArchive(kMembers);
  bytes.resize(6);
  const std::string name = put(bytes);
  EXPECT_EXIT(OpenArchive(name.c_str()), ::testing::ExitedWithCode(1), "");
}

}  // namespace
