// The settings file: written for every drive-path variable, read back at the next start with
// the media check, and the search for the predecessor game.

#include "engine/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine_fixture.h"
#include "pc/dos.h"
#include "script/script.h"
#include "script/shutdown.h"

namespace {

namespace fs = std::filesystem;

// Builds a script from the given #set lines and the two suffixes that are added to the install and
// source paths when they are written.
std::string Script(const std::string& variables, const std::string& addInstall,
                   const std::string& addCdrom) {
  return variables +
         "outp_file=tarnix.cfg\n"
         "Seperator=61\n"
         "AddToInstallPath=" +
         addInstall +
         "\n"
         "AddToCDROMPath=" +
         addCdrom + "\n";
}

// Loads a small script, writes or reads tarnix.cfg, and compares either the file's exact bytes or
// the script variables afterwards.
class SettingsFileTest : public fixture::EngineTest {
 protected:
  std::string Written(const fs::path& directory) { return ReadFile(directory / "tarnix.cfg"); }
};

TEST_F(SettingsFileTest, WritesTheSectionAndEveryVariable) {
  LoadScript(Script("#set installpath=C:\\GAME\n#set sourcepath=\n#set Music=On\n", "", ""));
  fs::create_directories(c() / "GAME");
  WriteSettingsFile();
  // The script leaves sourcepath empty; the value written comes from the current directory D:\,
  // lower-cased and without its closing backslash. The variable itself takes that value too, as
  // checked below.
  EXPECT_EQ(Written(c() / "GAME"),
            "\r\n[tarnix]\r\ninstallpath=C:\\GAME\r\nsourcepath=d:\r\nMusic=On\r\n");
  EXPECT_STREQ(GetVariable("installpath"), "C:\\GAME");
  EXPECT_STREQ(GetVariable("sourcepath"), "d:");
}

TEST_F(SettingsFileTest, TheSourceDirectoryIsLowerCasedWithItsSuffix) {
  struct Case {
    const char* current;
    const char* addCdrom;
    const char* written;
  };
  fs::create_directories(cd() / "INSTALL" / "DISK1");
  const Case cases[] = {
      {"D:\\", "", "d:"},
      {"D:\\", "\\", "d:\\"},
      {"D:\\INSTALL\\DISK1", "", "d:\\install\\disk1"},
      {"D:\\INSTALL", "\\DATA", "d:\\install\\data"},
  };
  for (const Case& c : cases) {
    LoadScript(Script("#set installpath=C:\\GAME\n#set sourcepath=\n", "", c.addCdrom));
    fs::create_directories(this->c() / "GAME");
    ASSERT_EQ(ChangeDirectory(c.current), 1);
    WriteSettingsFile();
    ASSERT_EQ(ChangeDirectory("D:\\"), 1);
    EXPECT_NE(Written(this->c() / "GAME").find(std::string("\r\nsourcepath=") + c.written + "\r\n"),
              std::string::npos)
        << c.current;
  }
}

TEST_F(SettingsFileTest, EveryDrivePathVariableGetsItsOwnFileAndKeepsItsValue) {
  LoadScript(
      Script("#set installpath=C:\\GAME\n#set savepath=C:\\SAVES\n#set sourcepath=\n", "\\", ""));
  fs::create_directories(c() / "GAME");
  fs::create_directories(c() / "SAVES");
  WriteSettingsFile();
  // The suffix goes only to the variable whose directory receives the file: installpath has it in
  // C:\GAME, savepath in C:\SAVES.
  EXPECT_EQ(Written(c() / "GAME"),
            "\r\n[tarnix]\r\ninstallpath=C:\\GAME\\\r\nsavepath=C:\\SAVES\r\nsourcepath=d:\r\n");
  EXPECT_EQ(Written(c() / "SAVES"),
            "\r\n[tarnix]\r\ninstallpath=C:\\GAME\r\nsavepath=C:\\SAVES\\\r\nsourcepath=d:\r\n");
  // The suffix belongs to the written text alone; the variables must come out without it, or the
  // next file would carry it too.
  EXPECT_STREQ(GetVariable("installpath"), "C:\\GAME");
  EXPECT_STREQ(GetVariable("savepath"), "C:\\SAVES");
}

TEST_F(SettingsFileTest, ARootDestinationGetsItsFileInTheRoot) {
  LoadScript(Script("#set installpath=C:\\\n#set sourcepath=\n", "", ""));
  WriteSettingsFile();
  EXPECT_TRUE(fs::exists(c() / "tarnix.cfg"));
}

TEST_F(SettingsFileTest, AFileThatCannotBeCreatedStopsWith255) {
  // The destination is not created by the write: a missing directory is a fatal stop.
  LoadScript(Script("#set installpath=C:\\NOSUCH\\DIR\n#set sourcepath=\n", "", ""));
  EXPECT_EXIT(WriteSettingsFile(), ::testing::ExitedWithCode(255), "");
}

TEST_F(SettingsFileTest, ANameThatLeavesTheDestinationStopsAndWritesNothing) {
  // The names try a parent step, a rooted path, a full drive path, a parent step hidden behind an
  // existing subdirectory, and a component of three dots.
  const char* names[] = {"..\\OTHER\\NOTES.TXT", "\\OTHER\\NOTES.TXT", "C:\\OTHER\\NOTES.TXT",
                         "SUB\\..\\..\\OTHER\\NOTES.TXT", "...\\NOTES.TXT"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    LoadScript("#set installpath=C:\\GAME\n#set sourcepath=\noutp_file=" + std::string(name) +
               "\nSeperator=61\nAddToInstallPath=\nAddToCDROMPath=\n");
    resetSettingsForTest();
    // SUB has to exist so that the fourth name is refused for where it leads and not because a
    // directory is missing.
    fs::create_directories(c() / "GAME" / "SUB");
    WriteFile(c() / "OTHER" / "NOTES.TXT", "keep");
    EXPECT_EXIT(WriteSettingsFile(), ::testing::ExitedWithCode(255), "");
    // The exit code alone would not show whether something was written first, so the file outside
    // and the two nearby places are checked as well.
    EXPECT_EQ(ReadFile(c() / "OTHER" / "NOTES.TXT"), "keep");
    EXPECT_FALSE(fs::exists(c() / "NOTES.TXT"));
    EXPECT_FALSE(fs::exists(c() / "GAME" / "NOTES.TXT"));
  }
}

TEST_F(SettingsFileTest, AFullDiskDuringTheWriteIsTheDiskFullStopAndLeavesNoHalfFile) {
  config().drive('C').sizeLimitBytes = 64 * 1024;
  Restart();
  fs::create_directories(c() / "GAME");
  // Fill the drive to its last cluster but one, then a settings file of several clusters.
  WriteFile(c() / "FILL.DAT", std::string(64 * 1024 - 2 * 2048, 'f'));
  Restart();
  std::string variables = "#set installpath=C:\\GAME\n#set sourcepath=\n";
  // The filler leaves 4096 of the 65536 bytes. Each variable writes its name, an equals sign, 60
  // characters and a line end: 10 lines of 65 bytes and 80 of 66 make 5930 bytes, too much for the
  // space left.
  for (int i = 0; i < 90; ++i) {
    variables += "#set v" + std::to_string(i) + "=" + std::string(60, 'x') + "\n";
  }
  LoadScript(Script(variables, "", ""));
  EXPECT_EXIT(WriteSettingsFile(), ::testing::ExitedWithCode(255), "");
  EXPECT_FALSE(fs::exists(c() / "GAME" / "tarnix.cfg"));
}

TEST_F(SettingsFileTest, ReadsVariablesBackAndCutsTheSuffixes) {
  LoadScript(Script("#set installpath=\n#set sourcepath=\n#set Music=Off\n", "\\", "\\"));
  // Section and variable names match without regard to case, and the extra equals sign and blank
  // before On are dropped. The other lines test input that has to be ignored: names the script
  // does not know, a line without a separator and a second bracketed line.
  WriteLines(cd() / "tarnix.cfg",
             "\n[TARNIX]\ncmpath=C:\\CM\ninstallpath=C:\\GAME\\\nsourcepath=d:\\\n"
             "MUSIC== On\nunknown=1\nno separator line\n[other]=x\n");
  ReadSettingsFile();
  EXPECT_STREQ(GetVariable("installpath"), "C:\\GAME");
  // The root keeps its backslash although the suffix is cut, because a bare d: means the drive's
  // current directory in DOS.
  EXPECT_STREQ(GetVariable("sourcepath"), "d:\\");
  EXPECT_STREQ(GetVariable("Music"), "On");
  // Unknown names in the file, such as cmpath, must not create variables; the count stays at the
  // three from the script.
  EXPECT_EQ(variableCount, 3);
  char current[128];
  getCurrentDirectory(current, sizeof current);
  EXPECT_STREQ(current, "D:\\");
}

TEST_F(SettingsFileTest, WhatIsWrittenIsReadBack) {
  fs::create_directories(cd() / "SRC");
  LoadScript(Script("#set installpath=C:\\GAME\n#set sourcepath=\n#set Level=3\n", "\\", "\\"));
  fs::create_directories(c() / "GAME");
  ASSERT_EQ(ChangeDirectory("D:\\SRC"), 1);
  WriteSettingsFile();
  // At the next start the installer runs from the install directory.
  ASSERT_EQ(ChangeDirectory("C:\\GAME"), 1);
  // The variables are emptied so that the values checked below can only have come from the file.
  SetVariable("installpath", "");
  SetVariable("sourcepath", "");
  SetVariable("Level", "");
  ReadSettingsFile();
  EXPECT_STREQ(GetVariable("installpath"), "C:\\GAME");
  EXPECT_STREQ(GetVariable("sourcepath"), "d:\\src");
  EXPECT_STREQ(GetVariable("Level"), "3");
  char current[128];
  getCurrentDirectory(current, sizeof current);
  // Reading also moves to the source directory named in the file, away from C:\GAME where the file
  // was found.
  EXPECT_STREQ(current, "D:\\SRC");
}

TEST_F(SettingsFileTest, ALastLineWithoutALineEndIsReadWhole) {
  LoadScript(Script("#set installpath=C:\\OLD\n#set Music=Off\n", "", ""));
  // The final n of On is the last byte of the file and must not be cut off as if it were a line
  // end.
  WriteFile(cd() / "tarnix.cfg", "\r\n[tarnix]\r\ninstallpath=C:\\GAME\r\nMusic=On");
  ReadSettingsFile();
  EXPECT_STREQ(GetVariable("installpath"), "C:\\GAME");
  EXPECT_STREQ(GetVariable("Music"), "On");
}

TEST_F(SettingsFileTest, NoSettingsFileMeansNothingChanges) {
  // The source is on a drive that does not exist, yet the call returns normally: without a
  // settings file the media check does not stop the program.
  LoadScript(Script("#set installpath=C:\\X\n#set sourcepath=Q:\\\n", "", ""));
  ReadSettingsFile();
  EXPECT_STREQ(GetVariable("installpath"), "C:\\X");
}

TEST_F(SettingsFileTest, AnUnreachableSourceAndEscAtThePromptStopWith255) {
  LoadScript(Script("#set installpath=\n#set sourcepath=\n", "", ""));
  WriteLines(cd() / "tarnix.cfg", "\n[tarnix]\nsourcepath=q:\\gone\n");
  // The fixture's input has no key for a text-mode read: its end counts as Esc.
  EXPECT_EXIT(ReadSettingsFile(), ::testing::ExitedWithCode(255), "");
}

// Plants copies of the game on the drives and checks which directory the search reports.
class PredecessorTest : public fixture::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    LoadScript(fixture::EngineScript());
  }
  // The program file alone is not enough for a match; withMaps adds the archive that makes the
  // directory count.
  void Plant(const fs::path& directory, bool withMaps) {
    WriteFile(directory / "MERID.EXE", "mz");
    if (withMaps) WriteFile(directory / "GAMEDATA" / "MTMTMAPS.ARC", "maps");
  }
};

