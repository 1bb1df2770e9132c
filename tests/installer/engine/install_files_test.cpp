// The installation run: plain files copied whole with their times, unchanged files left
// alone, directories, the destination root and the stops.

#include "engine/install_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/file_list.h"
#include "engine/make_directories.h"
#include "engine_fixture.h"
#include "fixture_archive.h"
#include "pc/dos.h"
#include "script/script.h"
#include "script/shutdown.h"
#include "script/values.h"

namespace {

namespace fs = std::filesystem;

struct Stamp {
  uint16_t time = 0;
  uint16_t date = 0;
  friend bool operator==(const Stamp&, const Stamp&) = default;
};

// Reads the time through the virtual DOS, as the installer sees it. A failed open is recorded as a
// test failure and gives a zero stamp, so two missing files compare equal but the test still
// fails.
Stamp DosStamp(const std::string& dosPath) {
  Stamp s;
  const int h = pc::dos::open(dosPath, pc::dos::OpenMode::kRead);
  EXPECT_GT(h, 0) << dosPath;
  if (h > 0) {
    pc::dos::getFileTime(h, s.time, s.date);
    pc::dos::close(h);
  }
  return s;
}

class InstallFilesTest : public fixture::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LoadScript(fixture::EngineScript());
  }
  // A plain file on the CD with a fixed DOS time.
  std::string Source(const std::string& name, std::size_t size, uint32_t seed) {
    const std::string bytes = fixture::MakeBytes(size, seed);
    WriteFile(cd() / name, bytes);
    // DOS packs seconds in steps of two, so the time is 10:20:14; the date is day 14 of month 3,
    // 16 years after 1980. The stamp is set after the write, which would otherwise replace it.
    SetDosTime(cd() / name, static_cast<uint16_t>((10 << 11) | (20 << 5) | 7),
               static_cast<uint16_t>((16 << 9) | (3 << 5) | 14));
    return bytes;
  }
  void List(const std::string& text) { WriteLines(cd() / "FULL.LST", text); }
  // Passes the names of script variables, not their values, so a test redirects the run with
  // SetVariable. Setting continueFlag on each call gives repeated runs the same start.
  int Run() {
    continueFlag = 1;
    return InstallFiles("installtype", "installpath");
  }
};

TEST_F(InstallFilesTest, ALastLineWithoutALineEndIsInstalled) {
  const std::string readme = Source("README.TXT", 20, 1);
  const std::string last = Source("LAST.TXT", 30, 2);
  // Written with WriteFile and its own line ends, so that the list really stops at the last letter
  // of the second name.
  WriteFile(cd() / "FULL.LST", "README.TXT\r\nLAST.TXT");
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(ReadFile(c() / "GAME" / "README.TXT"), readme);
  EXPECT_EQ(ReadFile(c() / "GAME" / "LAST.TXT"), last);
  EXPECT_EQ(installRun.progress.totalKB, 0u);
}

TEST_F(InstallFilesTest, PlainFilesArriveWholeWithTheSourcesTimes) {
  struct File {
    const char* name;
    std::size_t size;
  };
  // The sizes lie on both sides of 262144 and at zero, so an error at a block edge or in a short
  // last block shows up as wrong contents.
  const File files[] = {{"EMPTY.DAT", 0},      {"ONE.DAT", 1},        {"BELOW.DAT", 262143},
                        {"BLOCK.DAT", 262144}, {"ABOVE.DAT", 262145}, {"LARGE.DAT", 600000}};
  std::vector<std::string> bytes;
  for (std::size_t i = 0; i < std::size(files); ++i) {
    // A seed of its own for each file makes the contents differ, so files swapped or mixed on the
    // way are noticed.
    bytes.push_back(Source(files[i].name, files[i].size, static_cast<uint32_t>(i + 1)));
  }
  Source("README.TXT", 77, 99);
  List("*.DAT DATA\\\nREADME.TXT\n");
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(continueFlag, 1);
  for (std::size_t i = 0; i < std::size(files); ++i) {
    const fs::path target = c() / "GAME" / "DATA" / files[i].name;
    EXPECT_EQ(ReadFile(target), bytes[i]) << files[i].name;
    EXPECT_EQ(DosStamp(std::string("C:\\GAME\\DATA\\") + files[i].name),
              DosStamp(std::string("D:\\") + files[i].name))
        << files[i].name;
  }
  EXPECT_TRUE(fs::exists(c() / "GAME" / "README.TXT"));
  // The sum takes in README.TXT with its 77 bytes and the single byte of ONE.DAT; EMPTY.DAT adds
  // nothing.
  EXPECT_EQ(installRun.progress.installedBytes, 262143u + 262144 + 262145 + 600000 + 1 + 77);
  EXPECT_EQ(exitDirectory.view(), "C:\\GAME");
}

