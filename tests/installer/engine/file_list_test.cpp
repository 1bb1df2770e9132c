// Measuring file lists, the exclusion list and the free-space check.

#include "engine/file_list.h"

#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "fixture_archive.h"
#include "screenlib/dos.h"
#include "script/script.h"
#include "script/values.h"

namespace {

class FileListTest : public fixture::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LoadScript(fixture::EngineScript());
    WriteFile(cd() / "F" / "A.TXT", std::string(100, 'a'));
    WriteFile(cd() / "F" / "B.TXT", std::string(2048, 'b'));
    WriteFile(cd() / "F" / "C.DAT", std::string(4096, 'c'));
    WriteFile(cd() / "F" / "EMPTY.DAT", "");
    WriteFile(cd() / "F" / "SUB" / "D.TXT", std::string(10, 'd'));
    const auto archive = fixture::BuildArchive({
        {".", "ROOT1.BIN", std::string(1000, 'r')},
        {".", "A.TXT", std::string(300, 'x')},
        {"MAPS", "M1.MAP", std::string(5000, 'm')},
        {"MAPS", "M2.DAT", std::string(7, 'n')},
    });
    WriteFile(cd() / "DATA.ARC", archive.bytes);
  }
};

TEST_F(FileListTest, MeasuresPlainFilesAndArchiveMembers) {
  struct Case {
    const char* list;
    uint32_t mask;
    uint32_t bytes;
  };
  const Case cases[] = {
      {"F\\*.TXT\n", 0, 100 + 2048},
      {"F\\*.* DEST\\\n", 0, 100 + 2048 + 4096},
      {"F\\SUB\\*.*\n", 0, 10},
      // Every file, empty ones too, counts at least one cluster less a byte.
      {"F\\*.*\n", 2047, 2047 + 4095 + 6143 + 2047},
      {"F\\EMPTY.DAT\n", 2047, 2047},
      {"F\\NOSUCH.*\n", 2047, 0},
      {"#DATA.ARC *.*\n", 0, 1000 + 300},
      {"#DATA.ARC MAPS\\*.*\n", 0, 5000 + 7},
      {"#DATA.ARC MAPS\\*.MAP unused\n", 0, 5000},
      {"#DATA.ARC NOSUCH\\*.*\n", 0, 0},
      // Members are never rounded.
      {"#DATA.ARC *.*\n", 2047, 1000 + 300},
      {"~MAPS\n!A.TXT\n", 2047, 0},
      {"\nF\\*\nF\\A.TXT\n", 0, 100},
      {"F\\A.TXT\tDEST\\\n", 0, 100},
      {"!a.txt\nF\\*.TXT\n#DATA.ARC *.*\n", 0, 2048 + 1000 + 300},
  };
  for (const Case& c : cases) {
    WriteLines(cd() / "LIST.LST", c.list);
    allocationMask = c.mask;
    EXPECT_EQ(MeasureFileList("D:\\LIST.LST"), c.bytes) << c.list << " mask " << c.mask;
  }
  allocationMask = 0;
}

TEST_F(FileListTest, AListThatCannotBeOpenedMeasuresNothing) {
  exclusionList.count = 3;
  EXPECT_EQ(MeasureFileList("D:\\NOSUCH.LST"), 0u);
  EXPECT_EQ(exclusionList.count, 0);
}

