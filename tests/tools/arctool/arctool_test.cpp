// arctool as a user runs it: the built executable on a fixture tree made in a temporary folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "archive/io.h"
#include "archive/member_table.h"
#include "base/little_endian.h"
#include "child_process.h"
#include "dcl/implode.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Drives the built arctool through runChild and judges it by exit code, messages and the files it
// leaves. The fixture makes a small tree in a folder of its own for each test, and arctool() runs
// one command line there, so paths in the commands are relative to that folder. The expected codes
// are 0 for success, 1 for input or data that cannot be processed, and 2 for a refused command
// line. Several tests change bytes of an archive the tool has just written and feed it back. In a
// ToolRun, exit code -1 stands for a tool that did not start or that a signal ended.
struct ToolRun {
  int exitCode;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the file if it exists; its folder must already be there. The stream is closed at the
// end of the statement, so a tool started next sees all the bytes.
void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each test gets its own folder and tree, so tests may spoil or add files without regard to one
// another.
class ArctoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests apart when several processes run them at once.
    // The same name can come back with a reused process id, hence the removal before the folder is
    // made.
    dir_ = fs::temp_directory_path() /
           ("arctool_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tree" / "MAPS");
    fs::create_directories(dir_ / "tree" / "SOUNDS");
    spit(dir_ / "tree" / "README.TXT", text(5000));
    // The sizes are chosen around the chunk size of 262144 bytes: this file needs three chunks,
    // LEVEL1.MAP fills one exactly, and EMPTY.DAT has no data at all.
    spit(dir_ / "tree" / "BIG.BIN", noiseAndText(600000));
    spit(dir_ / "tree" / "EMPTY.DAT", "");
    spit(dir_ / "tree" / "MAPS" / "LEVEL1.MAP", noiseAndText(262144));
    spit(dir_ / "tree" / "MAPS" / "LEVEL2.MAP", text(100));
    spit(dir_ / "tree" / "SOUNDS" / "BOOM.VOC", noiseAndText(3000));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Well compressible text of exactly `n` bytes: the numbered lines repeat after 97 and the last
  // one is cut where the length is reached, so text(3) is "lin".
  static std::string text(std::size_t n) {
    std::string s;
    for (int i = 0; s.size() < n; ++i) s += "line " + std::to_string(i % 97) + " of the readme\n";
    s.resize(n);
    return s;
  }
  // Alternates stretches of 1000 bytes, first the letters A to M in a cycle, then pseudo-random
  // bytes, so one file has parts that compress well and parts that hardly do. The seed is the
  // length, which makes the content the same in every run.
  static std::string noiseAndText(std::size_t n) {
    std::string s(n, '\0');
    uint32_t seed = static_cast<uint32_t>(n);
    for (std::size_t i = 0; i < n; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // The top byte is used because the low bits of such a generator repeat after a short period.
      // The seed also advances through the letter stretches, so each noise stretch differs from
      // the one before.
      s[i] = (i / 1000) % 2 ? static_cast<char>(seed >> 24) : static_cast<char>('A' + i % 13);
    }
    return s;
  }

  // Runs arctool in the scratch directory with the words of `arguments` (split at spaces, no
  // shell between) and, if named, the file as its standard input.
  ToolRun arctool(const std::string& arguments, const std::string& stdinFile = "") {
    testsupport::ChildRun child;
    child.program = ARCTOOL_PATH;
    // Empty words are skipped, so a test may splice in an empty option: in "create  tree data.arc"
    // the second space is found at `at` itself and adds nothing. For the last word find() gives
    // npos, which min() turns into the end of the string. An argument that is empty or contains a
    // space cannot be passed this way.
    for (std::size_t at = 0; at < arguments.size();) {
      const std::size_t space = std::min(arguments.find(' ', at), arguments.size());
      if (space > at) child.args.push_back(arguments.substr(at, space - at));
      at = space + 1;
    }
    child.workingDirectory = dir_;
    child.stdinFile = stdinFile;
    const testsupport::ChildResult ran = testsupport::runChild(child);
    // The reason goes into `err`, which the tests print when a check fails, so a tool that cannot
    // be started explains itself.
    if (!ran.started) return {-1, "", ran.startError};
    return {ran.exited ? ran.exitCode : -1, ran.out, ran.err};
  }