TEST_F(InstallFilesTest, AnUnchangedDestinationIsLeftAlone) {
  Source("SAME.DAT", 5000, 1);
  List("SAME.DAT\n");
  ASSERT_EQ(Run(), 1);
  // Same time, date and size but other bytes: a second run must not touch it.
  const std::string marker(5000, 'M');
  WriteFile(c() / "GAME" / "SAME.DAT", marker);
  const Stamp source = DosStamp("D:\\SAME.DAT");
  // The stamp has to follow the write of the marker, because writing changes the file's time and
  // the run would then see a difference.
  SetDosTime(c() / "GAME" / "SAME.DAT", source.time, source.date);
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(ReadFile(c() / "GAME" / "SAME.DAT"), marker);
  // The second run must report 5000 as well, neither 0 because nothing was copied nor 10000 from
  // both runs together.
  EXPECT_EQ(installRun.progress.installedBytes, 5000u);
}

TEST_F(InstallFilesTest, ADifferenceInTimeDateOrSizeCopiesAgain) {
  const std::string bytes = Source("FILE.DAT", 3000, 1);
  List("FILE.DAT\n");
  const Stamp source = DosStamp("D:\\FILE.DAT");
  struct Case {
    const char* what;
    uint16_t time;
    uint16_t date;
    std::size_t size;
  };
  // Each case differs from the source in one property only. Adding 1 to the packed time moves it
  // from 10:20:14 to 10:20:16, the smallest step DOS can store. The filler 'M' shows whether the
  // copy took place.
  const Case cases[] = {
      {"two seconds apart", static_cast<uint16_t>(source.time + 1), source.date, 3000},
      {"another day", source.time, static_cast<uint16_t>(source.date + 1), 3000},
      {"cut short", source.time, source.date, 1000},
  };
  for (const Case& c : cases) {
    WriteFile(this->c() / "GAME" / "FILE.DAT", std::string(c.size, 'M'));
    SetDosTime(this->c() / "GAME" / "FILE.DAT", c.time, c.date);
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(ReadFile(this->c() / "GAME" / "FILE.DAT"), bytes) << c.what;
  }
}

TEST_F(InstallFilesTest, ExcludedNamesAreNotCopiedByPlainLines) {
  Source("KEEP.DAT", 10, 1);
  Source("SECRET.DAT", 10, 2);
  const auto archive = fixture::BuildArchive({{".", "SECRET.DAT", "member"}});
  WriteFile(cd() / "DATA.ARC", archive.bytes);
  // The exclusion is in lower case and the file in upper case, so the match must ignore case;
  // "*.DAT" would otherwise take both files.
  List("!secret.dat\n*.DAT\n");
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(fs::exists(c() / "GAME" / "KEEP.DAT"));
  EXPECT_FALSE(fs::exists(c() / "GAME" / "SECRET.DAT"));
}

TEST_F(InstallFilesTest, DirectoryLinesAreMadeBelowTheDestination) {
  // SAVE has no line of its own, so SLOT1 needs its parent made on the way. A "~" with no name
  // must not fail the run.
  List("~MAPS\n~SAVE\\SLOT1\n~\n");
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(fs::is_directory(c() / "GAME" / "MAPS"));
  EXPECT_TRUE(fs::is_directory(c() / "GAME" / "SAVE" / "SLOT1"));
}

TEST_F(InstallFilesTest, ARootDestinationGetsNoDoubledBackslash) {
  Source("ROOT.DAT", 10, 1);
  // The three lines cover the three ways a path is joined to the root: a bare file, a file below a
  // directory, and a directory line.
  List("ROOT.DAT\nROOT.DAT SUB\\\n~MAPS\n");
  SetVariable("installpath", "C:\\");
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(fs::exists(c() / "ROOT.DAT"));
  EXPECT_TRUE(fs::exists(c() / "SUB" / "ROOT.DAT"));
  EXPECT_TRUE(fs::is_directory(c() / "MAPS"));
  EXPECT_FALSE(fs::exists(c() / "16061973.cpr"));
}

