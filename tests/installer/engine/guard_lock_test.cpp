// The guard lock: switching it on and off with the same password, guard files written outside
// the installer, wrong and empty entries, a game that is not installed, a file that cannot be
// written, and the password masked while it is typed.

#include "engine/guard_lock.h"

#include <gtest/gtest.h>

#include <string>

#include "core/engine_screens.h"
#include "screen_fixture.h"

namespace {

using screen_test::DriveSetup;
using screen_test::kActiveColour;
using screen_test::ScreenFixture;

// Every dialog has one coloured line in colour 33, drawn on row 60 + 2 - 10, and an OK button.
std::string Dialog(const char* name, const char* text) {
  return std::string("#dialog ") + name + "\n60\n#C 033 " + text + "\n#B OK 1\n#enddialog\n";
}

const std::string kScript =
    "#set path=c:\\tarnix\nGuardFile=guard.dat\n"
    "#text guardOnText2\n100\n10\nChoose a password\n#endtext\n"
    "#text guardOffText2\n100\n10\nType the password\n#endtext\n" +
    Dialog("guardInstall", "Not installed") + Dialog("guardOnText1", "Already on") +
    Dialog("guardOffText1", "Not on") + Dialog("guardPwd_Correct", "Unlocked") +
    Dialog("guardPwd_InCorrect", "Wrong") + Dialog("path_InCorrect", "Bad name");

constexpr int kDialogY = 52;
constexpr uint8_t kDialogColour = 33;
// The password field: from midx - 25, on row 130.
constexpr int kFieldX = 135;
constexpr int kFieldY = 130;

// Types a password into the field and confirms it.
std::string Typed(const std::string& password) {
  return "wait 3\n" + (password.empty() ? std::string() : "type " + password + "\nwait 2\n") +
         "press Enter\nwait 5\n";
}
// Answers the dialog that follows.
constexpr char kDismiss[] = "press Enter\nwait 5\n";

class GuardLockTest : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    resetGuardLockForTest();
    setEngineUi(engineScreens());
  }
  void Install() const { std::filesystem::create_directories(Host('C') / "tarnix"); }
  void writeGuardFile(const std::string& bytes) const {
    WriteHostFile('C', "tarnix/GUARD.DAT", bytes);
  }
  std::optional<std::string> GuardFile() const {
    // The virtual DOS finds names whatever their case; look for the file the same way.
    for (const char* name : {"tarnix/guard.dat", "tarnix/GUARD.DAT"}) {
      if (auto bytes = ReadHostFile('C', name)) return bytes;
    }
    return std::nullopt;
  }
  bool Showed(const std::string& text) const {
    return AnyFrameShows(kDialogY, kDialogColour, text);
  }
};

TEST_F(GuardLockTest, OnAndOffAgainWithTheSamePassword) {
  Install();
  Start(kScript, Typed("secret") + Typed("secret") + kDismiss);
  EXPECT_EQ(GuardOn(), 0);
  EXPECT_EQ(GuardFile(), std::optional<std::string>("secret"));  // as typed, no line end
  EXPECT_EQ(guardIsOn(), 1);
  EXPECT_EQ(GuardOff(), 0);
  EXPECT_TRUE(Showed("Unlocked"));
  EXPECT_EQ(GuardFile(), std::nullopt);
  EXPECT_EQ(guardIsOn(), 0);
}

struct OffCase {
  const char* name;
  std::string file;
  const char* typed;
  bool unlocks;
};

TEST_F(GuardLockTest, GuardFileFromOutsideTheInstaller) {
  const OffCase cases[] = {
      {"mixed case, typed as the entry takes it", "SeCrEt", "secret", true},
      {"a wrong password", "secret", "other", false},
      {"an empty entry", "secret", "", false},
      {"an empty file and an empty entry", "", "", true},
      {"a file that ends with a line end", "secret\r\n", "secret", false},
      {"a file of more than 79 bytes", std::string(200, 'a'), "aaaaaaaa", false},
  };
  for (const OffCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Install();
    writeGuardFile(c.file);
    Start(kScript, Typed(c.typed) + kDismiss);
    EXPECT_EQ(GuardOff(), 0);
    EXPECT_TRUE(Showed(c.unlocks ? "Unlocked" : "Wrong"));
    EXPECT_EQ(GuardFile().has_value(), !c.unlocks);
    EXPECT_EQ(guardIsOn(), c.unlocks ? 0 : 1);
  }
}