  // Command lines refused as usage errors (exit code 2), each with its message on stderr.
  struct Refused {
    const char* arguments;
    const char* message;
  };
  // The message is matched as a part of stderr, so the wording around it may change. Exit code 2
  // keeps these apart from commands that were understood but failed with 1.
  void expectRefused(std::initializer_list<Refused> lines) {
    for (const Refused& r : lines) {
      SCOPED_TRACE(r.arguments);
      const ToolRun run = arctool(r.arguments);
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    }
  }

  // Files below a directory, relative paths with their contents.
  static std::vector<std::pair<std::string, std::string>> filesBelow(const fs::path& root) {
    std::vector<std::pair<std::string, std::string>> files;
    if (!fs::exists(root)) return files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (e.is_regular_file())
        files.emplace_back(fs::relative(e.path(), root).string(), slurp(e.path()));
    }
    // Directory iteration has no fixed order, so without sorting equal trees could compare
    // unequal.
    std::sort(files.begin(), files.end());
    return files;
  }

  fs::path dir_;
};

TEST_F(ArctoolTest, HelpAndVersion) {
  const ToolRun help = arctool("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("arctool implode [--mode binary|ascii]"), std::string::npos) << help.out;
  const ToolRun version = arctool("--version");
  EXPECT_EQ(version.exitCode, 0);
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // output begins with the name.
  EXPECT_EQ(version.out.rfind("arctool ", 0), 0u);
  const ToolRun bad = arctool("frobnicate");
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("unknown command"), std::string::npos);
}

