/*
 * Checks that a drive letter can be mapped in a configuration text by touching one line and
 * leaving the others as they were. The first tests work on strings: withDriveMapping takes the
 * text, a letter, a directory and the file name for its messages, and returns the new text or an
 * error. The fixture's tests run writeDriveMapping on files in a temporary tree and look at
 * content, permissions, links and leftovers. A refused edit has to leave the file unchanged.
 */
#include "machine/config_edit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "machine/config.h"
#include "temp_tree.h"

namespace machine {
namespace {

namespace fs = std::filesystem;

TEST(ConfigEditTest, TheMappingLineIsChangedOrAddedAndNothingElse) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  };
  // A new section is set off by a blank line unless the text was empty, and an unfinished last
  // line is ended first: "emulator =" becomes "emulator =", a blank line, then [drives]. With two
  // [drives] sections the edit must hit /second, because the later mapping is the one that counts;
  // changing /first would have no effect on the machine.
  const Case cases[] = {
      {"an empty file gets the section", "", "[drives]\nD = /media/cd\n"},
      {"another section first", "# my machine\n[dos]\nemulator = dosbox\n",
       "# my machine\n[dos]\nemulator = dosbox\n\n[drives]\nD = /media/cd\n"},
      {"no line end at the very end",
       "[dos]\nemulator =", "[dos]\nemulator =\n\n[drives]\nD = /media/cd\n"},
      {"the value is replaced, spelling, spacing and comment kept",
       "[Drives]\n  d   =   /old/cd    ; the old disc\nC = /c\n",
       "[Drives]\n  d   =   /media/cd    ; the old disc\nC = /c\n"},
      {"an unmapping line gets a value", "[drives]\nD =\n", "[drives]\nD = /media/cd\n"},
      {"an empty value before a comment", "[drives]\nD =   # none yet\n",
       "[drives]\nD = /media/cd   # none yet\n"},
      {"the last mapping counts, so it is the one changed",
       "[drives]\nD = /first\n[dos]\nemulator =\n[drives]\nD = /second\n",
       "[drives]\nD = /first\n[dos]\nemulator =\n[drives]\nD = /media/cd\n"},
      {"the letter's other keys are not the mapping", "[drives]\nD.readonly = no\nD.size = 5\n",
       "[drives]\nD.readonly = no\nD.size = 5\nD = /media/cd\n"},
      {"added after the section's last setting, before what follows",
       "[drives]\nC = /c\n\n# the emulator\n[dos]\nemulator =\n",
       "[drives]\nC = /c\nD = /media/cd\n\n# the emulator\n[dos]\nemulator =\n"},
      {"a section with nothing in it yet", "[drives]\n[dos]\n", "[drives]\nD = /media/cd\n[dos]\n"},
      {"a commented-out mapping is no mapping", "[drives]\n# D = /media/cdrom\n",
       "[drives]\nD = /media/cd\n# D = /media/cdrom\n"},
      {"Windows line ends stay Windows line ends", "; mine\r\n[drives]\r\nC = /c\r\n",
       "; mine\r\n[drives]\r\nC = /c\r\nD = /media/cd\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The letter is passed in lower case on purpose: an added line writes it as D, while a line
    // that is already there keeps its own spelling, as "  d   =" does.
    const auto edited = withDriveMapping(c.before, 'd', "/media/cd", "machine.conf");
    ASSERT_TRUE(edited) << edited.error().message;
    EXPECT_EQ(edited.value(), c.after);
  }
}

TEST(ConfigEditTest, TheDirectoryIsWrittenTidy) {
  // The doubled slash, the "." component and the slash at the end all go, so one directory is not
  // written in several spellings.
  const auto edited = withDriveMapping("", 'D', "/media//./cd/", "machine.conf");
  ASSERT_TRUE(edited) << edited.error().message;
  EXPECT_EQ(edited.value(), "[drives]\nD = /media/cd\n");
}

TEST(ConfigEditTest, WhatCannotBeWrittenIsRefusedWithTheReason) {
  struct Case {
    const char* text;
    std::string directory;
    const char* messagePart;
  };
  // The newline row shows why control characters are refused: the rest of the path would become a
  // line of its own and open a [windows] section. An empty directory is refused too, although "D
  // =" is a valid line that unmaps the drive. In the last row the directory is fine and the
  // existing text is at fault.
  const Case cases[] = {
      {"", "media/cd", "it is not an absolute path"},
      {"", "", "it is not an absolute path"},
      {"", "/media/cd\n[windows]", "control character"},
      {"", "/media/cd ", "it ends in a blank"},
      {"", "/media/my #1 disc", "a blank followed by '#' would start a comment"},
      {"", "/media/a ;b", "a blank followed by ';'"},
      {"[drives]\nfoo = 1\n", "/media/cd", "machine.conf:2: unknown key 'foo' in [drives]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    const auto edited = withDriveMapping(c.text, 'D', c.directory, "machine.conf");
    ASSERT_FALSE(edited);
    EXPECT_NE(edited.error().message.find(c.messagePart), std::string::npos)
        << edited.error().message;
  }
  // What the format carries without trouble.
  const auto odd = withDriveMapping("", 'D', "/media/a;b/#c d", "machine.conf");
  // Reads the written text back to show that nothing is lost. A ';' or '#' starts a comment only
  // after a blank; here ';' follows "a" and '#' follows a slash, and the blank before "d" is
  // harmless.
  ASSERT_TRUE(odd) << odd.error().message;
  MachineConfig config;
  ASSERT_TRUE(applyConfigText(config, odd.value(), "machine.conf"));
  EXPECT_EQ(config.drive('D').hostRoot, "/media/a;b/#c d");
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own tree.
class ConfigFileEditTest : public ::testing::Test {
 protected:
  // Nothing but the file itself may be left in its directory.
  void ExpectOnlyFileIn(const std::string& directory, const std::string& name) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    // Compares the whole list, so a temporary file left beside the result fails the test just as a
    // missing result does.
    EXPECT_EQ(names, std::vector<std::string>{name});
  }

  testing_tree::TempTree tree;
};

TEST_F(ConfigFileEditTest, ANewFileIsCreatedWithItsDirectories) {
  const std::string file = tree.path("home/.config/tarnix/machine.conf");
  // The test makes none of the directories on the way, so the call has to create them before it
  // can write.
  ASSERT_TRUE(writeDriveMapping(file, 'D', "/media/cd"));
  EXPECT_EQ(tree.read("home/.config/tarnix/machine.conf"), "[drives]\nD = /media/cd\n");
  ExpectOnlyFileIn(tree.path("home/.config/tarnix"), "machine.conf");
}

TEST_F(ConfigFileEditTest, AnExistingFileKeepsItsLinesAndPermissions) {
  tree.file("conf/machine.conf", "# set up by hand\n[drives]\nC = /c   # the disk\n");
  ::chmod(tree.path("conf/machine.conf").c_str(), 0640);
  // E is not mapped yet, so its line is added after C's, whose spacing and comment stay.
  ASSERT_TRUE(writeDriveMapping(tree.path("conf/machine.conf"), 'E', "/mnt/disc"));
  EXPECT_EQ(tree.read("conf/machine.conf"),
            "# set up by hand\n[drives]\nC = /c   # the disk\nE = /mnt/disc\n");
  struct stat st {};
  ASSERT_EQ(::stat(tree.path("conf/machine.conf").c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and keeps the permissions with the setuid,
  // setgid and sticky bits. A file written anew would take its mode from the umask unless the old
  // mode is carried over.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ExpectOnlyFileIn(tree.path("conf"), "machine.conf");
}

TEST_F(ConfigFileEditTest, ALinkIsWrittenThroughToItsFile) {
  tree.file("dotfiles/machine.conf", "[drives]\nD = /old\n");
  tree.dir("conf");
  tree.link(tree.path("dotfiles/machine.conf"), "conf/machine.conf");
  // Renaming a new file onto the link's path would replace the link and leave the old text in
  // dotfiles. The two checks below catch one half of that each.
  ASSERT_TRUE(writeDriveMapping(tree.path("conf/machine.conf"), 'D', "/new"));
  EXPECT_TRUE(fs::is_symlink(tree.path("conf/machine.conf")));
  EXPECT_EQ(tree.read("dotfiles/machine.conf"), "[drives]\nD = /new\n");
}

TEST_F(ConfigFileEditTest, ABadFileOrABlockedDirectoryLeavesTheFileAsItWas) {
  tree.file("bad/machine.conf", "[drives]\nC.size = lots\n");
  // The edit concerns D, but the bad number belongs to C: the whole text has to be valid before
  // anything is written.
  const auto bad = writeDriveMapping(tree.path("bad/machine.conf"), 'D', "/media/cd");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message,
            tree.path("bad/machine.conf") + ":2: bad number 'lots' for C.size");
  EXPECT_EQ(tree.read("bad/machine.conf"), "[drives]\nC.size = lots\n");
  ExpectOnlyFileIn(tree.path("bad"), "machine.conf");

  // Where the file's directory cannot be: a plain file stands in its way.
  tree.file("plain", "not a directory");
  // No directory can be made below a plain file, so this fails while creating "plain/tarnix",
  // before there is a file to write.
  const auto blocked = writeDriveMapping(tree.path("plain/tarnix/machine.conf"), 'D', "/media/cd");
  ASSERT_FALSE(blocked);
  EXPECT_NE(blocked.error().message.find(tree.path("plain")), std::string::npos)
      << blocked.error().message;
  EXPECT_EQ(tree.read("plain"), "not a directory");
}

TEST_F(ConfigFileEditTest, AReadOnlyDirectoryLeavesTheFileAsItWas) {
  // Permission bits do not hold root back, so the write would succeed and the test would fail for
  // no good reason.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  tree.file("locked/machine.conf", "[drives]\nD = /old\n");
  ::chmod(tree.path("locked").c_str(), 0555);
  // Mode 0555 lets the directory be listed and its file be read, but no entry can be added,
  // renamed or removed in it.
  const auto locked = writeDriveMapping(tree.path("locked/machine.conf"), 'D', "/media/cd");
  ASSERT_FALSE(locked);
  EXPECT_NE(locked.error().message.find(tree.path("locked/machine.conf")), std::string::npos)
      << locked.error().message;
  EXPECT_EQ(tree.read("locked/machine.conf"), "[drives]\nD = /old\n");
  ExpectOnlyFileIn(tree.path("locked"), "machine.conf");
}

}  // namespace
}  // namespace machine