TEST_F(FileListTest, ExclusionLinesFillTheListAndMatchBareNamesIgnoringCase) {
  WriteLines(cd() / "LIST.LST", "~MAPS\n!Secret.TXT\n!B.TXT\n!\n");
  EXPECT_EQ(MeasureFileList("D:\\LIST.LST"), 0u);
  ASSERT_EQ(exclusionList.count, 3);
  EXPECT_EQ(exclusionList.names[0].view(), "Secret.TXT");
  struct Case {
    const char* name;
    bool excluded;
  };
  const Case cases[] = {
      {"SECRET.TXT", true}, {"secret.txt", true},      {"SUB\\SECRET.TXT", true},
      {"B.TXT", true},      {"SECRET.TX", false},      {"A.TXT", false},
      {"B.TXT\\X", false},  {"C:\\GAME\\b.txt", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsExcluded(c.name), c.excluded) << c.name;
}

TEST_F(FileListTest, LongLinesAreSplitAndTheirRestReadAsTheNextLine) {
  // 158 characters make one line; the rest, "F\\A.TXT" and its line end, comes back as a line
  // of its own.
  const std::string longPattern = "NOSUCH" + std::string(152, '?');
  WriteLines(cd() / "LIST.LST", longPattern + "F\\A.TXT\n");
  EXPECT_EQ(MeasureFileList("D:\\LIST.LST"), 100u);
}

TEST_F(FileListTest, ALastLineWithoutALineEndIsMeasuredWhole) {
  struct Case {
    const char* list;
    uint32_t bytes;
  };
  const Case cases[] = {
      {"F\\A.TXT\r\nF\\B.TXT", 100 + 2048},
      {"F\\A.TXT\r\n!B.TXT\r\nF\\*.TXT", 100 + 100},
      {"F\\A.TXT\r\n#DATA.ARC MAPS\\M1.MAP", 100 + 5000},
  };
  for (const Case& c : cases) {
    WriteFile(cd() / "LIST.LST", c.list);
    EXPECT_EQ(MeasureFileList("D:\\LIST.LST"), c.bytes) << c.list;
  }
}

TEST_F(FileListTest, MoreExcludedNamesThanTheTableHoldsStop) {
  std::string list;
  for (int i = 0; i <= kMaxExcludedNames; ++i) list += "!F" + std::to_string(i) + ".TXT\n";
  WriteLines(cd() / "LIST.LST", list);
  EXPECT_EXIT(MeasureFileList("D:\\LIST.LST"), ::testing::ExitedWithCode(255), "");
}

TEST_F(FileListTest, AMissingArchiveStopsTheMeasure) {
  WriteLines(cd() / "LIST.LST", "#NOSUCH.ARC *.*\n");
  EXPECT_EXIT(MeasureFileList("D:\\LIST.LST"), ::testing::ExitedWithCode(1), "");
}

// A last line of only "#" names no archive: the same stop, not a crash of the program.
TEST_F(FileListTest, AnArchiveLineWithoutANameStopsAsAMissingArchive) {
  WriteFile(cd() / "LIST.LST", "#");
  EXPECT_EXIT(MeasureFileList("D:\\LIST.LST"), ::testing::ExitedWithCode(1), "");
}

class FreeSpaceTest : public FileListTest {
 protected:
  // A drive C: of exactly `freeBytes` free; cluster size as the virtual DOS reports it.
  void LimitC(uint64_t sizeBytes) {
    config().drive('C').sizeLimitBytes = sizeBytes;
    Restart();
    LoadScript(fixture::EngineScript());
  }
};

// What the installer writes itself on C:, counted as the check counts it.
uint32_t OwnFilesBytes() {
  allocationMask = dosClusterMask(3);
  const uint32_t bytes = InstallerFilesBytes("C:\\GAME", 3);
  allocationMask = 0;
  return bytes;
}

TEST_F(FreeSpaceTest, FitsWhenTheNeedIsAtMostTheFreeSpace) {
  LimitC(4 * 1024 * 1024);
  const uint32_t freeKB = dosDiskFreeKB(3);
  ASSERT_GT(freeKB, 2u);
  const uint32_t own = OwnFilesBytes();
  ASSERT_GT(own, 0u);
  // Members are counted exactly, so a member of freeKB KB less the installer's own files
  // needs exactly the free space.
  struct Case {
    uint32_t memberBytes;
    int fits;
  };
  const Case cases[] = {
      {freeKB * 1024 - own, 1},
      {freeKB * 1024 + 1023 - own, 1},
      {freeKB * 1024 + 1024 - own, 0},
      {0, 1},
  };
  for (const Case& c : cases) {
    const auto archive = fixture::BuildArchive({{".", "BIG.DAT", std::string(c.memberBytes, 'z')}});
    WriteFile(cd() / "BIG.ARC", archive.bytes);
    WriteLines(cd() / "FULL.LST", "#BIG.ARC *.*\n");
    EXPECT_EQ(CheckFreeSpace("installtype", "installpath"), c.fits) << c.memberBytes;
    EXPECT_EQ(allocationMask, 0u);
  }
}

TEST_F(FreeSpaceTest, PlainFilesAreRoundedToTheDestinationsClusters) {
  LimitC(4 * 1024 * 1024);
  const uint32_t freeKB = dosDiskFreeKB(3);
  const uint32_t mask = dosClusterMask(3);
  ASSERT_EQ(mask, 2047u);
  // freeKB / 2 files of one byte each count a whole cluster (2 KB) less a byte apiece.
  std::string list;
  for (uint32_t i = 0; i < freeKB / 2; ++i) {
    WriteFile(cd() / "ONES" / ('F' + std::to_string(i) + ".DAT"), "1");
  }
  WriteLines(cd() / "FULL.LST", "ONES\\*.DAT\n");
  EXPECT_EQ(CheckFreeSpace("installtype", "installpath"), 1);
  WriteFile(cd() / "ONES" / "EXTRA.DAT", "1");
  WriteFile(cd() / "ONES" / "EXTRB.DAT", "1");
  EXPECT_EQ(CheckFreeSpace("installtype", "installpath"), 0);
}

TEST_F(FreeSpaceTest, TheInstallersOwnFilesNeedRoomToo) {
  struct Case {
    const char* what;
    const char* windows;
    uint32_t ownFiles;  // counted on C:, each a cluster less a byte
  };
  const Case cases[] = {
      {"plain DOS: the settings file", "", 1},
      {"Windows elsewhere: and the game's own shortcut", "E:\\WINDOWS", 2},
      {"Windows on C: and both desktops' shortcuts and the location file", "C:\\WINDOWS", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config().windowsDirectory = c.windows;
    LimitC(4 * 1024 * 1024);
    const uint32_t freeKB = dosDiskFreeKB(3);
    EXPECT_EQ(OwnFilesBytes(), c.ownFiles * 2047);
    // A list that fills the disk exactly leaves no room for them.
    const auto archive = fixture::BuildArchive({{".", "BIG.DAT", std::string(freeKB * 1024, 'z')}});
    WriteFile(cd() / "BIG.ARC", archive.bytes);
    WriteLines(cd() / "FULL.LST", "#BIG.ARC *.*\n");
    EXPECT_EQ(CheckFreeSpace("installtype", "installpath"), 0);
  }
}

TEST_F(FreeSpaceTest, AnUnknownTypeNeedsNothingAndAnUnknownDriveHasNoRoom) {
  WriteLines(cd() / "FULL.LST", "F\\B.TXT\n");
  SetVariable("installtype", "nosuchtype");
  EXPECT_EQ(CheckFreeSpace("installtype", "installpath"), 1);
  SetVariable("installtype", "full");
  SetVariable("installpath", "Q:\\GAME");
  EXPECT_EQ(CheckFreeSpace("installtype", "installpath"), 0);
}

}  // namespace