TEST_F(ArctoolTest, CreateListVerifyExtractRoundTrip) {
  struct Case {
    // Options are written both as two words and with an equals sign, so both spellings go through
    // the parser.
    const char* options;
  } const cases[] = {{""}, {"--mode ascii --dict 1024"}, {"--mode=binary --dict=2048"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    // Files left by the previous options would otherwise satisfy the comparison even if this round
    // wrote nothing.
    fs::remove_all(dir_ / "out");
    fs::remove(dir_ / "data.arc");
    ASSERT_EQ(arctool(std::string("create ") + c.options + " tree data.arc").exitCode, 0);

    const ToolRun list = arctool("list data.arc");
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // The padding is part of the match, so the column widths are fixed here as well. Files
    // directly under the tree are listed with the directory ".".
    for (const char* line :
         {".            BIG.BIN          600000", ".            EMPTY.DAT             0",
          "MAPS         LEVEL1.MAP       262144", "SOUNDS       BOOM.VOC           3000"}) {
      EXPECT_NE(list.out.find(line), std::string::npos) << line << "\n" << list.out;
    }
    EXPECT_NE(list.out.find("6 members"), std::string::npos);

    const ToolRun verify = arctool("verify data.arc");
    EXPECT_EQ(verify.exitCode, 0) << verify.err;

    ASSERT_EQ(arctool("extract data.arc out").exitCode, 0);
    EXPECT_EQ(filesBelow(dir_ / "out"), filesBelow(dir_ / "tree"));
  }
}

// The chunk layout the installer relies on, read back from the file arctool wrote.
TEST_F(ArctoolTest, ChunksAreWholeAndCarryTheirCrc) {
  ASSERT_EQ(arctool("create tree data.arc").exitCode, 0);
  const std::string bytes = slurp(dir_ / "data.arc");
  archive::MemoryInput input({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  auto dir = archive::readArchiveDirectory(input, "data.arc");
  ASSERT_TRUE(dir) << dir.error().message;
  // The root counts as a directory of its own, named ".", beside MAPS and SOUNDS.
  ASSERT_EQ(dir->directories.size(), 3u);
  EXPECT_EQ(dir->directories[0].view(), ".");
  for (const auto& e : dir->entries) {
    archive::MemberReader reader(input, "data.arc", e);
    std::vector<uint32_t> sizes;
    // The loop ends both at the end of the member and at a fault; the check of error() after it
    // tells the two apart.
    while (reader.next() == archive::MemberReader::Step::kChunk) {
      sizes.push_back(reader.size());
      EXPECT_EQ(reader.header().crc32, archive::chunkCrc32({reader.data(), reader.size()}));
    }
    ASSERT_TRUE(reader.error().empty()) << reader.error();
    std::vector<uint32_t> want;
    // A chunk shorter than 262144 bytes ends a member. A file that fills its last chunk exactly
    // therefore gets an empty one after it, and an empty file is a single empty chunk. For
    // BIG.BIN, 600000 - 2 * 262144 leaves 75712.
    if (e.name == "LEVEL1.MAP") want = {262144, 0};
    if (e.name == "BIG.BIN") want = {262144, 262144, 75712};
    if (e.name == "EMPTY.DAT") want = {0};
    // The remaining members have no expected layout here; for them only the checksums are checked.
    if (!want.empty()) {
      EXPECT_EQ(sizes, want) << e.name.view();
    }
  }
}

TEST_F(ArctoolTest, ExtractSelectsByMemberPattern) {
  ASSERT_EQ(arctool("create tree data.arc").exitCode, 0);
  struct Case {
    const char* patterns;
    std::vector<std::string> files;
  } const cases[] = {
      {"*.*", {"BIG.BIN", "EMPTY.DAT", "README.TXT"}},  // no directory part: directory "."
      {"MAPS\\*.*", {"MAPS/LEVEL1.MAP", "MAPS/LEVEL2.MAP"}},
      {"maps\\level1.m", {"MAPS/LEVEL1.MAP"}},  // prefix rule, case ignored
      {"READ.T", {"README.TXT"}},
      {"NOSUCH\\*.*", {}},                                  // a directory that does not exist
      {"SOUNDS\\B E.D", {"EMPTY.DAT", "SOUNDS/BOOM.VOC"}},  // no dot: every member
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patterns);
    fs::remove_all(dir_ / "out");
    // The patterns are split at spaces, so "SOUNDS\B E.D" is two patterns. The first has no dot
    // and takes all of SOUNDS; the second looks in "." and matches EMPTY.DAT by the beginnings of
    // its name and its extension.
    const ToolRun run = arctool(std::string("extract data.arc out ") + c.patterns);
    // A pattern that matches nothing is no error: the NOSUCH case also has to end with 0, and with
    // no files.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& [name, content] : filesBelow(dir_ / "out")) {
      names.push_back(name);
      EXPECT_EQ(content, slurp(dir_ / "tree" / name)) << name;
    }
    EXPECT_EQ(names, c.files);
  }
}

// The caller must make sure that four bytes are there from `at`; nothing is checked here.
uint32_t le32(const std::string& s, std::size_t at) {
  return base::readLe32(reinterpret_cast<const uint8_t*>(s.data() + at));
}

TEST_F(ArctoolTest, VerifyReportsEveryFaultWithArchiveMemberAndChunk) {
  ASSERT_EQ(arctool("create tree data.arc").exitCode, 0);
  std::string bytes = slurp(dir_ / "data.arc");
  // The first member is BIG.BIN at offset 8: spoil the CRC of its first chunk, and the DCL
  // stream of its second chunk.
  bytes[8 + 28] ^= 0x55;
  // A chunk is a header of 36 bytes followed by its packed data, whose length stands at offset 16
  // of the header. The first header is at 8, so the second begins at 44 plus that length.
  const std::size_t second = 8 + 36 + le32(bytes, 8 + 16);
  // The first byte after the header is the stream's literal mode, for which the tool writes 0 or
  // 1; with 9 the chunk cannot be expanded at all, unlike the first, whose data is intact.
  bytes[second + 36] = 9;
  spit(dir_ / "bad.arc", bytes);
  const ToolRun run = arctool("verify bad.arc");
  // Both faults have to be reported by one run, so verify must go on after the checksum error in
  // chunk 1.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("bad.arc: member BIG.BIN, chunk 1: CRC-32"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("bad.arc: member BIG.BIN, chunk 2: literal mode"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("2 faults"), std::string::npos) << run.err;

  // extract stops at the damage and leaves no half-written member behind.
  const ToolRun extract = arctool("extract bad.arc out");
  EXPECT_EQ(extract.exitCode, 1);
  EXPECT_NE(extract.err.find("chunk 2"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "out" / "BIG.BIN"));
  // Looking for any file, not just BIG.BIN, also catches a partial member left under a temporary
  // name.
  EXPECT_TRUE(filesBelow(dir_ / "out").empty());
}

TEST_F(ArctoolTest, ExtractRefusesNamesThatLeaveTheTarget) {
  ASSERT_EQ(arctool("create tree data.arc").exitCode, 0);
  std::string bytes = slurp(dir_ / "data.arc");
  // The archive's first four bytes hold the offset of its member entries, and a name starts 8
  // bytes into an entry. The new name has 11 characters, so the 12 bytes copied include its
  // terminating zero.
  const uint32_t entries = le32(bytes, 0);
  std::memcpy(bytes.data() + entries + 8, "..\\EVIL.EXE", 12);
  spit(dir_ / "evil.arc", bytes);
  const ToolRun run = arctool("extract evil.arc out/inner");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("evil.arc: member name \"..\\EVIL.EXE\" would leave the target"),
            std::string::npos)
      << run.err;
  // The target was given as out/inner, so even its parent must be missing: names have to be
  // checked before any directory is made.
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

// A link planted in the target where a member's directory goes would carry the members out.
TEST_F(ArctoolTest, ExtractCreatesAndEntersNoDirectoryThroughALink) {
  ASSERT_EQ(arctool("create tree data.arc").exitCode, 0);
  fs::create_directories(dir_ / "elsewhere");
  struct Case {
    const char* what;
    fs::path linkTarget;
  } const cases[] = {
      {"a directory outside the target", dir_ / "elsewhere"},
      {"a directory that is not there", dir_ / "elsewhere" / "new"},
      {"a directory inside the target", dir_ / "out" / "SOUNDS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the tree deletes the link itself, not what it points to, so `elsewhere` stays for
    // the next case.
    fs::remove_all(dir_ / "out");
    // SOUNDS has to exist before the link is made, as the last case points MAPS at it.
    fs::create_directories(dir_ / "out" / "SOUNDS");
    fs::create_directory_symlink(c.linkTarget, dir_ / "out" / "MAPS");
    const ToolRun run = arctool("extract data.arc out");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find((fs::path("out") / "MAPS").string() +
                           ": a symbolic link; no directory is created or entered through one"),
              std::string::npos)
        << run.err;
    // Each of these three checks belongs to one case: members written outside, a directory created
    // through a dangling link, and members of MAPS landing in SOUNDS.
    EXPECT_TRUE(filesBelow(dir_ / "elsewhere").empty());
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere" / "new"));
    EXPECT_FALSE(fs::exists(dir_ / "out" / "SOUNDS" / "LEVEL1.MAP"));
  }
}

TEST_F(ArctoolTest, CreateRefusesWhatTheArchiveCannotHold) {
  struct Case {
    const char* what;
    fs::path file;
    const char* message;
  } const cases[] = {
      {"a long name", "tree/LONGFILENAME.TXT", "LONGFILENAME.TXT: not a DOS 8.3 name"},
      {"a nested directory", "tree/MAPS/DEEP/X.MAP", "a directory within a subdirectory"},
      {"names equal but for case", "tree/readme.txt", "the same DOS name as"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the nested case needs this, to make DEEP; for the other files the folder is already
    // there.
    fs::create_directories((dir_ / c.file).parent_path());
    spit(dir_ / c.file, "x");
    const ToolRun run = arctool("create tree data.arc");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "data.arc"));
    // The offending file goes before the next case, so that each refusal has a single cause. The
    // file must be removed before DEEP, since remove() takes only an empty directory; where DEEP
    // was never made, it just returns false.
    fs::remove(dir_ / c.file);
    fs::remove(dir_ / "tree/MAPS/DEEP");
  }
  // Nothing temporary is left in the folder either.
  for (const auto& e : fs::directory_iterator(dir_)) {
    // The leading dot matters: it matches a temporary name built around the archive's, but not a
    // plain "data.arc".
    EXPECT_EQ(e.path().filename().string().find(".data.arc"), std::string::npos);
  }
  // A source that does not exist is a failure of the run, not of the command line, hence 1 and not
  // 2.
  EXPECT_EQ(arctool("create missing data.arc").exitCode, 1);
}

