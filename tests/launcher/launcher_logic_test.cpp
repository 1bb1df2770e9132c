/*
 * Exercises the launcher's dialog logic against a fake platform, so that no real files, drives or
 * programs are touched. A test fills the shared FakePlatform p with files, drives and scripted
 * answers, builds a LauncherLogic on it, calls OnInitDialog and then the handler of a button. What
 * the handler did is read back from p: programs started, messages shown, button states, focus and
 * remaining files. OnInitDialog has to come first, because it records the CD, Windows and game
 * directories on which the later handlers work. The table tests build a new LauncherLogic for a
 * case whenever its start-up state matters.
 */
#include "launcher/launcher_logic.h"

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "launcher/ids.h"
#include "launcher/pif.h"
#include "machine/pif_format.h"

namespace launcher {
namespace {

using testing::FakePlatform;
using testing::MakePif;

// These buttons need an installed game. They are enabled and disabled together, so one flag
// describes the three of them.
constexpr int kGameButtons[] = {kIdRun, kIdSetupSound, kIdUninstall};
// These buttons have to work with or without a game: Install is the way to get one, and the demos
// play from the CD.
constexpr int kAlwaysEnabled[] = {kIdInstall, kIdDemoTarnix, kIdDemoBrindlemar, kIdDemoQorn,
                                  kIdCancel};

// GoogleTest builds a new object of this class for each TEST_F, so p starts fresh there. A loop
// over cases inside one test gets no such reset and has to replace p or clear its lists itself.
class LauncherLogicTest : public ::testing::Test {
 protected:
  // An installation as the installer leaves it: its PIFs, its settings file and the location
  // file in the Windows directory.
  void InstallGame(std::string_view dir, std::string_view location) {
    // The directory and the content of the location file are separate arguments, so a test can
    // make the record disagree with what is on the disk. INSTALL.EXE and SETUP.EXE are named by
    // the PIFs but not created; a test that depends on those files adds them.
    const std::string d(dir);
    p.addFileBytes(d + "\\INSTALL.PIF", MakePif(d + "\\INSTALL.EXE", d));
    // The PIF spells the program in lower case while the file below is in upper case. Tests that
    // start the game expect the spelling of the PIF, C:\TARNIX\tarnix.exe, which shows that the
    // name is passed on unchanged.
    p.addFileBytes(d + "\\TARNIX.PIF", MakePif(d + "\\tarnix.exe", d));
    p.addFileBytes(d + "\\SETUP.PIF", MakePif(d + "\\SETUP.EXE", d));
    p.addFile(d + "\\TARNIX.EXE", "game");
    p.addFile(d + "\\TARNIX.INI", "\r\n[tarnix]\r\ninstallpath=" + d + "\r\n");
    // The location file goes to C:\WINDOWS whatever the game directory is. A test with another
    // Windows directory must write a second one there.
    p.addFile("C:\\WINDOWS\\TARNIX.DAT", location);
  }
  // Checks both groups at once, so a change that disables too much fails as surely as one that
  // enables too much. The control id is added to the failure text because the loop alone would not
  // tell which button was wrong.
  void ExpectGameButtons(bool enabled) {
    for (int id : kGameButtons) EXPECT_EQ(p.controls[id].enabled, enabled) << "control " << id;
    for (int id : kAlwaysEnabled) EXPECT_TRUE(p.controls[id].enabled) << "control " << id;
  }

