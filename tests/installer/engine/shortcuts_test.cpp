// The PIF shortcuts and the location file written after an installation.

#include "engine/shortcuts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine_fixture.h"
#include "pif_table.h"

namespace {

namespace fs = std::filesystem;

// Builds registry bytes with one Current User entry. Two 16-bit lengths, low byte first, precede
// the name and the value, which follow each other without a separator: 12 for "Current User" and,
// for PLAYER, 6. The high byte is fixed at zero, so the user name must be shorter than 256
// characters.
std::string UserRegistry(const std::string& user) {
  std::string bytes = "CREG\x01\x00\x02\x00 junk ";
  bytes += static_cast<char>(12);
  bytes += '\0';
  bytes += static_cast<char>(user.size());
  bytes += '\0';
  bytes += "Current User" + user + "\x05\x00more";
  return bytes;
}

// Runs WriteShortcuts against a small Windows directory on drive C. A DESKTOP directory is there
// from the start, while SYSTEM.DAT and the profile directories are added by the tests that need
// them.
class ShortcutsTest : public fixture::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    config().windowsDirectory = "C:\\WINDOWS";
    Restart();
    fs::create_directories(windows() / "DESKTOP");
    fs::create_directories(c() / "GAME");
  }
  fs::path windows() const { return c() / "WINDOWS"; }
  // The directory must come without a closing backslash, because the file names are appended with
  // one.
  void ExpectPif(const fs::path& path, const std::string& directory) {
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(pif_table::Check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                               directory + "\\tarnix.exe", directory, directory + "\\tarnix.ico"),
              std::vector<std::string>{})
        << path;
  }
};

TEST_F(ShortcutsTest, WritesTheDesktopAndInstallDirectoryPifsAndTheLocationFile) {
  // An empty registry yields no user name, so only the common desktop and the install directory
  // get a PIF.
  WriteFile(windows() / "SYSTEM.DAT", "");
  WriteShortcuts("C:\\GAME");
  ExpectPif(windows() / "DESKTOP" / "TARNIX.PIF", "C:\\GAME");
  ExpectPif(c() / "GAME" / "TARNIX.PIF", "C:\\GAME");
  EXPECT_EQ(ReadFile(windows() / "tarnix.dat"), "C:\\GAME");
}

TEST_F(ShortcutsTest, TheCurrentUsersDesktopGetsOneInLowerCase) {
  WriteFile(windows() / "SYSTEM.DAT", UserRegistry("PLAYER"));
  fs::create_directories(windows() / "profiles" / "player" / "desktop");
  WriteShortcuts("C:\\GAME");
  // This copy's name is lower case, unlike the other two, which matters on a host with
  // case-sensitive file names.
  ExpectPif(windows() / "profiles" / "player" / "desktop" / "tarnix.pif", "C:\\GAME");
}

TEST_F(ShortcutsTest, MissingDirectoriesAndRegistryOnlySkipTheirCopy) {
  struct Case {
    const char* what;
    bool registry;
    bool desktop;
  };
  // Each case takes away one thing: the registry, the profile directories or the desktop. Nothing
  // missing may be created, and the install directory's PIF and the location file are still
  // written.
  const Case cases[] = {
      {"no system.dat", false, true},
      {"no profiles", true, true},
      {"no desktop", true, false},
  };
  for (const Case& c : cases) {
    fs::remove_all(windows());
    fs::create_directories(windows());
    if (c.desktop) fs::create_directories(windows() / "DESKTOP");
    if (c.registry) WriteFile(windows() / "SYSTEM.DAT", UserRegistry("PLAYER"));
    // The copy from the round before would otherwise satisfy the check below.
    fs::remove(this->c() / "GAME" / "TARNIX.PIF");
    WriteShortcuts("C:\\GAME");
    EXPECT_EQ(fs::exists(windows() / "DESKTOP" / "TARNIX.PIF"), c.desktop) << c.what;
    EXPECT_FALSE(fs::exists(windows() / "profiles")) << c.what;
    EXPECT_TRUE(fs::exists(this->c() / "GAME" / "TARNIX.PIF")) << c.what;
    EXPECT_EQ(ReadFile(windows() / "tarnix.dat"), "C:\\GAME") << c.what;
  }
}