TEST_F(ArctoolTest, RawStreamsRoundTripThroughFilesAndPipes) {
  const std::string input = noiseAndText(300000);
  spit(dir_ / "in.bin", input);
  struct Case {
    const char* implode;
    uint8_t mode;
    // The second byte of a stream gives the dictionary size as a power of two less 6: 1024 is 2^10
    // and gives 4, 2048 gives 5, and 6 is the 4096 used when no size is named.
    uint8_t dictCode;
  } const cases[] = {{"implode in.bin s.imp", 0, 6},
                     {"implode --mode ascii --dict 1024 in.bin s.imp", 1, 4},
                     {"implode --dict 2048 - s.imp", 0, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.implode);
    // The file is offered as standard input in every case, but only the one with "-" names it as
    // its source; the others open in.bin themselves.
    const ToolRun run = arctool(c.implode, (dir_ / "in.bin").string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string packed = slurp(dir_ / "s.imp");
    // The two header bytes are read next, so a shorter file must stop the test here.
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(static_cast<uint8_t>(packed[0]), c.mode);
    EXPECT_EQ(static_cast<uint8_t>(packed[1]), c.dictCode);
    ASSERT_EQ(arctool("explode s.imp out.bin").exitCode, 0);
    EXPECT_EQ(slurp(dir_ / "out.bin"), input);
    // The same stream again with both ends on pipes or standard input, which shows that binary
    // data passes through unchanged there too.
    const ToolRun piped = arctool("explode - -", (dir_ / "s.imp").string());
    ASSERT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.out, input);
  }
}