TEST_F(PredecessorTest, FindsTheGameWithItsMapsAndComesBack) {
  Plant(c() / "GAMES" / "MERIDIAN", true);
  // A directory with the program but no maps must neither match nor end the search.
  Plant(c() / "AAA", false);
  ASSERT_EQ(ChangeDirectory("D:\\"), 1);
  FindPredecessor("merid.exe");
  EXPECT_EQ(predecessor.found, 1);
  EXPECT_EQ(predecessor.directory.view(), "C:\\GAMES\\MERIDIAN");
  char current[128];
  getCurrentDirectory(current, sizeof current);
  EXPECT_STREQ(current, "D:\\");
}

TEST_F(PredecessorTest, WithoutTheMapsThereIsNoMatch) {
  Plant(c() / "GAMES" / "MERIDIAN", false);
  FindPredecessor("merid.exe");
  EXPECT_EQ(predecessor.found, 0);
}

TEST_F(PredecessorTest, HiddenAndLinkedDirectoriesAreNotEntered) {
  // A host dot-directory is a hidden directory to DOS.
  Plant(c() / ".HIDE" / "MERIDIAN", true);
  // Confirms that the directory is visible to DOS as hidden; otherwise the search could miss it
  // for another reason and the test would still pass.
  ASSERT_EQ(pc::dos::attributes("C:\\HIDE"), pc::dos::kAttrDirectory | pc::dos::kAttrHidden);
  // A link back to the root: a walk that followed it would never end.
  fs::create_directories(c() / "LOOP");
  fs::create_directory_symlink(c(), c() / "LOOP" / "BACK");
  FindPredecessor("merid.exe");
  EXPECT_EQ(predecessor.found, 0) << predecessor.directory.c_str();
  // A real directory beside the link is found, so LOOP itself was searched and only the link was
  // passed over.
  Plant(c() / "LOOP" / "MERIDIAN", true);
  FindPredecessor("merid.exe");
  EXPECT_EQ(predecessor.directory.view(), "C:\\LOOP\\MERIDIAN");
}