TEST_F(GuardLockTest, EmptyEntryAtGuardOnWritesNothing) {
  Install();
  Start(kScript, Typed(""));
  GuardOn();
  EXPECT_EQ(GuardFile(), std::nullopt);
  EXPECT_EQ(guardIsOn(), 0);
}

TEST_F(GuardLockTest, EscAtGuardOnWritesNothing) {
  Install();
  Start(kScript, "wait 3\ntype secret\nwait 2\npress Esc\nwait 5\n");
  GuardOn();
  EXPECT_EQ(GuardFile(), std::nullopt);
  EXPECT_EQ(guardIsOn(), 0);
}

TEST_F(GuardLockTest, GuardOnWhileOnSaysSo) {
  Install();
  writeGuardFile("secret");
  Start(kScript, std::string("wait 3\n") + kDismiss);
  GuardOn();
  EXPECT_TRUE(Showed("Already on"));
  EXPECT_EQ(GuardFile(), std::optional<std::string>("secret"));
}

TEST_F(GuardLockTest, GameThatIsNotInstalled) {
  Start(kScript, std::string("wait 3\n") + kDismiss + kDismiss);
  EXPECT_EQ(LoadGuardState(), 1);
  GuardOn();
  EXPECT_TRUE(Showed("Not installed"));
  GuardOff();
  EXPECT_TRUE(Showed("Not on"));
  EXPECT_EQ(guardIsOn(), 0);
}

TEST_F(GuardLockTest, GuardOffWithoutAGuardFile) {
  Install();
  Start(kScript, std::string("wait 3\n") + kDismiss);
  GuardOff();
  EXPECT_TRUE(Showed("Not on"));
}

TEST_F(GuardLockTest, PasswordIsMaskedWhileItIsTyped) {
  Install();
  Start(kScript, Typed("secret"));
  GuardOn();
  ASSERT_EQ(GuardFile(), std::optional<std::string>("secret"));
  bool sawMasks = false;
  for (std::size_t n = 1; n <= FrameCount(); ++n) {
    const auto& frame = FrameAt(n);
    for (const auto& w : Words(frame, kFieldY, kActiveColour)) {
      EXPECT_EQ(w.text.find_first_not_of('*'), std::string::npos)
          << "frame " << n << ": " << w.text;
      if (w.text == "******") {
        EXPECT_EQ(w.x, kFieldX);
        sawMasks = true;
      }
    }
  }
  EXPECT_TRUE(sawMasks);
  // The topic above the field.
  EXPECT_TRUE(AnyFrameShows(100, 10, "Choose a password"));
}

TEST_F(GuardLockTest, GuardFileThatCannotBeWrittenLeavesTheLockOff) {
  AddDrive(DriveSetup{'C', std::nullopt, true});
  Install();
  Start(kScript, Typed("secret") + std::string("wait 3\n") + kDismiss);
  GuardOn();
  EXPECT_EQ(GuardFile(), std::nullopt);
  EXPECT_EQ(guardIsOn(), 0);
  GuardOff();
  EXPECT_TRUE(Showed("Not on"));
}

TEST_F(GuardLockTest, LockSwitchedOnEarlierInTheRunOutlivesAMissingDirectory) {
  Install();
  // On, then the game directory disappears; GUARDOFF still asks, and the stored password is
  // gone with the directory, so only an empty entry matches.
  Start(kScript, Typed("secret") + Typed("") + kDismiss);
  GuardOn();
  ASSERT_EQ(guardIsOn(), 1);
  std::filesystem::remove_all(Host('C') / "tarnix");
  GuardOff();
  EXPECT_TRUE(Showed("Unlocked"));
  EXPECT_EQ(guardIsOn(), 0);
}

// The lock creates and deletes its file: a name that would take it out of the game directory
// stops the program before anything is looked at or written.
TEST_F(GuardLockTest, AGuardFileNameOutsideTheGameDirectoryStops) {
  const char* names[] = {"..\\other\\notes.txt", "\\autoexec.bat", "c:\\notes.txt", "sub\\...\\x"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string script = kScript;
    script.replace(script.find("GuardFile=guard.dat"), std::string("GuardFile=guard.dat").size(),
                   std::string("GuardFile=") + name);
    TearDown();
    SetUp();
    Install();
    WriteHostFile('C', "other/notes.txt", "keep");
    Start(script, Typed("secret") + Typed("keep") + kDismiss);
    EXPECT_EXIT(GuardOn(), ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(GuardOff(), ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(ReadHostFile('C', "other/notes.txt"), std::optional<std::string>("keep"));
    EXPECT_EQ(ReadHostFile('C', "notes.txt"), std::nullopt);
  }
}

}  // namespace