// gzip's level options: every level expands to the input, the best is no larger than the
// fastest, and a level is given once and only to the verbs that compress.
TEST_F(ArctoolTest, CompressionLevelsAllExpandTheSame) {
  const std::string input = text(200000) + noiseAndText(50000);
  spit(dir_ / "in.bin", input);
  // Keyed by the option as written, so that different spellings of one level can be compared after
  // the loop.
  std::map<std::string, std::size_t> sizes;
  for (const char* level : {"-1", "-6", "-9", "--fast", "--best", "--level=3", "--level 7"}) {
    SCOPED_TRACE(level);
    const ToolRun run = arctool(std::string("implode ") + level + " in.bin s.imp");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    sizes[level] = slurp(dir_ / "s.imp").size();
    ASSERT_EQ(arctool("explode s.imp out.bin").exitCode, 0);
    EXPECT_EQ(slurp(dir_ / "out.bin"), input);

    // Both the folder and its files must come from this level; the archive itself is simply
    // overwritten by create.
    fs::remove_all(dir_ / "out");
    ASSERT_EQ(arctool(std::string("create ") + level + " tree data.arc").exitCode, 0);
    EXPECT_EQ(arctool("verify data.arc").exitCode, 0);
    ASSERT_EQ(arctool("extract data.arc out").exitCode, 0);
    EXPECT_EQ(filesBelow(dir_ / "out"), filesBelow(dir_ / "tree"));
  }
  // The names are aliases, so the sizes must be equal. Between levels only "no larger" is asked,
  // as a higher level need not gain anything on a given input.
  EXPECT_EQ(sizes["-1"], sizes["--fast"]);
  EXPECT_EQ(sizes["-9"], sizes["--best"]);
  EXPECT_LE(sizes["-9"], sizes["-6"]);
  EXPECT_LE(sizes["-6"], sizes["-1"]);

  // Levels run from 1 to 9, so 0 and 10 are just outside on either side. The last line is refused
  // because list does not compress, and its message names the long form of the option even though
  // -9 was typed.
  expectRefused({{"implode --fast -9 in.bin s.imp", "give one compression level"},
                 {"implode --level=10 in.bin s.imp", "compression level"},
                 {"implode --level=0 in.bin s.imp", "compression level"},
                 {"list -9 data.arc", "--level"}});
}

