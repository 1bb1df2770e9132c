/*
 * Checks how the machine's settings come together from defaults, the search for a configuration
 * file and the text of that file. A test arranges directories in a temporary tree, describes the
 * program's surroundings in a ConfigContext, loads, and compares the MachineConfig or the error
 * message. Home, search path and override are fields of that context, so a test changes them
 * without touching the process environment. The context lasts for the whole test, so what one load
 * sets is still there for the next.
 */
#include "machine/config.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_tree.h"

namespace machine {
namespace {

class ConfigTest : public ::testing::Test {
 protected:
  // The program, current and home directories exist but start empty, so a plain load finds neither
  // a file nor an install script. "bin" is named as the search path but not made here; a test that
  // wants an emulator puts one there.
  ConfigTest() {
    tree.dir("prog");
    tree.dir("cwd");
    tree.dir("home");
    context.programDirectory = tree.path("prog");
    context.currentDirectory = tree.path("cwd");
    context.home = tree.path("home");
    context.path = tree.path("bin");
  }
  // Writes the file that TARNIX_CONFIG names and loads it.
  base::Expected<MachineConfig> load(const std::string& text) {
    // Each call writes the same file, so a second load in a test sees only its own text. The
    // override stays set afterwards, and a direct loadMachineConfig(context) would read this file
    // again.
    tree.file("machine.conf", text);
    context.configOverride = tree.path("machine.conf");
    return loadMachineConfig(context);
  }

