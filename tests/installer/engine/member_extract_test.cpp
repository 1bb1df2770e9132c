// Archive members expanded by the installation run.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/install_files.h"
#include "engine_fixture.h"
#include "fixture_archive.h"
#include "script/script.h"

namespace {

namespace fs = std::filesystem;

// Each test writes list lines to FULL.LST, runs the installation against GAME.ARC on the CD drive
// and compares the files below C:\GAME with the bytes kept in members_.
class MemberExtractTest : public fixture::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LoadScript(fixture::EngineScript());
    // Tests pick members by index (1 is SMALL.TXT, 3 LARGE.BIN, 4 LEVEL1.MAP, 6 NOTES.TXT), so a
    // new member belongs at the end. The sizes cover an empty member, one of exactly 256 KiB and
    // one long enough to have a second chunk, which the damage test needs.
    members_ = {
        {".", "EMPTY.BIN", ""},
        {".", "SMALL.TXT", fixture::MakeBytes(1000, 1, true)},
        {".", "EXACT.BIN", fixture::MakeBytes(262144, 2)},
        {".", "LARGE.BIN", fixture::MakeBytes(700000, 3)},
        {"MAPS", "LEVEL1.MAP", fixture::MakeBytes(300000, 4)},
        {"MAPS", "LEVEL2.MAP", fixture::MakeBytes(20, 5)},
        {"MAPS", "NOTES.TXT", fixture::MakeBytes(50, 6, true)},
    };
    built_ = fixture::BuildArchive(members_);
    WriteFile(cd() / "GAME.ARC", built_.bytes);
  }
  void List(const std::string& text) { WriteLines(cd() / "FULL.LST", text); }
  // InstallFiles is given the names of variables, not their values, so a test moves the
  // destination by setting installpath before the run.
  int Run() {
    continueFlag = 1;
    return InstallFiles("installtype", "installpath");
  }
  std::vector<fixture::Member> members_;
  fixture::BuiltArchive built_;
};

TEST_F(MemberExtractTest, RootMembersGoToTheDestinationAndOthersToTheirDirectoryOnce) {
  List("#GAME.ARC *.* x\n#GAME.ARC MAPS\\*.*\n");
  ASSERT_EQ(Run(), 1);
  for (const fixture::Member& m : members_) {
    const fs::path target =
        m.directory == "." ? c() / "GAME" / m.name : c() / "GAME" / m.directory / m.name;
    EXPECT_EQ(ReadFile(target), m.bytes) << target;
  }
  // A member's directory must be appended once, not once by the list line and again by the member.
  EXPECT_FALSE(fs::exists(c() / "GAME" / "MAPS" / "MAPS"));
  uint32_t total = 0;
  for (const fixture::Member& m : members_) total += static_cast<uint32_t>(m.bytes.size());
  // Progress counts expanded bytes over both list lines: 0 + 1000 + 262144 + 700000 + 300000 + 20
  // + 50 = 1263214.
  EXPECT_EQ(installRun.progress.installedBytes, total);
}

TEST_F(MemberExtractTest, PatternsSelectByDirectoryAndNamePrefix) {
  struct Case {
    const char* line;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // A pattern without a directory takes root members only, so *.TXT leaves MAPS\NOTES.TXT out.
  // Name and extension are compared as prefixes without regard to case: n.t selects NOTES.TXT. A
  // directory that matches nothing is not an error, and the run still returns 1.
  const Case cases[] = {
      {"#GAME.ARC *.TXT\n", {"SMALL.TXT"}, {"EMPTY.BIN", "MAPS"}},
      {"#GAME.ARC MAPS\\LEVEL*.*\n", {"MAPS/LEVEL1.MAP", "MAPS/LEVEL2.MAP"}, {"MAPS/NOTES.TXT"}},
      {"#GAME.ARC maps\\n.t\n", {"MAPS/NOTES.TXT"}, {"MAPS/LEVEL1.MAP"}},
      {"#GAME.ARC NOSUCH\\*.*\n", {}, {"MAPS", "SMALL.TXT"}},
  };
  for (const Case& c : cases) {
    // Files from the case before would make the checks for absent files fail.
    fs::remove_all(this->c() / "GAME");
    List(c.line);
    ASSERT_EQ(Run(), 1);
    for (const std::string& p : c.present)
      EXPECT_TRUE(fs::exists(this->c() / "GAME" / p)) << c.line << p;
    for (const std::string& p : c.absent)
      EXPECT_FALSE(fs::exists(this->c() / "GAME" / p)) << c.line << p;
  }
}

TEST_F(MemberExtractTest, MembersAreExpandedAgainOnEveryRun) {
  List("#GAME.ARC *.*\n");
  ASSERT_EQ(Run(), 1);
  // The existing file differs from the member in size and content, so a run that skipped existing
  // files would leave "changed" in place.
  WriteFile(c() / "GAME" / "SMALL.TXT", "changed");
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(ReadFile(c() / "GAME" / "SMALL.TXT"), members_[1].bytes);
}

TEST_F(MemberExtractTest, TheExclusionListDoesNotApplyToMembers) {
  List("!SMALL.TXT\n#GAME.ARC *.TXT\n");
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(fs::exists(c() / "GAME" / "SMALL.TXT"));
}

TEST_F(MemberExtractTest, DamagedDataStopsAndDeletesOnlyTheDamagedMembersFile) {
  struct Case {
    const char* what;
    std::size_t member;
    std::size_t chunk;
    std::size_t word;  // of the chunk header
    int32_t delta;
  };
  const Case cases[] = {
      {"a header that gives fewer bytes than the chunk expands to", 3, 0, 5, -1000},
      {"compressed bytes cut short", 3, 1, 4, -200},
      {"runs past the file", 4, 0, 4, 100000000},
  };
  for (const Case& c : cases) {
    // Damage is applied to a fresh copy, so each case has one fault.
    std::string bytes = built_.bytes;
    // chunkHeaders holds the offset of each chunk's header and header words are four bytes wide,
    // so word 5 lies 20 bytes into it. The first case lowers that word by 1000.
    const std::size_t at = built_.chunkHeaders[c.member][c.chunk] + 4 * c.word;
    fixture::WriteWord(bytes, at, fixture::ReadWord(bytes, at) + c.delta);
    WriteFile(cd() / "GAME.ARC", bytes);
    fs::remove_all(this->c() / "GAME");
    List("#GAME.ARC *.*\n#GAME.ARC MAPS\\*.*\n");
    // The message (on the console, so not matched here) is checked end to end.
    EXPECT_EXIT(Run(), ::testing::ExitedWithCode(255), "") << c.what;
    // The run exits in a child process, but its files are on the shared host disk and can be
    // inspected here.
    EXPECT_FALSE(
        fs::exists(this->c() / "GAME" / members_[c.member].directory / members_[c.member].name))
        << c.what;
    EXPECT_EQ(ReadFile(this->c() / "GAME" / "SMALL.TXT"), members_[1].bytes) << c.what;
  }
}

TEST_F(MemberExtractTest, ARootDestinationTakesMembersWithoutADoubledBackslash) {
  // The destination already ends in a backslash, unlike C:\GAME, so joining it to a member name
  // must not add another.
  SetVariable("installpath", "C:\\");
  List("#GAME.ARC *.TXT\n#GAME.ARC MAPS\\*.TXT\n");
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(ReadFile(c() / "SMALL.TXT"), members_[1].bytes);
  EXPECT_EQ(ReadFile(c() / "MAPS" / "NOTES.TXT"), members_[6].bytes);
}

}  // namespace