// The thread count, as xz and zstd spell it, changes nothing in the output: streams and archives
// are the same byte for byte at every count, and a count is given only to the verbs that
// compress.
TEST_F(ArctoolTest, ThreadCountsGiveTheSameBytes) {
  const std::string input = text(300000) + noiseAndText(400000);
  spit(dir_ / "in.bin", input);
  // The results with one thread are the reference that the other counts are compared with.
  ASSERT_EQ(arctool("implode -T 1 in.bin one.imp").exitCode, 0);
  ASSERT_EQ(arctool("create -T 1 tree one.arc").exitCode, 0);
  const std::string oneStream = slurp(dir_ / "one.imp");
  const std::string oneArchive = slurp(dir_ / "one.arc");
  ASSERT_EQ(arctool("explode one.imp out.bin").exitCode, 0);
  EXPECT_EQ(slurp(dir_ / "out.bin"), input);
  // The empty entry runs with the default count, and 0 is accepted as a count too.
  for (const char* threads : {"", "-T 3", "-T2", "--threads 4", "--threads=0", "-9 -T 5"}) {
    SCOPED_TRACE(threads);
    const ToolRun run = arctool(std::string("implode ") + threads + " in.bin s.imp");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(arctool(std::string("create ") + threads + " tree data.arc").exitCode, 0);
    // Level 9 may pack differently from the default level, so its output is compared with a
    // single-threaded run at the same level instead of the reference.
    if (std::string(threads).find("-9") == std::string::npos) {
      EXPECT_EQ(slurp(dir_ / "s.imp"), oneStream);
      EXPECT_EQ(slurp(dir_ / "data.arc"), oneArchive);
    } else {
      ASSERT_EQ(arctool("implode -9 -T 1 in.bin best.imp").exitCode, 0);
      EXPECT_EQ(slurp(dir_ / "s.imp"), slurp(dir_ / "best.imp"));
    }
    ASSERT_EQ(arctool("explode s.imp out.bin").exitCode, 0);
    EXPECT_EQ(slurp(dir_ / "out.bin"), input);
    EXPECT_EQ(arctool("verify data.arc").exitCode, 0);
  }

  // "-T -1" must take the second word as its value and refuse it as a count, not read it as
  // compression level 1.
  expectRefused({{"implode -T -1 in.bin s.imp", "thread count"},
                 {"implode --threads=many in.bin s.imp", "thread count"},
                 {"create -T 100000 tree data.arc", "thread count"},
                 {"list -T 2 data.arc", "--threads"}});
}

// Many members of no, one and several chunks, small ones among them: at every thread count the
// same archive, whose members extract as they went in.
TEST_F(ArctoolTest, ManyMembersGiveTheSameBytesAtEveryThreadCount) {
  const fs::path many = dir_ / "many";
  fs::create_directories(many / "SMALL");
  fs::create_directories(many / "LARGE");
  spit(many / "EMPTY.DAT", "");
  // This file and the next two lie on and to either side of the chunk size: exactly 262144 bytes,
  // one more and one less.
  spit(many / "ONE.BIN", noiseAndText(262144));
  spit(many / "ONEMORE.BIN", noiseAndText(262145));
  spit(many / "SHORT.BIN", noiseAndText(262143));
  // The sizes grow from a single byte to 19574 for the texts and from nothing to 4853 for the
  // binaries, so small members take very different times and may finish out of order.
  for (int i = 0; i < 24; ++i) {
    spit(many / ("T" + std::to_string(i) + ".TXT"), text(37 * i * i + 1));
    spit(many / "SMALL" / ("S" + std::to_string(i) + ".BIN"), noiseAndText(211 * i));
  }
  // Three full chunks and a rest of 5 bytes; TWO.TXT, by contrast, ends exactly on a chunk
  // boundary.
  spit(many / "LARGE" / "THREE.BIN", noiseAndText(3 * 262144 + 5));
  spit(many / "LARGE" / "TWO.TXT", text(2 * 262144));
  spit(many / "LARGE" / "TINY.TXT", text(3));

  ASSERT_EQ(arctool("create -T 1 many one.arc").exitCode, 0);
  const std::string reference = slurp(dir_ / "one.arc");
  // One thread is run again to show that two runs of the same command agree, so a difference at
  // another count is due to the threads.
  for (const char* threads : {"-T 1", "-T 2", "-T 3", "-T 0"}) {
    SCOPED_TRACE(threads);
    const ToolRun run = arctool(std::string("create ") + threads + " many data.arc");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(slurp(dir_ / "data.arc"), reference);
    EXPECT_EQ(arctool("verify data.arc").exitCode, 0);
    fs::remove_all(dir_ / "out");
    ASSERT_EQ(arctool("extract data.arc out").exitCode, 0);
    EXPECT_EQ(filesBelow(dir_ / "out"), filesBelow(many));
  }
}