TEST_F(ShortcutsTest, AUserNameThatWouldLeaveTheProfilesGetsNoShortcut) {
  // windows\profiles\..\..\GAME\desktop is C:\GAME\DESKTOP, which exists.
  fs::create_directories(c() / "GAME" / "DESKTOP");
  WriteFile(windows() / "SYSTEM.DAT", UserRegistry("..\\..\\GAME"));
  WriteShortcuts("C:\\GAME");
  // The directory exists and could take a file, so its being empty shows that the name was refused
  // and not that the path failed to open.
  EXPECT_TRUE(fs::is_empty(c() / "GAME" / "DESKTOP"));
  EXPECT_TRUE(fs::exists(windows() / "DESKTOP" / "TARNIX.PIF"));
}

TEST_F(ShortcutsTest, AnInstallDirectoryTooLongForTheFieldsGetsOnlyTheLocationFile) {
  const std::string longName = "C:\\" + std::string(8, 'L') + "\\" + std::string(8, 'M') + "\\" +
                               std::string(8, 'N') + "\\" + std::string(8, 'O') + "\\" +
                               std::string(8, 'P') + "\\" + std::string(8, 'Q');
  // Three characters for C:\, six names of 8 and five backslashes make 56, and 56 + 11 = 67
  // exceeds the 62 that fit.
  ASSERT_GT(longName.size() + 11, 62u);
  fs::create_directories(c() / "LLLLLLLL" / "MMMMMMMM" / "NNNNNNNN" / "OOOOOOOO" / "PPPPPPPP" /
                         "QQQQQQQQ");
  WriteFile(windows() / "SYSTEM.DAT", "");
  WriteShortcuts(longName.c_str());
  EXPECT_FALSE(fs::exists(windows() / "DESKTOP" / "TARNIX.PIF"));
  // The location file has no fixed field width, so it takes the full path.
  EXPECT_EQ(ReadFile(windows() / "tarnix.dat"), longName);
}

TEST_F(ShortcutsTest, ANewLocationFileReplacesTheOldOneWhole) {
  // The old text is longer than the new one, so writing over it in place would leave its tail
  // behind.
  WriteFile(windows() / "tarnix.dat", "C:\\OLDER\\PLACE");
  WriteShortcuts("C:\\GAME");
  EXPECT_EQ(ReadFile(windows() / "tarnix.dat"), "C:\\GAME");
  // Counting the entries shows that no temporary file stays beside the finished one.
  EXPECT_EQ(std::distance(fs::directory_iterator(windows()), fs::directory_iterator()), 2)
      << "only DESKTOP and tarnix.dat";
}

// A full disk: what cannot be written whole is the disk-full stop, no cut file stays behind,
// and the location file of the earlier installation stays as it was.
TEST_F(ShortcutsTest, AFileThatCannotBeWrittenWholeStopsAndKeepsTheOldLocationFile) {
  struct Case {
    const char* what;
    bool desktop;
  };
  // Without a DESKTOP directory there is no desktop shortcut to write, so the failure moves on to
  // a later file.
  const Case cases[] = {{"the desktop's shortcut", true}, {"the location file", false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The whole drive is emptied, which also removes the filler of the round before.
    fs::remove_all(c());
    fs::create_directories(windows());
    fs::create_directories(c() / "GAME");
    if (k.desktop) fs::create_directories(windows() / "DESKTOP");
    WriteFile(windows() / "tarnix.dat", "C:\\OLD");
    config().drive('C').sizeLimitBytes = 64 * 1024;
    Restart();
    // The filler takes 63488 of the 65536 bytes, so at most 2048 are left, with the directories
    // and the old location file still to be held.
    WriteFile(c() / "FILL.DAT", std::string(64 * 1024 - 2048, 'f'));
    Restart();
    EXPECT_EXIT(WriteShortcuts("C:\\GAME"), ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(ReadFile(windows() / "tarnix.dat"), "C:\\OLD");
    // The new text must not stay behind under its temporary name, and the old file still holds
    // C:\OLD.
    EXPECT_FALSE(fs::exists(windows() / "tarnix.new"));
    EXPECT_FALSE(fs::exists(windows() / "DESKTOP" / "TARNIX.PIF"));
    EXPECT_FALSE(fs::exists(c() / "GAME" / "TARNIX.PIF"));
  }
}

TEST_F(ShortcutsTest, PlainDosWritesNothing) {
  // The WINDOWS directory from SetUp still exists on the host, so the absence of files follows
  // from the empty setting and not from a missing directory.
  config().windowsDirectory.clear();
  Restart();
  WriteShortcuts("C:\\GAME");
  EXPECT_FALSE(fs::exists(windows() / "tarnix.dat"));
  EXPECT_FALSE(fs::exists(c() / "GAME" / "TARNIX.PIF"));
}

}  // namespace