  // The logic works on this very object, not on a copy: hooks and answers set after the
  // LauncherLogic was built still take effect. Hooks that capture p or this stay valid for the
  // whole test for the same reason.
  FakePlatform p;
};

// The installed flag needs two things: a readable location file and an INSTALL.PIF in the
// directory it names. A missing, empty or unreadable file gives an empty directory, while a name
// that leads nowhere is still recorded but does not count as installed.
TEST_F(LauncherLogicTest, LocationFileDecidesTheInstalledFlag) {
  struct Case {
    const char* name;
    const char* location;  // null: no location file
    bool unreadable;
    const char* expectedGameDirectory;
    bool expectedInstalled;
  };
  // The text is cut at CR LF and put in upper case, so "c:\tarnix\r\n" becomes C:\TARNIX. A line
  // feed without the carriage return does not end the line: it stays as the last character, the
  // name matches no directory, and the flag is false although C:\TARNIX exists.
  const Case cases[] = {
      {"crlf after the directory", "c:\\tarnix\r\n", false, "C:\\TARNIX", true},
      {"no line end", "C:\\TARNIX", false, "C:\\TARNIX", true},
      {"line feed alone stays in the name", "c:\\tarnix\n", false, "C:\\TARNIX\n", false},
      {"directory without INSTALL.PIF", "C:\\OTHER", false, "C:\\OTHER", false},
      {"unmapped drive", "Q:\\TARNIX", false, "Q:\\TARNIX", false},
      {"empty file", "", false, "", false},
      {"no location file", nullptr, false, "", false},
      {"unreadable location file", "C:\\TARNIX", true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p = FakePlatform();
    // C:\OTHER exists but is empty. The case that names it therefore shows that an existing
    // directory is not enough without its INSTALL.PIF.
    p.addDirectory("C:\\OTHER");
    InstallGame("C:\\TARNIX", c.location ? c.location : "");
    // InstallGame has just written an empty location file for a null location, which is a
    // different case from no file, so it is removed again. Nodes are keyed by host path, hence the
    // conversion through host.
    if (!c.location) p.nodes.erase(p.host("C:\\WINDOWS\\TARNIX.DAT"));
    if (c.unreadable) p.node("C:\\WINDOWS\\TARNIX.DAT").unreadable = true;

    LauncherLogic logic(p);
    EXPECT_TRUE(logic.OnInitDialog());
    EXPECT_EQ(logic.gameDirectory().view(), c.expectedGameDirectory);
    EXPECT_EQ(logic.installed(), c.expectedInstalled);
    // The CD and Windows directories do not depend on the location file and must be recorded in
    // every case of the table.
    EXPECT_EQ(logic.cdDirectory().view(), "D:\\");
    EXPECT_EQ(logic.windowsDirectory().view(), "C:\\WINDOWS");
    ExpectGameButtons(c.expectedInstalled);
    EXPECT_EQ(p.defaultButton, kIdRun);  // Run stays the default button, enabled or not
  }
}

// Only NT with version 4.0 makes OnInitDialog return false. The stop comes before the directories
// are recorded and before the game buttons are disabled, which is what the three checks after the
// call establish.
TEST_F(LauncherLogicTest, WindowsNt40StopsBeforeAnythingIsRecorded) {
  struct Case {
    WindowsVersion version;
    bool expectedToGoOn;
  };
  // Each row next to the first differs from it in one field, so the test fails if the platform
  // flag, the major or the minor number is left out of the comparison.
  const Case cases[] = {
      {{true, 4, 0}, false},
      {{true, 4, 10}, true},
      {{true, 5, 0}, true},
      {{false, 4, 0}, true},  // Windows 95
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version.nt ? "NT" : "95") + " " + std::to_string(c.version.major) +
                 "." + std::to_string(c.version.minor));
    p = FakePlatform();
    p.version = c.version;
    LauncherLogic logic(p);
    EXPECT_EQ(logic.OnInitDialog(), c.expectedToGoOn);
    // Comparing empty() with the negated expectation checks both directions: the directories are
    // empty after the stop and filled when the dialog goes on.
    EXPECT_EQ(logic.cdDirectory().empty(), !c.expectedToGoOn);
    EXPECT_EQ(logic.windowsDirectory().empty(), !c.expectedToGoOn);
    ExpectGameButtons(!c.expectedToGoOn);  // no game here: only the stop leaves them enabled
  }
}

// The installer writes the game while OnInstall is still waiting for it, so OnInstall has to read
// the location file again after the program has ended. With the state from OnInitDialog alone, the
// buttons would stay disabled.
TEST_F(LauncherLogicTest, InstallFromTheCdThatInstallsEnablesRunAsDefault) {
  p.addFileBytes("D:\\INSTALL.PIF", MakePif("D:\\INSTALL.EXE", "D:\\"));
  p.addFile("D:\\INSTALL.EXE", "installer");
  // The hook stands in for the installer and runs inside OnInstall. It uses EXPECT and not ASSERT
  // because GoogleTest's ASSERT macros return without a value and so do not compile in a function
  // that returns one.
  p.onStart = [&](const ProgramStart& start) -> base::Expected<int> {
    EXPECT_EQ(start.program, "D:\\INSTALL.EXE");
    EXPECT_EQ(start.workingDirectory, "D:\\");
    InstallGame("C:\\TARNIX", "C:\\TARNIX");
    return 0;
  };
  LauncherLogic logic(p);
  ASSERT_TRUE(logic.OnInitDialog());
  ExpectGameButtons(false);

  logic.OnInstall();

  ASSERT_EQ(p.started.size(), 1u);
  EXPECT_TRUE(logic.installed());
  EXPECT_EQ(logic.gameDirectory().view(), "C:\\TARNIX");
  ExpectGameButtons(true);
  EXPECT_EQ(p.defaultButton, kIdRun);
  // Making Run the default is more than one setting: the default id, the focus and the styles of
  // both buttons change together. If Install kept its default style, two buttons would look like
  // the default.
  EXPECT_EQ(p.focus, kIdRun);
  EXPECT_EQ(p.controls[kIdRun].style, ButtonStyle::kDefaultPush);
  EXPECT_EQ(p.controls[kIdInstall].style, ButtonStyle::kPush);
  EXPECT_TRUE(p.messages.empty());
}

TEST_F(LauncherLogicTest, InstallThatWritesNothingLeavesTheButtons) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> installer;
  };
  // In the first case no location file appears at all. In the second there is one, but C:\HALF has
  // no INSTALL.PIF, so the same rule as at start-up keeps the game from counting as installed.
  const Case cases[] = {
      {"installer left early", [](FakePlatform&) {}},
      {"location file names a directory without INSTALL.PIF",
       [](FakePlatform& f) { f.addFile("C:\\WINDOWS\\TARNIX.DAT", "C:\\HALF"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p = FakePlatform();
    p.addFileBytes("D:\\INSTALL.PIF", MakePif("D:\\INSTALL.EXE", "D:\\"));
    p.onStart = [&](const ProgramStart&) -> base::Expected<int> {
      c.installer(p);
      return 1;
    };
    LauncherLogic logic(p);
    logic.OnInitDialog();
    logic.OnInstall();
    // One start proves that the installer did run. The unchanged buttons are then the result of
    // what it left behind, not of a start that never happened.
    EXPECT_EQ(p.started.size(), 1u);
    EXPECT_FALSE(logic.installed());
    ExpectGameButtons(false);
    // The focus stays at 0, whereas a successful install moves it to Run.
    EXPECT_EQ(p.focus, 0);
  }
}

// Both the CD and the game directory hold an INSTALL.PIF here, and they name different programs,
// so the started path tells which one was taken. Once a game is installed its own PIF wins, and
// afterwards the current directory is the CD's again.
TEST_F(LauncherLogicTest, InstallWhenInstalledRunsTheGameDirectorysInstaller) {
  InstallGame("C:\\TARNIX", "C:\\TARNIX");
  p.addFileBytes("D:\\INSTALL.PIF", MakePif("D:\\INSTALL.EXE", "D:\\"));
  LauncherLogic logic(p);
  logic.OnInitDialog();
  logic.OnInstall();
  ASSERT_EQ(p.started.size(), 1u);
  EXPECT_EQ(p.started[0].program, "C:\\TARNIX\\INSTALL.EXE");
  EXPECT_EQ(logic.current().current(), "D:\\");
}

// DOS-style paths have a current drive as well as a current directory, and running a game on D:
// from a launcher on E: changes both. Each run has to bring both back, or the next relative path
// would be looked up on the wrong drive.
TEST_F(LauncherLogicTest, RunOnAnotherDriveThanTheCdComesBackToTheCd) {
  // The CD is E:, started from a directory below its root; the game is on D:.
  p.mapDrive('E');
  p.addDirectory("E:\\AUTORUN");
  p.start = "E:\\AUTORUN";
  InstallGame("D:\\TARNIX", "d:\\tarnix\r\n");
  LauncherLogic logic(p);
  std::string currentWhileRunning;
  // The directory has to be noted inside the hook, because by the time RunFromGameDirectory
  // returns the launcher has already gone back to the CD. The hook captures logic by reference, so
  // it is set after logic is built.
  p.onStart = [&](const ProgramStart&) -> base::Expected<int> {
    currentWhileRunning = logic.current().current();
    return 0;
  };
  ASSERT_TRUE(logic.OnInitDialog());
  ASSERT_TRUE(logic.installed());

  struct Case {
    int button;
    const char* pif;
    const char* program;
  };
  const Case cases[] = {
      {kIdRun, kGamePif, "D:\\TARNIX\\tarnix.exe"},
      {kIdSetupSound, kSetupPif, "D:\\TARNIX\\SETUP.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pif);
    // The same logic serves both rows, so the second also shows that the first run left the
    // launcher in a usable state. Clearing the list makes started[0] belong to the current row.
    p.started.clear();
    logic.RunFromGameDirectory(c.pif);
    ASSERT_EQ(p.started.size(), 1u);
    EXPECT_EQ(p.started[0].program, c.program);
    EXPECT_EQ(p.started[0].workingDirectory, "D:\\TARNIX");
    EXPECT_EQ(currentWhileRunning, "D:\\TARNIX");
    EXPECT_EQ(logic.current().current(), "E:\\AUTORUN");
    // Drives are counted from A as 1, so E is 5.
    EXPECT_EQ(logic.current().drive(), 5);
  }
  EXPECT_TRUE(p.messages.empty());
}

// Covers how a PIF turns into a program, a working directory and arguments, and which PIFs are
// refused with an error message instead. A refused PIF must start nothing.
TEST_F(LauncherLogicTest, StartingAPif) {
  struct Case {
    const char* name;
    std::vector<uint8_t> pif;
    std::vector<std::string> expectedStart;  // program, directory, arguments...; empty: none
    const char* expectedMessagePart;         // null: no message
  };
  // The two buffers sit on either side of the size limit: one byte less than the basic section is
  // refused, exactly the basic section is accepted. What MakePif puts after that section is
  // therefore optional.
  std::vector<uint8_t> shortPif = MakePif("C:\\TARNIX\\tarnix.exe", "C:\\TARNIX");
  shortPif.resize(machine::pif::kBasicSectionBytes - 1);
  std::vector<uint8_t> basicOnly = MakePif("C:\\TARNIX\\tarnix.exe", "C:\\TARNIX");
  basicOnly.resize(machine::pif::kBasicSectionBytes);
  // Parameters are split at runs of blanks and tabs, and blanks at the ends add no empty argument:
  // " -level  3\tfast " gives -level, 3 and fast. A relative program is joined to the start-up
  // directory, so BIN\GAME.EXE with C:\TARNIX gives C:\TARNIX\BIN\GAME.EXE. If the PIF has no
  // start-up directory the current one is used, which is the game directory while a PIF of the
  // game is started.
  const Case cases[] = {
      {"parameters become arguments",
       MakePif("C:\\TARNIX\\tarnix.exe", "C:\\TARNIX", " -level  3\tfast "),
       {"C:\\TARNIX\\tarnix.exe", "C:\\TARNIX", "-level", "3", "fast"},
       nullptr},
      {"relative program from the start-up directory",
       MakePif("BIN\\GAME.EXE", "C:\\TARNIX"),
       {"C:\\TARNIX\\BIN\\GAME.EXE", "C:\\TARNIX"},
       nullptr},
      {"no start-up directory: the current one",
       MakePif("tarnix.exe", ""),
       {"C:\\TARNIX\\tarnix.exe", "C:\\TARNIX"},
       nullptr},
      {"the basic section alone is enough",
       basicOnly,
       {"C:\\TARNIX\\tarnix.exe", "C:\\TARNIX"},
       nullptr},
      {"shorter than the basic section", shortPif, {}, "C:\\TARNIX\\TARNIX.PIF"},
      {"no program", MakePif("", "C:\\TARNIX"), {}, "names no program"},
      {"start-up directory missing", MakePif("tarnix.exe", "C:\\GONE"), {}, "C:\\GONE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p = FakePlatform();
    InstallGame("C:\\TARNIX", "C:\\TARNIX");
    // Replaces the TARNIX.PIF from InstallGame with the one of this case. INSTALL.PIF is left
    // alone, so the game still counts as installed.
    p.addFileBytes("C:\\TARNIX\\TARNIX.PIF", c.pif);
    LauncherLogic logic(p);
    logic.OnInitDialog();
    logic.RunFromGameDirectory(kGamePif);
    if (c.expectedStart.empty()) {
      EXPECT_TRUE(p.started.empty());
    } else {
      ASSERT_EQ(p.started.size(), 1u);
      // Program, directory and arguments are put into one list in the order of expectedStart, so a
      // single comparison also catches a missing or an extra argument.
      std::vector<std::string> got = {p.started[0].program, p.started[0].workingDirectory};
      got.insert(got.end(), p.started[0].arguments.begin(), p.started[0].arguments.end());
      EXPECT_EQ(got, c.expectedStart);
    }
    if (c.expectedMessagePart) {
      ASSERT_EQ(p.messages.size(), 1u);
      EXPECT_NE(p.messages[0].text.find(c.expectedMessagePart), std::string::npos)
          << p.messages[0].text;
      EXPECT_EQ(p.messages[0].kind, MessageKind::kError);
    } else {
      EXPECT_TRUE(p.messages.empty());
    }
  }
}

// The CD's SETUP.PIF is made for C:\TARNIX and copied as it is into wherever the game went.
TEST_F(LauncherLogicTest, SetupSoundStartsTheSetUpProgramOfTheGameDirectory) {
  struct Case {
    const char* what;
    const char* pifProgram;
    const char* pifDirectory;
    bool olderCopy;        // C:\TARNIX holds another installation
    const char* expected;  // null: nothing started
  };
  // The part of the program path below the PIF's directory is kept and put under the real game
  // directory. With c:\tarnix\sound\setup.exe and C:\TARNIX the rest is sound\setup.exe, found
  // without regard to case, which gives C:\GAMES\TARNIX\sound\setup.exe. A PIF that already names
  // the game directory comes out unchanged.
  const Case cases[] = {
      {"made for C:\\TARNIX", "C:\\TARNIX\\SETUP.EXE", "C:\\TARNIX", false,
       "C:\\GAMES\\TARNIX\\SETUP.EXE"},
      {"an older copy in C:\\TARNIX", "C:\\TARNIX\\SETUP.EXE", "C:\\TARNIX", true,
       "C:\\GAMES\\TARNIX\\SETUP.EXE"},
      {"a program below the start-up directory", "c:\\tarnix\\sound\\setup.exe", "C:\\TARNIX", true,
       "C:\\GAMES\\TARNIX\\sound\\setup.exe"},
      {"no start-up directory", "C:\\TARNIX\\SETUP.EXE", "", true, "C:\\GAMES\\TARNIX\\SETUP.EXE"},
      {"made for the game directory", "C:\\GAMES\\TARNIX\\SETUP.EXE", "C:\\GAMES\\TARNIX", true,
       "C:\\GAMES\\TARNIX\\SETUP.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p = FakePlatform();
    InstallGame("C:\\GAMES\\TARNIX", "C:\\GAMES\\TARNIX\r\n");
    p.addFileBytes("C:\\GAMES\\TARNIX\\SETUP.PIF", MakePif(c.pifProgram, c.pifDirectory));
    p.addFile("C:\\GAMES\\TARNIX\\SETUP.EXE", "set-up");
    if (c.olderCopy) {
      // The second call writes the location file again, so it has to pass the real game directory.
      // With C:\TARNIX there, the launcher would take the older copy for the installed game and
      // the test would check nothing.
      InstallGame("C:\\TARNIX", "C:\\GAMES\\TARNIX\r\n");
      p.addFile("C:\\TARNIX\\SETUP.EXE", "the older copy's set-up");
    }
    LauncherLogic logic(p);
    ASSERT_TRUE(logic.OnInitDialog());
    logic.RunFromGameDirectory(kSetupPif);
    // The text after the check is evaluated only when the check fails, that is when there is a
    // message, so messages[0] is not read from an empty list.
    EXPECT_TRUE(p.messages.empty()) << p.messages[0].text;
    ASSERT_EQ(p.started.size(), 1u);
    EXPECT_EQ(p.started[0].program, c.expected);
    EXPECT_EQ(p.started[0].workingDirectory, "C:\\GAMES\\TARNIX");
  }
}

// With its directory gone, the game's SETUP.PIF is gone too; any other is another copy's.
TEST_F(LauncherLogicTest, SetupSoundWithoutTheGameDirectoryStartsNothing) {
  InstallGame("C:\\TARNIX", "C:\\TARNIX");
  // What the game's drive and the CD hold at their roots belongs to other copies.
  p.addFileBytes("C:\\SETUP.PIF", MakePif("C:\\SETUP.EXE", "C:\\"));
  p.addFile("C:\\SETUP.EXE", "set-up");
  p.addFileBytes("D:\\SETUP.PIF", MakePif("D:\\SETUP.EXE", "D:\\"));
  p.addFile("D:\\SETUP.EXE", "set-up");
  LauncherLogic logic(p);
  ASSERT_TRUE(logic.OnInitDialog());
  // The directory goes after OnInitDialog, so the launcher still believes the game is installed
  // and tries its directory. That attempt must not fall back to a SETUP.PIF in whatever directory
  // happens to be current.
  for (const std::string& gone : p.below("C:\\TARNIX")) p.nodes.erase(gone);
  ASSERT_EQ(logic.cdDirectory().view(), "D:\\");
  logic.RunFromGameDirectory(kSetupPif);
  EXPECT_TRUE(p.started.empty());
  EXPECT_EQ(logic.current().current(), "D:\\");
}

// A PIF that is not there is passed over in silence, unlike a PIF that exists but cannot be used,
// which brings up an error message.
TEST_F(LauncherLogicTest, MissingPifStartsNothingAndSaysNothing) {
  InstallGame("C:\\TARNIX", "C:\\TARNIX");
  p.nodes.erase(p.host("C:\\TARNIX\\SETUP.PIF"));
  LauncherLogic logic(p);
  logic.OnInitDialog();
  logic.RunFromGameDirectory(kSetupPif);
  EXPECT_TRUE(p.started.empty());
  EXPECT_TRUE(p.messages.empty());
}

TEST_F(LauncherLogicTest, ProgramThatCannotBeStartedIsReported) {
  InstallGame("C:\\TARNIX", "C:\\TARNIX");
  p.onStart = [](const ProgramStart&) -> base::Expected<int> {
    return base::Error{"C:\\TARNIX\\tarnix.exe cannot be started: no DOS emulator"};
  };
  LauncherLogic logic(p);
  logic.OnInitDialog();
  logic.RunFromGameDirectory(kGamePif);
  ASSERT_EQ(p.messages.size(), 1u);
  // The platform's error text reaches the user word for word, under the dialog's title. The check
  // after it shows that the return to the CD directory happens on failure too.
  EXPECT_EQ(p.messages[0].text, "C:\\TARNIX\\tarnix.exe cannot be started: no DOS emulator");
  EXPECT_EQ(p.messages[0].caption, kDialogTitle);
  EXPECT_EQ(logic.current().current(), "D:\\");
}

// The order of choice is MPLAYER.EXE in the Windows directory, then the configured player, then
// the known players on PATH, with xdg-open after the others. A missing video or a missing player
// gives a message and starts nothing.
TEST_F(LauncherLogicTest, DemosPlayThroughTheFirstPlayerThereIs) {
  struct Case {
    const char* name;
    bool mplayer;
    std::vector<std::string> configured;
    std::map<std::string, std::string> onPath;
    bool videoOnCd;
    std::vector<std::string> expectedDos;   // program, directory, arguments
    std::vector<std::string> expectedHost;  // argv
    const char* expectedMessagePart;
  };
  // The fake turns a drive letter into a top directory, so D:\DEMOS\BRINDL.AVI is this host path.
  // Host players get the host path, while MPLAYER.EXE gets a DOS path without a drive, which fits
  // because it is started in D:\.
  const std::string video = "/D/DEMOS/BRINDL.AVI";
  // The rows give more than one player where the order matters: the first has all three kinds, and
  // mpv is set against vlc, ffplay against xdg-open. The configured command is used as written,
  // without a look at PATH: myplayer is not in onPath and still starts. ffplay and vlc get an
  // extra option, since they would otherwise stay open after the video.
  const Case cases[] = {
      {"MPLAYER.EXE in the Windows directory",
       true,
       {"mpv"},
       {{"mpv", "/usr/bin/mpv"}},
       true,
       {"C:\\WINDOWS\\MPLAYER.EXE", "D:\\", "/PLAY", "/CLOSE", "\\DEMOS\\BRINDL.AVI"},
       {},
       nullptr},
      {"the configured player",
       false,
       {"myplayer", "--fs"},
       {{"mpv", "/usr/bin/mpv"}},
       true,
       {},
       {"myplayer", "--fs", video},
       nullptr},
      {"mpv first",
       false,
       {},
       {{"mpv", "/usr/bin/mpv"}, {"vlc", "/usr/bin/vlc"}},
       true,
       {},
       {"/usr/bin/mpv", video},
       nullptr},
      {"ffplay told to end with the video",
       false,
       {},
       {{"ffplay", "/usr/bin/ffplay"}, {"xdg-open", "/usr/bin/xdg-open"}},
       true,
       {},
       {"/usr/bin/ffplay", "-autoexit", video},
       nullptr},
      {"vlc told to end with the video",
       false,
       {},
       {{"vlc", "/opt/vlc"}},
       true,
       {},
       {"/opt/vlc", "--play-and-exit", video},
       nullptr},
      {"xdg-open last",
       false,
       {},
       {{"xdg-open", "/usr/bin/xdg-open"}},
       true,
       {},
       {"/usr/bin/xdg-open", video},
       nullptr},
      {"no player at all", false, {}, {}, true, {}, {}, "No media player"},
      {"video not on the CD",
       false,
       {},
       {{"mpv", "/usr/bin/mpv"}},
       false,
       {},
       {},
       "D:\\DEMOS\\BRINDL.AVI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p = FakePlatform();
    if (c.mplayer) p.addFile("C:\\WINDOWS\\MPLAYER.EXE", "player");
    if (c.videoOnCd) p.addFile("D:\\DEMOS\\BRINDL.AVI", "RIFF");
    p.mediaPlayer = c.configured;
    p.onPath = c.onPath;
    LauncherLogic logic(p);
    logic.OnInitDialog();
    logic.PlayDemo(kDemoBrindlemar);

    std::vector<std::string> dos;
    if (!p.started.empty()) {
      dos = {p.started[0].program, p.started[0].workingDirectory};
      dos.insert(dos.end(), p.started[0].arguments.begin(), p.started[0].arguments.end());
    }
    EXPECT_EQ(dos, c.expectedDos);
    EXPECT_EQ(p.startedHost.empty() ? std::vector<std::string>{} : p.startedHost[0],
              c.expectedHost);
    // The comparisons above look only at the first start of each kind. This limit catches a second
    // player that is started after the first.
    EXPECT_LE(p.started.size() + p.startedHost.size(), 1u);
    if (c.expectedMessagePart) {
      ASSERT_EQ(p.messages.size(), 1u);
      EXPECT_NE(p.messages[0].text.find(c.expectedMessagePart), std::string::npos)
          << p.messages[0].text;
    } else {
      EXPECT_TRUE(p.messages.empty());
    }
  }
}

// --- Finding the CD.

TEST_F(LauncherLogicTest, TheCdIsFoundBesideTheLauncherOrAtTheCdDrivesRootOrAskedFor) {
  struct Case {
    const char* name;
    const char* start;
    bool pifAtStart;
    bool pifAtCdRoot;
    std::vector<std::optional<std::string>> choices;
    std::vector<std::string> chosenFiles;  // host files that the choices' directories hold
    std::optional<std::string> rememberError;
    const char* expectedCdDirectory;
    std::size_t expectedPrompts;
    std::vector<std::string> expectedRemembered;
    std::vector<std::string> expectedMessageParts;  // one a message, in order
  };
  // The start directory is tried first, then the root of the CD drive, and only then is the user
  // asked. A wrong directory brings a message and a new question; cancelling ends the search and
  // leaves the start directory as the CD directory. The row with install.pif in lower case shows
  // that the name is matched without regard to case.
  const Case cases[] = {
      {"INSTALL.PIF beside it", "D:\\", true, true, {}, {}, std::nullopt, "D:\\", 0, {}, {}},
      {"started in another directory: the CD's root",
       "C:\\GAMES",
       false,
       true,
       {},
       {},
       std::nullopt,
       "D:\\",
       0,
       {},
       {}},
      {"no CD and the user cancels",
       "C:\\GAMES",
       false,
       false,
       {std::nullopt},
       {},
       std::nullopt,
       "C:\\GAMES",
       1,
       {},
       {}},
      {"no CD and the user names it",
       "C:\\GAMES",
       false,
       false,
       {"/MEDIA/CDROM"},
       {"/MEDIA/CDROM/install.pif"},
       std::nullopt,
       "D:\\",
       1,
       {"/MEDIA/CDROM"},
       {}},
      {"a directory that is not the CD, then the CD",
       "D:\\",
       false,
       false,
       {"/TMP", "/MEDIA/CDROM"},
       {"/TMP/README.TXT", "/MEDIA/CDROM/INSTALL.PIF"},
       std::nullopt,
       "D:\\",
       2,
       {"/MEDIA/CDROM"},
       {"The directory /TMP holds no INSTALL.PIF, so it is not the Tarnix CD."}},
      {"a directory that is not the CD, then cancel",
       "D:\\",
       false,
       false,
       {"/TMP", std::nullopt},
       {},
       std::nullopt,
       "D:\\",
       2,
       {},
       {"/TMP holds no INSTALL.PIF"}},
      {"the answer cannot be remembered",
       "D:\\",
       false,
       false,
       {"/MEDIA/CDROM"},
       {"/MEDIA/CDROM/INSTALL.PIF"},
       "machine.conf: Read-only file system",
       "D:\\",
       1,
       {"/MEDIA/CDROM"},
       {"The Tarnix CD in /MEDIA/CDROM is used now, but Quellan could not remember it for the "
        "next time:\nmachine.conf: Read-only file system"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p = FakePlatform();
    p.addDirectory("C:\\GAMES");
    p.start = c.start;
    // The name is appended without a separator, so a row that sets pifAtStart needs a start
    // directory ending in a backslash, such as D:\.
    if (c.pifAtStart)
      p.addFileBytes(std::string(c.start) + "INSTALL.PIF", MakePif("INSTALL.EXE", ""));
    if (c.pifAtCdRoot) p.addFileBytes("D:\\INSTALL.PIF", MakePif("D:\\INSTALL.EXE", "D:\\"));
    for (const auto& file : c.chosenFiles) p.addHostFile(file, "pif");
    p.choices.assign(c.choices.begin(), c.choices.end());
    p.rememberError = c.rememberError;
    LauncherLogic logic(p);
    // Even a cancelled search lets the dialog open, because an installed game can be run without
    // the CD.
    ASSERT_TRUE(logic.OnInitDialog());
    EXPECT_EQ(logic.cdDirectory().view(), c.expectedCdDirectory);
    EXPECT_EQ(logic.current().current(), c.expectedCdDirectory);
    ASSERT_EQ(p.prompts.size(), c.expectedPrompts);
    for (const auto& prompt : p.prompts) EXPECT_NE(prompt.find("Tarnix CD"), std::string::npos);
    // Only an accepted directory is passed on to be remembered, so /TMP does not appear here. When
    // remembering fails, the attempt is still listed and the directory is used for this session.
    EXPECT_EQ(p.remembered, c.expectedRemembered);
    ASSERT_EQ(p.messages.size(), c.expectedMessageParts.size());
    for (std::size_t i = 0; i < p.messages.size(); ++i) {
      EXPECT_NE(p.messages[i].text.find(c.expectedMessageParts[i]), std::string::npos)
          << p.messages[i].text;
    }
    if (!c.expectedRemembered.empty()) {
      EXPECT_EQ(p.hostPath("D:\\INSTALL.PIF"), c.expectedRemembered.back() + "/INSTALL.PIF");
    }
    EXPECT_TRUE(p.started.empty());
  }
}

// The answer is mapped to the configured CD letter and not to a fixed D:. With cdLetter set to E,
// /MNT/DISC becomes the root of E:.
TEST_F(LauncherLogicTest, TheChosenCdBecomesTheConfiguredCdDrive) {
  p.cdLetter = 'E';
  p.choices = {"/MNT/DISC"};
  p.addHostFile("/MNT/DISC/INSTALL.PIF", "pif");
  LauncherLogic logic(p);
  ASSERT_TRUE(logic.OnInitDialog());
  EXPECT_EQ(logic.cdDirectory().view(), "E:\\");
  EXPECT_EQ(p.roots.at('E'), "/MNT/DISC");
}

TEST_F(LauncherLogicTest, InstallWithoutACdAsksForItAndInstallsFromTheAnswer) {
  struct Case {
    const char* name;
    std::optional<std::string> choice;
    bool expectedStart;
  };
  const Case cases[] = {
      {"the CD is named", "/MEDIA/CDROM", true},
      {"cancelled again", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p = FakePlatform();
    // The answers are used up in order: the first cancels the question of OnInitDialog, the second
    // answers the one that OnInstall asks.
    p.choices = {std::nullopt, c.choice};
    p.addHostFile("/MEDIA/CDROM/INSTALL.EXE", "installer");
    const auto pif = MakePif("D:\\INSTALL.EXE", "D:\\");
    p.addHostFile("/MEDIA/CDROM/INSTALL.PIF", std::string(pif.begin(), pif.end()));
    LauncherLogic logic(p);
    ASSERT_TRUE(logic.OnInitDialog());
    ASSERT_EQ(p.prompts.size(), 1u);
    logic.OnInstall();
    // OnInstall asks once more and then stops. In the cancelled row it neither asks a third time
    // nor shows a message.
    EXPECT_EQ(p.prompts.size(), 2u);
    ASSERT_EQ(p.started.size(), c.expectedStart ? 1u : 0u);
    if (c.expectedStart) {
      EXPECT_EQ(p.started[0].program, "D:\\INSTALL.EXE");
      EXPECT_EQ(p.hostPath(p.started[0].program), "/MEDIA/CDROM/INSTALL.EXE");
    }
    EXPECT_TRUE(p.messages.empty());
  }
}

// What the chooser gives may be a file: the CD's INSTALL.PIF names its directory, an image file
// is the CD itself, anything else is refused by name.
TEST_F(LauncherLogicTest, TheChosenCdMayBeItsInstallPifOrAnImageFile) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> choices;
    std::vector<std::string> expectedRemembered;
    std::vector<std::string> expectedMessages;  // one a message, in order
  };
  // What is remembered is the CD and not always the chosen path: INSTALL.PIF is replaced by its
  // directory /MEDIA/CDROM, while an image is remembered as the file itself. A refused choice adds
  // a message and the question comes again, so the third row has one message and one remembered
  // path.
  const Case cases[] = {
      {"the CD's INSTALL.PIF", {"/MEDIA/CDROM/INSTALL.PIF"}, {"/MEDIA/CDROM"}, {}},
      {"an image file", {"/GAMES/TARNIX.ISO"}, {"/GAMES/TARNIX.ISO"}, {}},
      {"a file that is no image, then the image",
       {"/GAMES/NOTES.TXT", "/GAMES/TARNIX.ISO"},
       {"/GAMES/TARNIX.ISO"},
       {"The file /GAMES/NOTES.TXT is not the Tarnix CD: it is neither its INSTALL.PIF nor a CD "
        "image (an ISO 9660 image or a CUE sheet).\n/GAMES/NOTES.TXT is not a CD image: no volume "
        "descriptor"}},
      {"an image of another CD, then cancel",
       {"/GAMES/OTHER.ISO", std::nullopt},
       {},
       {"The CD image /GAMES/OTHER.ISO holds no INSTALL.PIF, so it is not the Tarnix CD."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p = FakePlatform();
    p.addHostFile("/MEDIA/CDROM/INSTALL.PIF", "pif");
    p.addHostFile("/GAMES/NOTES.TXT", "notes");
    p.addImage("/GAMES/TARNIX.ISO");
    // In the fake an image behaves like a directory: its content is added under the path of the
    // image file.
    p.addHostFile("/GAMES/TARNIX.ISO/INSTALL.PIF", "pif");
    p.addImage("/GAMES/OTHER.ISO");
    p.addHostFile("/GAMES/OTHER.ISO/README.TXT", "another game");
    p.choices.assign(c.choices.begin(), c.choices.end());
    LauncherLogic logic(p);
    ASSERT_TRUE(logic.OnInitDialog());
    EXPECT_EQ(p.remembered, c.expectedRemembered);
    std::vector<std::string> messages;
    for (const auto& m : p.messages) messages.push_back(m.text);
    // Whole texts are compared here, so the wording for a plain file and for an image of another
    // CD is checked along with the order.
    EXPECT_EQ(messages, c.expectedMessages);
    if (!c.expectedRemembered.empty()) {
      EXPECT_EQ(logic.cdDirectory().view(), "D:\\");
      EXPECT_EQ(p.hostPath("D:\\INSTALL.PIF"), c.expectedRemembered.back() + "/INSTALL.PIF");
      EXPECT_TRUE(p.isFile(*p.hostPath("D:\\INSTALL.PIF")));
    }
  }
}

// --- The CD as an image file.

class ImageCdTest : public LauncherLogicTest {
 protected:
  ImageCdTest() {
    p.start = "C:\\";
    p.addImage("/GAMES/TARNIX.ISO", 'D');
    p.addFileBytes("D:\\INSTALL.PIF", MakePif("D:\\INSTALL.EXE", "D:\\"));
    p.addFile("D:\\DEMOS\\QORN.AVI", "RIFF qorn");
    p.onPath = {{"mpv", "/usr/bin/mpv"}};
  }
};

TEST_F(ImageCdTest, TheCdsFilesAreFoundInTheImage) {
  LauncherLogic logic(p);
  ASSERT_TRUE(logic.OnInitDialog());
  EXPECT_EQ(logic.cdDirectory().view(), "D:\\");
  EXPECT_TRUE(p.prompts.empty());
  EXPECT_TRUE(p.messages.empty());
}

TEST_F(ImageCdTest, ItsInstallerIsReplacedByOurInstallerReadingTheImage) {
  struct Case {
    const char* name;
    const char* content;  // of D:\INSTALL.EXE
    bool cdProgramSetting;
    std::vector<std::string> expectedOwnInstaller;  // empty: not run
    const char* expectedStarted;                    // null: nothing through startProgram
  };
  // Only a DOS installer together with the cd-program setting is started from the image; the other
  // rows run our installer with the image file as its --cd argument. The marker is written as two
  // literals because a hex escape takes in as many hex digits as follow, and the E of ELF is one.
  const Case cases[] = {
      {"our installer on the CD",
       "\x7f"
       "ELF",
       false,
       {"--cd", "/GAMES/TARNIX.ISO"},
       nullptr},
      {"even when the configuration asks for the CD's own",
       "\x7f"
       "ELF",
       true,
       {"--cd", "/GAMES/TARNIX.ISO"},
       nullptr},
      {"a DOS installer", "MZ", false, {"--cd", "/GAMES/TARNIX.ISO"}, nullptr},
      {"a DOS installer run in the emulator", "MZ", true, {}, "D:\\INSTALL.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // p is kept, so what the previous case recorded has to be cleared by hand, or the sizes
    // checked below would add up over the rows.
    p.ownInstaller.clear();
    p.started.clear();
    p.cdProgram = c.cdProgramSetting;
    p.addFile("D:\\INSTALL.EXE", c.content);
    p.onOwnInstaller = [](const std::vector<std::string>&) -> base::Expected<int> { return 0; };
    LauncherLogic logic(p);
    ASSERT_TRUE(logic.OnInitDialog());
    logic.OnInstall();
    if (c.expectedOwnInstaller.empty()) {
      EXPECT_TRUE(p.ownInstaller.empty());
    } else {
      ASSERT_EQ(p.ownInstaller.size(), 1u);
      EXPECT_EQ(p.ownInstaller[0], c.expectedOwnInstaller);
    }
    ASSERT_EQ(p.started.size(), c.expectedStarted ? 1u : 0u);
    if (c.expectedStarted) {
      EXPECT_EQ(p.started[0].program, c.expectedStarted);
    }
    EXPECT_TRUE(p.messages.empty());
  }
}

TEST_F(ImageCdTest, WithoutOurInstallerTheUserIsToldSo) {
  // No onOwnInstaller hook is set, which in the fake means that tarnix-install cannot be found.
  p.addFile("D:\\INSTALL.EXE",
            "\x7f"
            "ELF");
  LauncherLogic logic(p);
  ASSERT_TRUE(logic.OnInitDialog());
  logic.OnInstall();
  EXPECT_TRUE(p.started.empty());
  ASSERT_EQ(p.messages.size(), 1u);
  // The text offers installation as the only way on. It leaves out the cd-program setting, because
  // that setting makes no difference for an ELF installer in an image.
  EXPECT_EQ(p.messages[0].text,
            "D:\\INSTALL.PIF starts D:\\INSTALL.EXE, an installer inside a CD image. Quellan "
            "installs such a CD with tarnix-install instead, but tarnix-install is neither beside "
            "Quellan nor on PATH.\nInstall tarnix-install.");
}

// The player gets a copy of the video, and the copy goes when the player has ended, however.
TEST_F(ImageCdTest, ADemoVideoIsPlayedFromATemporaryCopy) {
  struct Case {
    const char* name;
    std::optional<std::string> copyError;
    std::optional<std::string> playerError;
    bool expectedPlayer;
    const char* expectedMessage;  // null: none
  };
  // The second row matters for the clean-up: the copy exists, the player fails, and the copy must
  // still be removed. If the copy itself fails, no player is started and the message names both
  // the video and the reason.
  const Case cases[] = {
      {"played", std::nullopt, std::nullopt, true, nullptr},
      {"the player cannot be started", std::nullopt, "cannot start /usr/bin/mpv: Exec format error",
       true, "cannot start /usr/bin/mpv: Exec format error"},
      {"the copy cannot be made", "/tmp: No space left on device", std::nullopt, false,
       "The demo video D:\\DEMOS\\QORN.AVI cannot be copied out of the CD image for the "
       "player: /tmp: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.messages.clear();
    p.startedHost.clear();
    p.copies.clear();
    p.removedCopies.clear();
    p.copyError = c.copyError;
    std::string seen;
    // The copy is read while the player is meant to be running, since it is gone once PlayDemo
    // returns. The video is the last argument, and the 100 bytes asked for are more than its 9.
    p.onHostStart = [&](const std::vector<std::string>& argv) -> base::Expected<int> {
      auto bytes = p.readFileStart(argv.back(), 100);
      if (bytes) seen.assign(bytes->begin(), bytes->end());
      if (c.playerError) return base::Error{*c.playerError};
      return 0;
    };
    LauncherLogic logic(p);
    ASSERT_TRUE(logic.OnInitDialog());
    logic.PlayDemo(kDemoQorn);
    ASSERT_EQ(p.startedHost.size(), c.expectedPlayer ? 1u : 0u);
    if (c.expectedPlayer) {
      ASSERT_EQ(p.copies.size(), 1u);
      EXPECT_EQ(p.startedHost[0], (std::vector<std::string>{"/usr/bin/mpv", p.copies[0]}));
      EXPECT_EQ(seen, "RIFF qorn");
      EXPECT_FALSE(p.insideImage(p.copies[0]));
    }
    // Comparing the two lists shows that each copy made was removed exactly once and that nothing
    // else was.
    EXPECT_EQ(p.removedCopies, p.copies);
    for (const auto& copy : p.copies) EXPECT_FALSE(p.isFile(copy));
    if (c.expectedMessage) {
      ASSERT_EQ(p.messages.size(), 1u);
      EXPECT_EQ(p.messages[0].text, c.expectedMessage);
    } else {
      EXPECT_TRUE(p.messages.empty());
    }
  }
}

// --- A CD pressed for DOS: its INSTALL.PIF names a DOS installer.

TEST_F(LauncherLogicTest, ACdsDosInstallerIsReplacedByOurInstaller) {
  struct Case {
    const char* name;
    const char* program;  // what the CD's INSTALL.PIF names
    const char* parameters;
    const char* content;  // of the program's file
    bool cdProgramSetting;
    std::vector<std::string> expectedOwnInstaller;  // empty: not run
    const char* expectedStarted;                    // null: nothing through startProgram
  };
  // The --cd argument is the host directory of the DOS installer, not always the root:
  // D:\DOSINST\INSTALL.EXE gives /D/DOSINST. Parameters of the PIF follow it, with the blanks
  // around them dropped. An ELF installer on a plain CD directory is started as it is, unlike one
  // inside an image. A program that is missing also takes the ordinary way.
  const Case cases[] = {
      {"a DOS installer", "D:\\INSTALL.EXE", "", "MZ\x90\x00", false, {"--cd", "/D"}, nullptr},
      {"its parameters go on",
       "D:\\INSTALL.EXE",
       " /u ",
       "MZ",
       false,
       {"--cd", "/D", "/u"},
       nullptr},
      {"an installer below the root",
       "D:\\DOSINST\\INSTALL.EXE",
       "",
       "MZ",
       false,
       {"--cd", "/D/DOSINST"},
       nullptr},
      {"relative to the start-up directory",
       "INSTALL.EXE",
       "",
       "MZ",
       false,
       {"--cd", "/D"},
       nullptr},
      {"our own installer on the CD",
       "D:\\INSTALL.EXE",
       "",
       "\x7f"
       "ELF",
       false,
       {},
       "D:\\INSTALL.EXE"},
      {"the configuration asks for the CD's own",
       "D:\\INSTALL.EXE",
       "",
       "MZ",
       true,
       {},
       "D:\\INSTALL.EXE"},
      {"a program that is not there", "D:\\GONE.EXE", "", nullptr, false, {}, "D:\\GONE.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p = FakePlatform();
    p.cdProgram = c.cdProgramSetting;
    p.addFileBytes("D:\\INSTALL.PIF", MakePif(c.program, "D:\\", c.parameters));
    const std::string programDos =
        c.program[1] == ':' ? std::string(c.program) : std::string("D:\\") + c.program;
    // A null content leaves the file out, which makes the row for a program that is not there.
    if (c.content) p.addFile(programDos, c.content);
    p.onOwnInstaller = [&](const std::vector<std::string>&) -> base::Expected<int> {
      InstallGame("C:\\TARNIX", "C:\\TARNIX");
      return 0;
    };
    LauncherLogic logic(p);
    ASSERT_TRUE(logic.OnInitDialog());
    logic.OnInstall();
    if (c.expectedOwnInstaller.empty()) {
      EXPECT_TRUE(p.ownInstaller.empty());
    } else {
      ASSERT_EQ(p.ownInstaller.size(), 1u);
      EXPECT_EQ(p.ownInstaller[0], c.expectedOwnInstaller);
      // What our installer wrote counts as for any installer.
      EXPECT_TRUE(logic.installed());
      EXPECT_EQ(p.defaultButton, kIdRun);
    }
    if (c.expectedStarted) {
      ASSERT_EQ(p.started.size(), 1u);
      EXPECT_EQ(p.started[0].program, c.expectedStarted);
    } else {
      EXPECT_TRUE(p.started.empty());
    }
    EXPECT_TRUE(p.messages.empty());
  }
}

// The decision rests on the program that the PIF names, not on where the PIF lies. The one in the
// game directory points at the CD's DOS installer here, so our installer runs with the CD's
// directory.
TEST_F(LauncherLogicTest, TheGameDirectorysInstallPifNamingTheDosInstallerIsReplacedToo) {
  InstallGame("C:\\TARNIX", "C:\\TARNIX");
  p.addFileBytes("C:\\TARNIX\\INSTALL.PIF", MakePif("D:\\INSTALL.EXE", "D:\\"));
  p.addFileBytes("D:\\INSTALL.PIF", MakePif("D:\\INSTALL.EXE", "D:\\"));
  p.addFile("D:\\INSTALL.EXE", "MZ");
  p.onOwnInstaller = [](const std::vector<std::string>&) -> base::Expected<int> { return 0; };
  LauncherLogic logic(p);
  ASSERT_TRUE(logic.OnInitDialog());
  logic.OnInstall();
  ASSERT_EQ(p.ownInstaller.size(), 1u);
  EXPECT_EQ(p.ownInstaller[0], (std::vector<std::string>{"--cd", "/D"}));
  EXPECT_EQ(logic.current().current(), "D:\\");
  // Run and Setup Sound start the game's own DOS programs as before.
  logic.RunFromGameDirectory(kSetupPif);
  ASSERT_EQ(p.started.size(), 1u);
  EXPECT_EQ(p.started[0].program, "C:\\TARNIX\\SETUP.EXE");
  // The count is still 1 from OnInstall, so Setup Sound did not go through our installer although
  // its program is a DOS one too.
  EXPECT_EQ(p.ownInstaller.size(), 1u);
}

TEST_F(LauncherLogicTest, WithoutOurInstallerTheUserIsToldBothWaysOn) {
  p.addFileBytes("D:\\INSTALL.PIF", MakePif("D:\\INSTALL.EXE", "D:\\"));
  p.addFile("D:\\INSTALL.EXE", "MZ");
  LauncherLogic logic(p);
  ASSERT_TRUE(logic.OnInitDialog());
  logic.OnInstall();
  EXPECT_TRUE(p.started.empty());
  ASSERT_EQ(p.messages.size(), 1u);
  EXPECT_EQ(p.messages[0].kind, MessageKind::kError);
  // For a DOS installer there are two ways on, and the message has to give both: installing
  // tarnix-install, or the cd-program setting together with the path of the file it belongs in.
  EXPECT_EQ(p.messages[0].text,
            "D:\\INSTALL.PIF starts D:\\INSTALL.EXE, a DOS installer. Quellan installs such a CD "
            "with tarnix-install instead, but tarnix-install is neither beside Quellan nor on "
            "PATH.\nInstall tarnix-install, or set \"cd-program = yes\" under [installer] in "
            "/HOME/.CONFIG/TARNIX/MACHINE.CONF to run the CD's own installer in the DOS emulator.");
  EXPECT_FALSE(logic.installed());
}

// --- Uninstall.

class UninstallTest : public LauncherLogicTest {
 protected:
  // The state after a confirmed uninstall, which is the same whether the directory was deleted or
  // kept: Install becomes the default and gets the focus, and the location file is gone. It looks
  // for that file in C:\WINDOWS only, so it does not suit a test that moves the Windows directory.
  void ExpectNotInstalledState(const LauncherLogic& logic) {
    EXPECT_FALSE(logic.installed());
    ExpectGameButtons(false);
    EXPECT_EQ(p.defaultButton, kIdInstall);
    EXPECT_EQ(p.focus, kIdInstall);
    EXPECT_EQ(p.controls[kIdInstall].style, ButtonStyle::kDefaultPush);
    EXPECT_EQ(p.controls[kIdRun].style, ButtonStyle::kPush);
    EXPECT_FALSE(p.exists("C:\\WINDOWS\\TARNIX.DAT"));
  }
};

TEST_F(UninstallTest, YesRemovesTheGameAndTheLocationFile) {
  InstallGame("C:\\TARNIX", "C:\\TARNIX");
  p.addFile("C:\\TARNIX\\MAPS\\LEVEL1.MAP", "map", true);
  // A file beside the game directory. It must survive, which shows that the deletion stays below
  // C:\TARNIX and does not reach its parent.
  p.addFile("C:\\KEEP.TXT", "neighbour");
  p.answers = {Answer::kYes};
  LauncherLogic logic(p);
  ASSERT_TRUE(logic.OnInitDialog());
  ExpectGameButtons(true);

  logic.OnUninstall();

  ASSERT_EQ(p.messages.size(), 1u);
  EXPECT_EQ(p.messages[0].text, std::string(kUninstallQuestion) + "\nC:\\TARNIX");
  EXPECT_EQ(p.messages[0].caption, kUninstallCaption);
  EXPECT_EQ(p.messages[0].kind, MessageKind::kQuestionYesNo);
  EXPECT_TRUE(p.below("C:\\TARNIX").empty());
  EXPECT_TRUE(p.exists("C:\\KEEP.TXT"));
  EXPECT_TRUE(p.exists("C:\\WINDOWS"));
  ExpectNotInstalledState(logic);
}

// Answering No must leave files, flag, buttons, default and focus as they were. The number of
// nodes is taken after OnInitDialog, so only the uninstall can change it.
TEST_F(UninstallTest, NoChangesNothing) {
  InstallGame("C:\\TARNIX", "C:\\TARNIX");
  p.answers = {Answer::kNo};
  LauncherLogic logic(p);
  logic.OnInitDialog();
  const auto before = p.nodes.size();
  logic.OnUninstall();
  EXPECT_EQ(p.nodes.size(), before);
  EXPECT_TRUE(logic.installed());
  ExpectGameButtons(true);
  EXPECT_EQ(p.defaultButton, kIdRun);
  EXPECT_EQ(p.focus, 0);
}

TEST_F(UninstallTest, RootsAndEmptyDirectoriesDeleteNothing) {
  struct Case {
    const char* location;
  };
  const Case cases[] = {{""}, {"C:"}, {"C:\\"}, {"c:\\"}, {"C:\\."}, {"C:\\TARNIX\\.."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    p = FakePlatform();
    InstallGame("C:\\TARNIX", c.location);
    p.addFile("C:\\TARNIX.PIF", "a mark at the root");  // so no other rule keeps the root
    // Without INSTALL.PIF below the root the launcher would not count the game as installed;
    // the uninstall must hold all the same.
    p.answers = {Answer::kYes};
    LauncherLogic logic(p);
    logic.OnInitDialog();
    const auto before = p.nodes.size();
    logic.OnUninstall();
    EXPECT_EQ(p.nodes.size(), before - 1);  // the location file alone went
    // The question, and for a root the message that it was kept.
    EXPECT_EQ(p.messages.size(), *c.location ? 2u : 1u);
    ExpectNotInstalledState(logic);
  }
}

TEST_F(UninstallTest, DirectoryThatIsGoneStillClearsTheInstallation) {
  InstallGame("C:\\TARNIX", "C:\\TARNIX");
  p.answers = {Answer::kYes};
  LauncherLogic logic(p);
  logic.OnInitDialog();
  // The files go after OnInitDialog, so the launcher still holds the game as installed when
  // OnUninstall runs. Nothing is left to delete, and that counts as success: the question is the
  // only message.
  for (const auto& path : p.below("C:\\TARNIX")) p.nodes.erase(path);
  logic.OnUninstall();
  EXPECT_EQ(p.messages.size(), 1u);
  ExpectNotInstalledState(logic);
}

TEST_F(UninstallTest, DirectoriesThatMustStayAreKeptWithAMessage) {
  struct Case {
    const char* name;
    const char* gameDirectory;
    std::optional<std::string> home;
    bool removeMarks;
    const char* expectedReason;
  };
  // The home directory is a host path, and /C/TARNIX is the host form of C:\TARNIX. It protects
  // the game directory both when the two are the same and when home lies further down. In these
  // rows the installer's marks are present, so the refusal has to come from the rule named; the
  // last row removes them to test the marks themselves.
  const Case cases[] = {
      {"the Windows directory", "C:\\WINDOWS", std::nullopt, false, "the Windows directory"},
      {"the home directory", "C:\\TARNIX", "/C/TARNIX", false, "your home directory"},
      {"above the home directory", "C:\\TARNIX", "/C/TARNIX/USERS/ME", false,
       "your home directory is inside it"},
      {"no installer marks", "C:\\TARNIX", std::nullopt, true, "does not look like"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p = FakePlatform();
    InstallGame(c.gameDirectory, c.gameDirectory);
    p.addDirectory("C:\\TARNIX\\USERS\\ME");
    p.home = c.home;
    if (c.removeMarks) {
      // Both marks have to go, since one of them is enough. INSTALL.PIF stays, so the game still
      // counts as installed but is not accepted as proof that the directory may be deleted.
      p.nodes.erase(p.host("C:\\TARNIX\\TARNIX.PIF"));
      p.nodes.erase(p.host("C:\\TARNIX\\TARNIX.INI"));
    }
    p.answers = {Answer::kYes};
    LauncherLogic logic(p);
    logic.OnInitDialog();
    const auto before = p.below(c.gameDirectory).size();
    logic.OnUninstall();
    // The location file may lie inside the kept directory (the Windows directory case).
    const bool locationInside = std::string_view(c.gameDirectory) == "C:\\WINDOWS";
    // The location file is removed even when the directory is kept. For C:\WINDOWS it lies inside
    // the counted directory, so the count drops by one; for C:\TARNIX it stays the same.
    EXPECT_EQ(p.below(c.gameDirectory).size(), before - (locationInside ? 1 : 0));
    ASSERT_EQ(p.messages.size(), 2u);
    const auto& kept = p.messages[1];
    EXPECT_EQ(kept.kind, MessageKind::kWarning);
    EXPECT_NE(kept.text.find(std::string("The directory ") + c.gameDirectory + " was kept"),
              std::string::npos)
        << kept.text;
    EXPECT_NE(kept.text.find(c.expectedReason), std::string::npos) << kept.text;
    ExpectNotInstalledState(logic);
  }
}

TEST_F(UninstallTest, TheQuestionNamesTheDirectoryAsTheLauncherResolvesIt) {
  struct Case {
    const char* location;
    std::string question;
  };
  // The directory is shown as it will be acted on, not as the file spells it: c:\tarnix\maps\.. is
  // asked about as C:\TARNIX. No MAPS directory exists here, so the path is resolved by its text.
  // An empty location leaves out the second line.
  const Case cases[] = {
      {"C:\\TARNIX", std::string(kUninstallQuestion) + "\nC:\\TARNIX"},
      {"c:\\tarnix\\maps\\..", std::string(kUninstallQuestion) + "\nC:\\TARNIX"},
      {"", kUninstallQuestion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    p = FakePlatform();
    InstallGame("C:\\TARNIX", c.location);
    p.answers = {Answer::kNo};
    LauncherLogic logic(p);
    logic.OnInitDialog();
    logic.OnUninstall();
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0].text, c.question);
  }
}

TEST_F(UninstallTest, TheWindowsDirectoryAReadOnlyDriveAndTheCdAreKept) {
  struct Case {
    const char* name;
    const char* gameDirectory;
    const char* windows;
    char readOnly;
    char cdAlias;  // a drive mapped to the CD's host directory
    const char* expectedReason;
  };
  // Each row keeps the directory for a different reason. The CD is recognised by its host
  // directory and not only by its letter, as the F: row shows.
  const Case cases[] = {
      {"the Windows directory inside", "C:\\TARNIX", "C:\\TARNIX\\WINDOWS", 0, 0,
       "the Windows directory is inside it"},
      {"a read-only drive", "E:\\TARNIX", "C:\\WINDOWS", 'E', 0,
       "drive E: is read-only in the machine configuration"},
      {"the CD drive", "D:\\TARNIX", "C:\\WINDOWS", 0, 0, "it is on the Tarnix CD"},
      {"another drive on the CD's directory", "F:\\TARNIX", "C:\\WINDOWS", 0, 'F',
       "it is on the Tarnix CD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p = FakePlatform();
    // F: is given the same host directory as the CD drive, so F:\TARNIX and D:\TARNIX are the same
    // place. Deleting through the other letter would hit the CD just as well.
    if (c.cdAlias != 0) p.roots[c.cdAlias] = "/D";
    p.mapDrive('E');
    if (c.cdAlias != 0) p.drives.insert(c.cdAlias);
    if (c.readOnly != 0) p.readOnlyDrives.insert(c.readOnly);
    p.windows = c.windows;
    InstallGame(c.gameDirectory, c.gameDirectory);
    // InstallGame has written the location file to C:\WINDOWS, but the launcher looks in the
    // Windows directory of this case, so the file is written there too.
    p.addFile(std::string(c.windows) + "\\TARNIX.DAT", c.gameDirectory);
    p.addFile(std::string(c.windows) + "\\SYSTEM.DAT", "registry");
    p.answers = {Answer::kYes};
    LauncherLogic logic(p);
    logic.OnInitDialog();
    ASSERT_TRUE(logic.installed());
    const auto before = p.below(c.gameDirectory).size();
    logic.OnUninstall();
    // The location file may lie inside the kept directory.
    const bool locationInside =
        std::string_view(c.windows).starts_with(std::string(c.gameDirectory) + "\\");
    // Only the row with C:\TARNIX\WINDOWS loses one file, its location file. The prefix is
    // compared with a trailing backslash, so a neighbour such as C:\TARNIX2 would not count as
    // being inside.
    EXPECT_EQ(p.below(c.gameDirectory).size(), before - (locationInside ? 1 : 0));
    EXPECT_TRUE(p.exists(std::string(c.windows) + "\\SYSTEM.DAT"));
    ASSERT_EQ(p.messages.size(), 2u);
    const auto& kept = p.messages[1];
    EXPECT_EQ(kept.kind, MessageKind::kWarning);
    EXPECT_EQ(kept.text, std::string("The directory ") + c.gameDirectory +
                             " was kept: " + c.expectedReason +
                             ".\nOnly the record of the installation was removed.");
  }
}

// The counterpart to the case without marks: with TARNIX.PIF gone, TARNIX.INI by itself still lets
// the directory be deleted, and no warning follows the question.
TEST_F(UninstallTest, SettingsFileAloneIsMarkEnough) {
  InstallGame("C:\\TARNIX", "C:\\TARNIX");
  p.nodes.erase(p.host("C:\\TARNIX\\TARNIX.PIF"));
  p.answers = {Answer::kYes};
  LauncherLogic logic(p);
  logic.OnInitDialog();
  logic.OnUninstall();
  EXPECT_TRUE(p.below("C:\\TARNIX").empty());
  EXPECT_EQ(p.messages.size(), 1u);
}

// After an uninstall the launcher must turn back to the CD's INSTALL.PIF. The started path proves
// it, because the PIF of the removed game named C:\TARNIX\INSTALL.EXE.
TEST_F(UninstallTest, InstallAfterUninstallStartsTheCdInstaller) {
  InstallGame("C:\\TARNIX", "C:\\TARNIX");
  p.addFileBytes("D:\\INSTALL.PIF", MakePif("D:\\INSTALL.EXE", "D:\\"));
  p.answers = {Answer::kYes};
  LauncherLogic logic(p);
  logic.OnInitDialog();
  logic.OnUninstall();
  ASSERT_EQ(p.defaultButton, kIdInstall);
  logic.OnInstall();  // what Enter on the default button does
  ASSERT_EQ(p.started.size(), 1u);
  EXPECT_EQ(p.started[0].program, "D:\\INSTALL.EXE");
}

}  // namespace
}  // namespace launcher