// A write that fails names the file whose chunk it was, though with threads it is found while a
// later file is added; and no archive is left.
TEST_F(ArctoolTest, FailedWriteNamesTheFileWhoseChunkItWas) {
  // With 1, several and 0 threads the message must be the same, whenever the failure is noticed.
  for (const char* threads : {"1", "3", "0"}) {
    SCOPED_TRACE(threads);
    testsupport::ChildRun child;
    // A file size limit of 100 KiB cuts the first chunk of BIG.BIN, the first member.
    child.program = "/bin/sh";
    // The limit counts blocks of 512 bytes, so 200 of them are 102400 bytes. Ignoring XFSZ lasts
    // across exec and turns the signal that would end the tool into an ordinary write error.
    // ARCTOOL_PATH becomes `$0` and the rest `$@`, and exec makes the tool the child itself, so
    // the exit code seen is its own.
    child.args = {"-c",         "ulimit -f 200 && trap '' XFSZ && exec \"$0\" \"$@\"",
                  ARCTOOL_PATH, "create",
                  "-T",         threads,
                  "tree",       "data.arc"};
    child.workingDirectory = dir_;
    const testsupport::ChildResult ran = testsupport::runChild(child);
    ASSERT_TRUE(ran.started) << ran.startError;
    // Shows that the tool handled the error and ended by itself rather than by the signal.
    EXPECT_TRUE(ran.exited);
    EXPECT_EQ(ran.exitCode, 1);
    EXPECT_NE(ran.err.find("tree/BIG.BIN: cannot write the archive"), std::string::npos) << ran.err;
    EXPECT_FALSE(fs::exists(dir_ / "data.arc"));
  }
}

TEST_F(ArctoolTest, ExplodeOfDamagedStreamFailsAndWritesNothing) {
  struct Case {
    const char* what;
    // Built with an explicit length, since the streams contain zero bytes at which a plain literal
    // would be cut off.
    std::string stream;
    const char* message;
  } const cases[] = {
      {"cut", std::string("\x00\x04\x82\x24\x25\x8f\x80", 7), "ended early"},
      {"bad mode", std::string("\x05\x04\x01\xff", 4), "literal mode"},
      {"bad dictionary", std::string("\x00\x09\x01\xff", 4), "dictionary size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spit(dir_ / "bad.imp", c.stream);
    const ToolRun run = arctool("explode bad.imp out.bin");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("bad.imp: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The output name must not appear even when the stream starts well and fails only at its end,
    // as in the cut case.
    EXPECT_FALSE(fs::exists(dir_ / "out.bin"));
  }
  // The cut stream above with its last byte added. That it expands shows that the missing byte
  // alone made that case fail.
  spit(dir_ / "good.imp", std::string("\x00\x04\x82\x24\x25\x8f\x80\x7f", 8));
  ASSERT_EQ(arctool("explode good.imp out.bin").exitCode, 0);
  EXPECT_EQ(slurp(dir_ / "out.bin"), "AIAIAIAIAIAIA");
}

}  // namespace