  testing_tree::TempTree tree;
  ConfigContext context;
};

TEST_F(ConfigTest, DefaultsWithoutAFile) {
  tree.file("bin/dosbox", "#!/bin/sh\n");
  // Sets the execute bit, without which a file on the search path is no runnable program.
  std::filesystem::permissions(tree.path("bin/dosbox"), std::filesystem::perms::owner_all);
  const auto config = loadMachineConfig(context);
  ASSERT_TRUE(config) << config.error().message;
  EXPECT_EQ(config->loadedFrom, "");
  EXPECT_EQ(config->cdDrive, 'D');
  // Neither a mapping nor a script beside the program decides the CD here, so it falls back to the
  // current directory.
  EXPECT_EQ(config->drive('D').hostRoot, tree.path("cwd"));
  EXPECT_TRUE(config->drive('D').readOnly);
  EXPECT_EQ(config->drive('C').hostRoot, tree.path("home/.local/share/tarnix/c"));
  EXPECT_FALSE(config->drive('C').readOnly);
  EXPECT_FALSE(config->drive('C').sizeLimitBytes.has_value());
  EXPECT_FALSE(config->drive('E').mapped());
  EXPECT_EQ(config->windowsDirectory, "C:\\WINDOWS");
  EXPECT_EQ(config->dosEmulator, tree.path("bin/dosbox"));
  EXPECT_EQ(config->mediaPlayer, "");
  EXPECT_EQ(config->scramblerKey, "KORVADENT");
  // Created on first use, with what a default installation needs in the Windows directory.
  EXPECT_TRUE(tree.exists("home/.local/share/tarnix/c/WINDOWS/DESKTOP"));
  EXPECT_TRUE(tree.exists("home/.local/share/tarnix/c/WINDOWS/SYSTEM.DAT"));
}

TEST_F(ConfigTest, TheCdIsTheProgramDirectoryWhenItHoldsTheScript) {
  tree.file("prog/INSTALL.SCR");
  // With an empty search path there is no emulator to find; the setting stays empty and the load
  // still succeeds.
  context.path = "";
  const auto config = loadMachineConfig(context);
  ASSERT_TRUE(config) << config.error().message;
  EXPECT_EQ(config->drive('D').hostRoot, tree.path("prog"));
  EXPECT_EQ(config->dosEmulator, "");
}

TEST_F(ConfigTest, WhereTheCdDirectoryCameFrom) {
  struct Case {
    const char* name;
    bool scriptBesideTheProgram;
    const char* file;  // null: no file
    const char* expectedRoot;
    CdOrigin expectedOrigin;
    bool expectedCdProgram;
  };
  // A file that does not map the CD leaves the default choice alone: in the third row the script
  // beside the program still wins and the origin is kProgramDirectory. In the "cd = E" row the CD
  // is not D, which is why the loop looks the drive up through cdDrive.
  const Case cases[] = {
      {"nothing anywhere", false, nullptr, "cwd", CdOrigin::kCurrentDirectory, false},
      {"the script beside the program", true, nullptr, "prog", CdOrigin::kProgramDirectory, false},
      {"a file without drives", true, "[installer]\ncd-program = no\n", "prog",
       CdOrigin::kProgramDirectory, false},
      {"the file maps the CD", true, "[drives]\nD = disc\n", "disc", CdOrigin::kConfiguration,
       false},
      {"the file names a mapped letter as the CD", false, "[drives]\nE = disc\ncd = E\n", "disc",
       CdOrigin::kConfiguration, false},
      {"the CD's own installer asked for", false, "[installer]\ncd-program = yes\n", "cwd",
       CdOrigin::kCurrentDirectory, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // load() leaves the override set, so without this a row with no file would read the text of
    // the row before it.
    context.configOverride.reset();
    // Written for every row and then removed where it is not wanted, so no row depends on what the
    // one before left.
    tree.file("prog/INSTALL.SCR");
    if (!c.scriptBesideTheProgram) std::filesystem::remove(tree.path("prog/INSTALL.SCR"));
    const auto config = c.file ? load(c.file) : loadMachineConfig(context);
    ASSERT_TRUE(config) << config.error().message;
    EXPECT_EQ(config->drive(config->cdDrive).hostRoot, tree.path(c.expectedRoot));
    EXPECT_EQ(config->cdOrigin, c.expectedOrigin);
    EXPECT_EQ(config->runCdInstallProgram, c.expectedCdProgram);
  }
}

TEST_F(ConfigTest, AnInstallScriptInAnyCaseMakesADirectoryACd) {
  tree.dir("a");
  // A directory without the script and one that does not exist give the same plain false, not an
  // error.
  EXPECT_FALSE(holdsInstallScript(tree.path("a")));
  EXPECT_FALSE(holdsInstallScript(tree.path("missing")));
  // The whole name has to match; a longer name that merely begins with the script's does not
  // count.
  tree.file("a/INSTALL.SCR.BAK");
  EXPECT_FALSE(holdsInstallScript(tree.path("a")));
  tree.file("a/Install.Scr");
  EXPECT_TRUE(holdsInstallScript(tree.path("a")));
}

// Goes from the weakest place to the strongest and leaves the earlier ones set, so each step shows
// the new one taking precedence. The returned path need not exist: nothing is written below xdg or
// .config.
TEST_F(ConfigTest, SearchOrder) {
  context.xdgConfigHome = tree.path("xdg");
  EXPECT_EQ(configFilePath(context), tree.path("xdg/tarnix/machine.conf"));
  // The XDG base directory rules call for absolute paths, so a relative one is passed over in
  // favour of ~/.config.
  context.xdgConfigHome = "relative/is/ignored";
  EXPECT_EQ(configFilePath(context), tree.path("home/.config/tarnix/machine.conf"));
  // This place counts once the file is there; until now the search went past the program
  // directory.
  tree.file("prog/machine.conf");
  EXPECT_EQ(configFilePath(context), tree.path("prog/machine.conf"));
  context.configOverride = tree.path("elsewhere.conf");
  EXPECT_EQ(configFilePath(context), tree.path("elsewhere.conf"));
}

TEST_F(ConfigTest, TheFileBesideTheProgramIsRead) {
  tree.file("prog/machine.conf", "[installer]\nkey = Portable1\n");
  const auto config = loadMachineConfig(context);
  ASSERT_TRUE(config) << config.error().message;
  EXPECT_EQ(config->scramblerKey, "Portable1");
  EXPECT_EQ(config->loadedFrom, tree.path("prog/machine.conf"));
}

TEST_F(ConfigTest, AMissingNamedFileMeansTheDefaults) {
  // Naming a file that is not there is no error. The empty loadedFrom is what tells a caller that
  // no file was read.
  context.configOverride = tree.path("nothing-here.conf");
  const auto config = loadMachineConfig(context);
  ASSERT_TRUE(config) << config.error().message;
  EXPECT_EQ(config->loadedFrom, "");
  EXPECT_EQ(config->windowsDirectory, "C:\\WINDOWS");
}

TEST_F(ConfigTest, EveryKey) {
  tree.dir("cd");
  // Letters and section names are written in mixed case on purpose. "E = cd" is taken from the
  // configuration file's directory and "~/games" from the context's home. "cd = e" makes E the CD,
  // which would be read-only by default, and the following "e.readonly = no" overrides that.
  const auto config = load(
      "# a comment\n"
      "; another\n"
      "[drives]\n"
      "c = " +
      tree.path("c") +
      "   # trailing comment\n"
      "C.size = 1048576\n"
      "C.readonly = yes\n"
      "E = cd\n"
      "cd = e\n"
      "e.readonly = no\n"
      "g = ~/games\n"
      "D =\n"
      "\n"
      "[Windows]\n"
      "directory = C:\\WIN95\\\n"
      "[dos]\n"
      "emulator = dosbox -conf \"my dosbox.conf\"\n"
      "[media]\n"
      "player = mpv --fs\n"
      "[installer]\n"
      "key = SECRET42\n"
      "cd-program = yes\n");
  ASSERT_TRUE(config) << config.error().message;
  EXPECT_EQ(config->loadedFrom, tree.path("machine.conf"));
  EXPECT_EQ(config->drive('C').hostRoot, tree.path("c"));
  EXPECT_EQ(config->drive('C').sizeLimitBytes, 1048576u);
  EXPECT_TRUE(config->drive('C').readOnly);
  EXPECT_EQ(config->cdDrive, 'E');
  EXPECT_EQ(config->drive('E').hostRoot, tree.path("cd"));  // relative to the file
  EXPECT_FALSE(config->drive('E').readOnly);
  EXPECT_EQ(config->drive('G').hostRoot, tree.path("home/games"));
  // "D =" unmaps the letter, and with the CD moved to E no default fills it again.
  EXPECT_FALSE(config->drive('D').mapped());
  // The backslash at the end of the configured path is dropped.
  EXPECT_EQ(config->windowsDirectory, "C:\\WIN95");
  EXPECT_EQ(config->dosEmulator, "dosbox -conf \"my dosbox.conf\"");
  EXPECT_EQ(config->mediaPlayer, "mpv --fs");
  EXPECT_EQ(config->scramblerKey, "SECRET42");
  EXPECT_TRUE(config->runCdInstallProgram);
  EXPECT_EQ(config->cdOrigin, CdOrigin::kConfiguration);
  // A configured C: is the user's own: nothing is created in it.
  EXPECT_FALSE(tree.exists("c"));
}

TEST_F(ConfigTest, TheWindowsDirectoryAndPlainDos) {
  struct Case {
    const char* text;
    const char* windows;
  };
  // The default applies only when there is no [windows] section. A section with no directory, or
  // with an empty one, means plain DOS and gives an empty path. "D:\" keeps its backslash because
  // it is the root itself, and lower case is kept as typed.
  const Case cases[] = {
      {"[drives]\nC = c\n", "C:\\WINDOWS"},
      {"[windows]\n", ""},
      {"[windows]\ndirectory =\n", ""},
      {"[windows]\ndirectory = D:\\\n", "D:\\"},
      {"[windows]\ndirectory = c:\\win\n", "c:\\win"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto config = load(c.text);
    ASSERT_TRUE(config) << config.error().message;
    EXPECT_EQ(config->windowsDirectory, c.windows);
  }
}

TEST_F(ConfigTest, TheCdDriveIsReadOnlyUnlessConfiguredOtherwise) {
  // The directory "cd" is not made anywhere in this test; loading accepts a mapping to a directory
  // that is missing.
  const auto plain = load("[drives]\nD = cd\n");
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->drive('D').readOnly);
  const auto writable = load("[drives]\nD = cd\nD.readonly = no\n");
  ASSERT_TRUE(writable);
  EXPECT_FALSE(writable->drive('D').readOnly);
  // Another letter as CD: it takes the default CD directory and D: is free.
  const auto moved = load("[drives]\ncd = R\n");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->drive('R').hostRoot, tree.path("cwd"));
  // The read-only default goes with the CD's letter, whichever it is, and not with D.
  EXPECT_TRUE(moved->drive('R').readOnly);
  EXPECT_FALSE(moved->drive('D').mapped());
}

TEST_F(ConfigTest, BadLinesNameFileAndLine) {
  struct Case {
    const char* text;
    const char* message;  // after "FILE:"
  };
  const Case cases[] = {
      {"[drives]\nC = c\n\n\n\n\nfoo = 1\n", "7: unknown key 'foo' in [drives]"},
      {"[drives]\nC.size = 12kb\n", "2: bad number '12kb' for C.size"},
      {"[drives]\nC.size = -1\n", "2: bad number '-1' for C.size"},
      {"[drives]\nC.size =\n", "2: bad number '' for C.size"},
      {"[drives]\nC.size = 99999999999999999999999\n",
       "2: bad number '99999999999999999999999' for C.size"},
      {"[drives]\nC.readonly = maybe\n", "2: bad value 'maybe' for C.readonly (yes or no)"},
      {"[drives]\ncd = 7\n", "2: bad drive letter '7'"},
      {"[drives]\ncd = DE\n", "2: bad drive letter 'DE'"},
      {"[drives]\n1.size = 5\n", "2: bad drive letter '1'"},
      {"[drives]\nC.colour = red\n", "2: unknown key 'C.colour' in [drives]"},
      {"[drives]\nC c\n", "2: missing '=' in 'C c'"},
      {"[drives]\n= c\n", "2: missing key before '='"},
      {"C = c\n", "1: key 'C' outside a section"},
      {"[network]\n", "1: unknown section [network]"},
      {"[drives\n", "1: bad section header '[drives'"},
      {"[windows]\ndirectory = WINDOWS\n",
       "2: bad DOS path 'WINDOWS' (a drive, a colon and a backslash, like C:\\WINDOWS)"},
      {"[windows]\npath = C:\\\n", "2: unknown key 'path' in [windows]"},
      {"[installer]\nkey = two words\n", "2: bad key phrase 'two words' (letters and digits only)"},
      {"[installer]\nkey =\n", "2: bad key phrase '' (letters and digits only)"},
      {"[dos]\nshell = x\n", "2: unknown key 'shell' in [dos]"},
      {"[installer]\ncd-program = sometimes\n",
       "2: bad value 'sometimes' for cd-program (yes or no)"},
      {"[installer]\ncd = D\n", "2: unknown key 'cd' in [installer]"},
      {"[media]\nplayer\n", "2: missing '=' in 'player'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto config = load(c.text);
    ASSERT_FALSE(config);
    // Compares the complete message, so any change of wording in the loader has to be made in the
    // table as well.
    EXPECT_EQ(config.error().message, tree.path("machine.conf") + ":" + c.message);
  }
}

TEST_F(ConfigTest, WindowsLineEndsAndCommentsInValues) {
  // The ';' in "c;x" has no blank before it and belongs to the path; the one after ABC starts a
  // comment. The blank before that comment and the carriage return must both go, since a key
  // phrase may hold only letters and digits.
  const auto config = load("[drives]\r\nC = c;x\r\n[installer]\r\nkey = ABC ; the phrase\r\n");
  ASSERT_TRUE(config) << config.error().message;
  EXPECT_EQ(config->drive('C').hostRoot, tree.path("c;x"));
  EXPECT_EQ(config->scramblerKey, "ABC");
}

}  // namespace
}  // namespace machine