TEST_F(PredecessorTest, ALaterMatchAtTheTopOfARemainingDirectoryReplacesTheFirst) {
  // The three places tell the possible walks apart: stopping at the first match would report
  // C:\A\DEEP\GAME, and a full walk that keeps the last would report C:\C\DEEPER.
  Plant(c() / "A" / "DEEP" / "GAME", true);
  Plant(c() / "B", true);
  Plant(c() / "C" / "DEEPER", true);
  FindPredecessor("merid.exe");
  EXPECT_EQ(predecessor.found, 1);
  // B is searched at its top after the match below A; C's subdirectories are not entered.
  EXPECT_EQ(predecessor.directory.view(), "C:\\B");
}

TEST_F(PredecessorTest, TheCdDriveIsNotSearched) {
  Plant(cd() / "MERIDIAN", true);
  FindPredecessor("merid.exe");
  EXPECT_EQ(predecessor.found, 0);
}

TEST_F(PredecessorTest, WhatIsFoundGoesIntoTheSettingsFile) {
  Plant(c() / "OLD", true);
  LoadScript(fixture::EngineScript());
  fs::create_directories(c() / "GAME");
  // No "scanningDialog1" in the script: the missing dialog answers -1, which asks for a search.
  WriteSettingsFile();
  // A search from position 0 that returns 0 is a test of the beginning: cmpath has to be the first
  // line of the section, before the script's variables.
  EXPECT_EQ(ReadFile(c() / "GAME" / "tarnix.cfg").rfind("\r\n[tarnix]\r\ncmpath=C:\\OLD\r\n", 0),
            0u);
}

}  // namespace