TEST_F(InstallFilesTest, ADestinationThatCannotBeMadeFailsTheRunBeforeAnyWrite) {
  Source("FILE.DAT", 10, 1);
  List("FILE.DAT\n");
  config().drive('C').readOnly = true;
  Restart();
  // SetUp loaded its script before this restart, so it is loaded again under the read-only drive.
  LoadScript(fixture::EngineScript());
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(fs::is_empty(c()));
  EXPECT_TRUE(exitDirectory.empty());

  // The root already exists, so no directory has to be made here, and the run must still report
  // that C: cannot be used.
  SetVariable("installpath", "C:\\");
  EXPECT_EQ(Run(), 0);
}

TEST_F(InstallFilesTest, AListThatCannotBeOpenedStillCompletesTheRun) {
  // No FULL.LST was written, yet the destination and the settings file must appear. Both spellings
  // are tried below because the host's file names may be case-sensitive.
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(fs::is_directory(c() / "GAME"));
  EXPECT_TRUE(fs::exists(c() / "GAME" / "tarnix.cfg") || fs::exists(c() / "GAME" / "TARNIX.CFG"));
}

TEST_F(InstallFilesTest, TheRunComesBackToTheDirectoryItStartedIn) {
  fs::create_directories(cd() / "SUB");
  Source("SUB/FILE.DAT", 10, 1);
  List("SUB\\FILE.DAT\n");
  // The starting directory is set explicitly so that the comparison at the end has a known value.
  // The source's SUB is not carried over: the file lands directly in GAME.
  ASSERT_EQ(ChangeDirectory("D:\\"), 1);
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(fs::exists(c() / "GAME" / "FILE.DAT"));
  char current[128];
  getCurrentDirectory(current, sizeof current);
  EXPECT_STREQ(current, "D:\\");
}

TEST_F(InstallFilesTest, ASourceThatCannotBeOpenedStopsWithItsName) {
  // CopyFile is called without a run around it, so the test makes the destination first; otherwise
  // a missing directory could be mistaken for the missing source.
  ASSERT_EQ(MakeDirectories("C:\\GAME"), 1);
  EXPECT_EXIT(CopyFile("GONE.DAT", "DATA\\*.DAT", "", "C:\\GAME"), ::testing::ExitedWithCode(255),
              "");
  EXPECT_FALSE(fs::exists(c() / "GAME" / "GONE.DAT"));
}

TEST_F(InstallFilesTest, AFullDiskStopsWith255AndKeepsWhatWasWrittenBefore) {
  // The drive holds 1048576 bytes. Either file fits alone, but 300000 and 900000 together do not,
  // so the stop comes during the second one.
  config().drive('C').sizeLimitBytes = 1024 * 1024;
  Restart();
  LoadScript(fixture::EngineScript());
  const std::string first = Source("A1.DAT", 300000, 1);
  Source("A2.DAT", 900000, 2);
  List("A1.DAT\nA2.DAT\n");
  // The run exits in a child process, so its variables are lost to this test, but the files it
  // wrote stay on disk and can be checked afterwards.
  EXPECT_EXIT(Run(), ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(ReadFile(c() / "GAME" / "A1.DAT"), first);
}

TEST_F(InstallFilesTest, NamesLeavingTheDestinationAreRefusedBeforeTheirLineWrites) {
  Source("FILE.DAT", 10, 1);
  const auto archive = fixture::BuildArchive({{".", "M.DAT", "m"}});
  WriteFile(cd() / "DATA.ARC", archive.bytes);
  // The names try to leave by a parent step, a leading backslash or a drive, in directory lines,
  // in destinations and in an archive pattern.
  const char* const lists[] = {
      "~..\\OUTSIDE\n",         "~\\OUTSIDE\n",  "~C:\\OUTSIDE\n",      "FILE.DAT ..\\OUTSIDE\\\n",
      "FILE.DAT \\OUTSIDE\\\n", "FILE.DAT D:\n", "#DATA.ARC ..\\*.*\n",
  };
  for (const char* list : lists) {
    List(list);
    EXPECT_EXIT(Run(), ::testing::ExitedWithCode(255), "") << list;
    EXPECT_FALSE(fs::exists(c() / "OUTSIDE")) << list;
    // FILE.DAT must not have landed inside GAME either: a bad destination is refused, not trimmed
    // to a usable one.
    EXPECT_FALSE(fs::exists(c() / "GAME" / "FILE.DAT")) << list;
  }
}

}  // namespace
