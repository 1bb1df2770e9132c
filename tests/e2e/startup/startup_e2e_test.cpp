// Start-up of install on the sample CD and on small fixture CDs: the command line, the title
// screen and the first background frame, and the stops of start-up.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_harness.h"

namespace {

namespace fs = std::filesystem;

// Frames from the start until the menu is faded in: the fade to black (21), the title (black
// palette, first present, 31 frames of fade in, at most 140 of waiting, 31 of fade out, the
// last present) and the fade in of the background (22); the scripts wait past that.
constexpr const char* kLeaveByEmergencyKey = "down Ctrl\ndown Alt\npress Backspace\n";

TEST(StartupE2e, HelpSwitchesPrintTheUsageAndEndWithZero) {
  for (const char* sw : {"/?", "/H", "-h", "/h"}) {
    e2e::FixtureMachine m;
    m.useSampleCd();
    const auto r = m.run({sw}, "");
    EXPECT_EQ(r.exitCode, 0) << sw;
    EXPECT_NE(r.console.find("  Usage: install [/u]\n\nUse the /u option when updating files\n\n"),
              std::string::npos)
        << sw << ": " << r.console;
  }
}

TEST(StartupE2e, UpdateSwitchWarnsAndWaitsForAKey) {
  e2e::FixtureMachine m;
  m.useSampleCd();
  const auto r = m.run({"/u"}, std::string("press Space\nwait 400\n") + kLeaveByEmergencyKey);
  EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
  const auto warning = r.console.find(
      "\nWARNING: When using the /U switch with Tarnix's install program, available\n"
      "         hard disk space cannot be accurately measured. If there is not\n"
      "         sufficient hard disk space for Tarnix, this program may terminate\n"
      "         improperly.\n\n(Press a key to continue)");
  EXPECT_EQ(warning, 0u) << r.console;
  EXPECT_NE(r.console.find("Pressed the magic combination."), std::string::npos);
}

TEST(StartupE2e, MissingScriptStopsWith255) {
  e2e::FixtureMachine m;
  const auto r = m.run({}, "");
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_NE(r.console.find("\n\aERROR: Unable to open install.scr\n"), std::string::npos)
      << r.console;
}

TEST(StartupE2e, TitleScreenAndFirstMenuFrameMatchTheirGoldens) {
  e2e::FixtureMachine m;
  m.useSampleCd();
  const auto r =
      m.run({}, std::string("wait 100\nsnap title\nwait 300\nsnap menu\n") + kLeaveByEmergencyKey);
  EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_EQ(e2e::compareWithGolden(m.captures() / "title.png", "startup_title"), "");
  EXPECT_EQ(e2e::compareWithGolden(m.captures() / "menu.png", "startup_menu"), "");
}

TEST(StartupE2e, EnterHeldSkipsTheTitleWaitButNotItsFades) {
  e2e::FixtureMachine m;
  m.useSampleCd();
  // Enter goes down once the keyboard handler is in place (after the first fade). Without the
  // wait the menu is faded in about 140 frames earlier than otherwise: at frame 182 it is
  // already on the screen, while the title would still be waiting.
  const auto r =
      m.run({}, std::string("wait 22\ndown Enter\nwait 60\nup Enter\nwait 100\nsnap early\n") +
                    kLeaveByEmergencyKey);
  EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_EQ(e2e::compareWithGolden(m.captures() / "early.png", "startup_menu"), "");
}

TEST(StartupE2e, DataDirectoryWithoutBackslashReportsThePointerUnderTheJoinedName) {
  e2e::FixtureMachine m;
  m.useSampleCd();
  std::string script = e2e::readFile(e2e::sourceDir() / "cd" / "install.txt");
  const auto at = script.find("datafiles=");
  ASSERT_NE(at, std::string::npos);
  const auto end = script.find_first_of("\r\n", at);
  std::string value = script.substr(at + 10, end - at - 10);
  while (!value.empty() && (value.back() == '\\' || value.back() == '/')) value.pop_back();
  script.replace(at, end - at, "datafiles=" + value);
  std::string plain;
  for (char ch : script) {
    if (ch != '\r') plain += ch;
  }
  m.writeScript(plain);
  const auto r = m.run({}, "");
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_NE(r.console.find("\nLOADFILE, Error: Unable to locate \"" + value + "pointer.img\"\n"),
            std::string::npos)
      << r.console;
}

}  // namespace

namespace {

// The sample script without its quit dialog, and with a main menu whose first item quits.
std::string ScriptWithoutQuitDialog() {
  std::string script = e2e::readFile(e2e::sourceDir() / "cd" / "install.txt");
  std::string plain;
  for (char ch : script) {
    if (ch != '\r') plain += ch;
  }
  const auto dialog = plain.find("#dialog quit\n");
  EXPECT_NE(dialog, std::string::npos);
  if (dialog != std::string::npos) plain.replace(dialog, 13, "#dialog unused\n");
  const auto menu = plain.find("#menu main");
  EXPECT_NE(menu, std::string::npos);
  if (menu != std::string::npos)
    plain.insert(menu, "#menu main\nQuit^:QUIT\nBack^:RETURN\n#endmenu\n");
  return plain;
}

TEST(StartupE2e, AMissingQuitDialogCountsAsNo) {
  e2e::FixtureMachine m;
  m.useSampleCd();
  m.writeScript(ScriptWithoutQuitDialog());
  // QUIT on the first item, then RETURN on the second: neither may end the installer, so the
  // emergency key ends it with 0 instead of QUIT's 1.
  const auto r = m.run({}, std::string("wait 300\npress Enter\nwait 5\npress Down\nwait 5\n"
                                       "press Enter\nwait 5\n") +
                               kLeaveByEmergencyKey);
  EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_NE(r.console.find("Pressed the magic combination."), std::string::npos) << r.console;
}

}  // namespace
