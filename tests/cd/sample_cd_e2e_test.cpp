// The sample CD as a user meets it: the real install, headless, on a copy of the built image,
// driven through the CD's own menus. The DOS emulator is a stand-in that writes down what it
// was asked to run, since the CD's programs wait for a key that a test cannot give them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

// Where the CD's items are, for the mouse: the menus stand centred on (160, 100) with a line
// step of 13; the item of row r of an n-item menu lies at 100 - ((n - 1) * 13 + 10) / 2 + 13 r.
constexpr int kMidX = 160;
int itemY(int items, int row) {
  return 100 - ((items - 1) * 13 + 10) / 2 + 13 * row + 5;
}
std::string clickItem(int items, int row) {
  return "mouse " + std::to_string(kMidX) + " " + std::to_string(itemY(items, row)) +
         "\nwait 2\nclick\nwait 8\n";
}
constexpr const char* kAfterTitle = "wait 400\n";
constexpr const char* kEmergencyExit = "down Ctrl\ndown Alt\npress Backspace\n";
// Dialogs put the pointer on their first button: Enter takes it, Right then Enter the second.
constexpr const char* kFirstButton = "press Enter\nwait 8\n";
constexpr const char* kSecondButton = "press Right\nwait 3\npress Enter\nwait 8\n";

class SampleCd : public ::testing::Test {
 protected:
  void SetUp() override {
    m_.useSampleCd();
    fs::create_directories(m_.c() / "WINDOWS" / "DESKTOP");
    std::ofstream(m_.c() / "WINDOWS" / "SYSTEM.DAT");
    emulator_ = m_.root() / "emulator.sh";
    std::ofstream(emulator_) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" << ran().string()
                             << "\"\n";
    fs::permissions(emulator_, fs::perms::owner_all);
    m_.setConfigExtra(
        "[windows]\ndirectory = C:\\WINDOWS\n[dos]\nemulator = " + emulator_.string() + "\n");
  }

  fs::path ran() const { return m_.root() / "emulator-ran.txt"; }
  fs::path game(const std::string& name) const { return m_.c() / "TARNIX" / name; }

  // From the main menu: Install Tarnix, optionally the type, then Start; No to the search.
  static std::string Install(const std::string& type_row_in_types_menu) {
    std::string in = kAfterTitle + clickItem(5, 0);
    if (!type_row_in_types_menu.empty()) {
      in += clickItem(4, 1) + clickItem(3, std::stoi(type_row_in_types_menu));
    }
    return in + clickItem(4, 0) + kSecondButton + "wait 60\n";
  }

  e2e::FixtureMachine m_;
  fs::path emulator_;
};

TEST_F(SampleCd, TheCompleteInstallationCopiesTheListAndStartsTheSoundSetUp) {
  const auto r = m_.run({}, Install("") + kFirstButton + kFirstButton + kFirstButton);
  ASSERT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_NE(r.console.find("\nTarnix is installed.\n"), std::string::npos) << r.console;

  for (const char* name : {"TARNIX.EXE", "SETUP.EXE", "TARNIX.ICO", "INSTALL.PIF", "SETUP.PIF"}) {
    EXPECT_EQ(e2e::readFile(game(name)), e2e::readFile(m_.cd() / "GAME" / name)) << name;
  }
  EXPECT_EQ(e2e::readFile(game("README.TXT")), e2e::readFile(m_.cd() / "README.TXT"));
  for (const char* name : {"SOUNDS.DAT", "MUSIC.DAT", "SCORES.DAT"}) {
    ASSERT_TRUE(fs::exists(game(std::string("DATA/") + name))) << name;
    EXPECT_EQ(e2e::readFile(game(std::string("DATA/") + name)),
              e2e::readFile(m_.cd() / "DATA" / name))
        << name;
  }
  EXPECT_TRUE(fs::is_directory(game("SAVES")));

  // The archive's members, compared with what arctool makes of the same archive.
  tooltest::ScratchDir out("sample-cd-members");
  const auto x = tooltest::run(
      ARCTOOL_PATH, {"extract", (m_.cd() / "DATA" / "TARNIX.ARC").string(), out.path().string()},
      out.path());
  ASSERT_EQ(x.exitCode, 0) << x.err;
  int members = 0;
  for (const auto& e : fs::recursive_directory_iterator(out.path())) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = fs::relative(e.path(), out.path());
    if (rel == "stdout.txt" || rel == "stderr.txt") continue;
    ++members;
    EXPECT_EQ(e2e::readFile(game(rel.string())), e2e::readFile(e.path())) << rel;
  }
  EXPECT_GE(members, 3);

  EXPECT_EQ(e2e::readFile(game("TARNIX.CFG")),
            "\r\n[tarnix]\r\npath=C:\\TARNIX\r\ntype=full\r\nmusic=on\r\ncdgame=GAME\r\n"
            "sourcepath=d:\\\r\n");
  EXPECT_TRUE(fs::exists(game("TARNIX.PIF")));
  EXPECT_EQ(e2e::readFile(m_.c() / "WINDOWS" / "tarnix.dat"), "C:\\TARNIX");
  const std::string started = e2e::readFile(ran());
  EXPECT_NE(started.find("cd \\TARNIX\n"), std::string::npos) << started;
  EXPECT_NE(started.find("C:\\TARNIX\\SETUP.EXE\n"), std::string::npos) << started;
}

TEST_F(SampleCd, TheSmallInstallationLeavesTheMusicOnTheCdAndNoSoundSetUpWhenDeclined) {
  const auto r = m_.run({}, Install("1") + kSecondButton + kFirstButton + kFirstButton);
  ASSERT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_TRUE(fs::exists(game("DATA/SOUNDS.DAT")));
  EXPECT_FALSE(fs::exists(game("DATA/MUSIC.DAT")));
  EXPECT_TRUE(fs::exists(game("TILES.GFX")));
  EXPECT_NE(e2e::readFile(game("TARNIX.CFG")).find("\r\ntype=small\r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(ran())) << e2e::readFile(ran());
}

TEST_F(SampleCd, TheSoundSetUpRunsFromTheCdsGameDirectory) {
  struct Case {
    const char* what;
    bool on_cd;
  };
  for (const Case& c : {Case{"on the CD", true}, Case{"missing", false}}) {
    SCOPED_TRACE(c.what);
    fs::remove(ran());
    if (!c.on_cd) fs::remove(m_.cd() / "GAME" / "SETUP.EXE");
    // A missing program shows the information dialog, which OK closes.
    const auto r = m_.run({}, kAfterTitle + clickItem(5, 2) + kFirstButton + kEmergencyExit);
    EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
    const std::string started = e2e::readFile(ran());
    if (c.on_cd) {
      EXPECT_NE(started.find("cd \\GAME\n"), std::string::npos) << started;
      EXPECT_NE(started.find("D:\\GAME\\SETUP.EXE\n"), std::string::npos) << started;
    } else {
      EXPECT_EQ(started, "");
    }
  }
}

TEST_F(SampleCd, TheParentalLockGoesOnAndOnlyItsPasswordTakesItOff) {
  fs::create_directories(game(""));
  const std::string guard_menu = kAfterTitle + clickItem(5, 3) + clickItem(5, 1);
  auto unlock = [&](const std::string& password) {
    return m_.run({}, guard_menu + clickItem(3, 1) + "type " + password +
                          "\npress Enter\nwait 8\n" + kFirstButton + kEmergencyExit);
  };
  auto r = m_.run(
      {}, guard_menu + clickItem(3, 0) + "type keeper\npress Enter\nwait 8\n" + kEmergencyExit);
  ASSERT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_EQ(e2e::readFile(game("GUARD.DAT")), "keeper");

  r = unlock("lamp");
  EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_TRUE(fs::exists(game("GUARD.DAT")));

  r = unlock("keeper");
  EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_FALSE(fs::exists(game("GUARD.DAT")));
}

TEST_F(SampleCd, QuitAsksFirstAndLeaveAtOnceDoesNot) {
  struct Case {
    const char* what;
    std::string input;
    int exitCode;
  };
  const Case cases[] = {
      {"Quit, then Yes", kAfterTitle + clickItem(5, 4) + kFirstButton, 1},
      {"Quit, then No", kAfterTitle + clickItem(5, 4) + kSecondButton + kEmergencyExit, 0},
      {"Leave at once", kAfterTitle + clickItem(5, 3) + clickItem(5, 3), 1},
  };
  for (const Case& c : cases) {
    const auto r = m_.run({}, c.input);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what << r.console << r.errors;
  }
}

}  // namespace
