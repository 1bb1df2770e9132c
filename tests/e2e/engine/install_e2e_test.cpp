// Whole installations with the real install on fixture CDs: the sample CD's art with a script,
// file lists, plain files and a data archive of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../installer/engine/pif_table.h"
#include "e2e_harness.h"
#include "engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace engine_e2e;

// Runs the real installer on a fixture machine and checks its exit code, its console text and what
// it leaves on C:, and in places the screens it shows. A test may first adjust the CD, the script
// or the configuration; it then calls run with command-line arguments and a timed script of key
// presses. Screens captured by "snap" steps are compared with golden images afterwards. Two runs
// on m_ within one test share the same C:, which the second-run test depends on, while the test of
// destinations builds a new machine for each case.
class InstallE2e : public EngineFixture {};

TEST_F(InstallE2e, ACompleteInstallation) {
  const auto r = m_.run({}, Input("wait 2\nsnap progress\n"));
  ASSERT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_NE(r.console.find("Thank you for installing Tarnix.\nType TARNIX to play.\n"),
            std::string::npos)
      << r.console;

  for (std::size_t i = 0; i < std::size(kPlainFiles); ++i) {
    const std::string name = kPlainFiles[i].name;
    const fs::path target = m_.c() / "TARNIX" / name;
    // This file must not be installed, so the loop ends here for it: the comparisons below would
    // read a target that does not exist.
    if (name == "DATA/SECRET.DAT") {
      EXPECT_FALSE(fs::exists(target));
      continue;
    }
    EXPECT_EQ(e2e::readFile(target), e2e::readFile(m_.cd() / name)) << name;
    // DOS keeps times in two-second steps; the copy has the source's.
    const auto source = fs::last_write_time(m_.cd() / name);
    const auto copy = fs::last_write_time(target);
    EXPECT_LE(std::chrono::abs(source - copy), std::chrono::seconds(2)) << name;
  }
  for (const auto& [name, bytes] : members_) {
    EXPECT_EQ(e2e::readFile(Installed(name)), bytes) << name;
  }
  EXPECT_TRUE(fs::is_directory(Installed("SAVE")));

  // The whole file is compared, so the leading blank line, the CRLF ends and the order of the keys
  // all count. A find of the search for the earlier game would add a cmpath line before
  // installpath.
  EXPECT_EQ(e2e::readFile(Installed("TARNIX.CFG")),
            "\r\n[tarnix]\r\ninstallpath=C:\\TARNIX\r\ninstalltype=full\r\nsourcepath=d:\\\r\n");
  // The shortcut is written twice, on the desktop and in the game directory, and both must hold
  // the same program, directory and icon paths.
  for (const fs::path& pif :
       {m_.c() / "WINDOWS" / "DESKTOP" / "TARNIX.PIF", Installed("TARNIX.PIF")}) {
    const std::string bytes = e2e::readFile(pif);
    // Check gives a list of strings; an empty one means that the shortcut passed.
    EXPECT_EQ(pif_table::Check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                               "C:\\TARNIX\\tarnix.exe", "C:\\TARNIX", "C:\\TARNIX\\tarnix.ico"),
              std::vector<std::string>{})
        << pif;
  }
  EXPECT_EQ(e2e::readFile(m_.c() / "WINDOWS" / "tarnix.dat"), "C:\\TARNIX");
  EXPECT_EQ(e2e::compareWithGolden(m_.captures() / "progress.png", "engine_progress"), "");
}

TEST_F(InstallE2e, ASecondRunCopiesNoPlainFileButExpandsTheMembersAgain) {
  ASSERT_EQ(m_.run({}, Input()).exitCode, 0);
  const std::string marker(1500, 'M');
  // Same size and time as the source: only a copy would bring the source's bytes back.
  const auto time = fs::last_write_time(Installed("README.TXT"));
  // Writing the file moves its modification time, so the time is read before this and put back
  // after it.
  m_.writeFile(Installed("README.TXT"), marker);
  fs::last_write_time(Installed("README.TXT"), time);
  m_.writeFile(Installed("INTRO.TXT"), "changed");
  const auto r = m_.run({}, Input("wait 2\nsnap scanning\n"));
  ASSERT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_EQ(e2e::readFile(Installed("README.TXT")), marker);
  // Relies on INTRO.TXT being the first entry of members_.
  EXPECT_EQ(e2e::readFile(Installed("INTRO.TXT")), members_[0].second);
  EXPECT_EQ(e2e::compareWithGolden(m_.captures() / "scanning.png", "engine_scanning"), "");
}

TEST_F(InstallE2e, NotEnoughRoomShowsItsDialogAndUpdateModeStartsAnyway) {
  m_.setConfigExtra("[windows]\ndirectory = C:\\WINDOWS\n[drives]\nC.size = 400000\n");
  // Enter closes the dialog, then Ctrl+Alt+Backspace ends the program with exit code 0 and the
  // "magic combination" line.
  const std::string leave = "wait 30\npress Enter\nwait 30\ndown Ctrl\ndown Alt\npress Backspace\n";
  auto r = m_.run({}, "wait 400\npress Enter\nwait 5\nsnap room\n" + leave);
  EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_NE(r.console.find("Pressed the magic combination."), std::string::npos);
  // The refusal comes before even the game directory is made.
  EXPECT_FALSE(fs::exists(m_.c() / "TARNIX"));
  EXPECT_EQ(e2e::compareWithGolden(m_.captures() / "room.png", "engine_not_enough_room"), "");

  // In update mode there is no check: the run starts and fills the disk.
  r = m_.run({"/u"}, "press Space\n" + Input());
  EXPECT_EQ(r.exitCode, 255) << r.console << r.errors;
  EXPECT_NE(r.console.find("FATAL ERROR: You ran out of free diskspace.\n\n"
                           "SOLUTION   : Free up some room and run installer again.\n\n"),
            std::string::npos)
      << r.console;
  // A file copied before the disk filled up stays behind whole.
  EXPECT_EQ(e2e::readFile(Installed("README.TXT")), e2e::readFile(m_.cd() / "README.TXT"));
}

TEST_F(InstallE2e, DestinationsOnTheRootAndOnesThatCannotBeMade) {
  struct Case {
    const char* what;
    const char* extra;
    const char* path;
    bool installs;
  };
  const Case cases[] = {
      {"writable root", "", "C:\\", true},
      {"read-only root", "[drives]\nC.readonly = yes\n", "C:\\", false},
      {"under a file", "", "C:\\BLOCKED\\GAME", false},
  };
  for (const Case& c : cases) {
    // A machine of its own for each case keeps files that one case installs on the root out of the
    // next.
    e2e::FixtureMachine m;
    m.useSampleCd();
    std::string script = kScript;
    // 21 is the length of "installpath=C:\TARNIX": 12 characters up to the equals sign and 9 for
    // the path. A script without that text would make replace throw.
    script.replace(script.find("installpath=C:\\TARNIX"), 21, std::string("installpath=") + c.path);
    m.writeScript(script);
    m.writeFile(m.cd() / "README.TXT", "readme");
    m.writeFile(m.cd() / "INSTALL" / "FULL.LST", "README.TXT\r\n");
    m.writeFile(m.c() / "BLOCKED", "a file, not a directory");
    m.setConfigExtra(std::string("[windows]\ndirectory =\n") + c.extra);
    // A failed run shows the error dialog at once, with no search question before it.
    const std::string failing =
        "wait 400\npress Enter\nwait 10\nsnap after\npress Enter\nwait 30\n"
        "down Ctrl\ndown Alt\npress Backspace\n";
    const auto r = m.run({}, c.installs ? Input() : failing);
    if (c.installs) {
      EXPECT_EQ(r.exitCode, 0) << c.what << r.console << r.errors;
      EXPECT_EQ(e2e::readFile(m.c() / "README.TXT"), "readme") << c.what;
      EXPECT_FALSE(fs::exists(m.c() / "16061973.cpr")) << c.what;
    } else {
      // The failing cases also end with 0, because the key combination leaves the program; the
      // console line and the dialog's image tell them from an installation.
      EXPECT_EQ(r.exitCode, 0) << c.what << r.console << r.errors;
      EXPECT_NE(r.console.find("Pressed the magic combination."), std::string::npos) << c.what;
      EXPECT_EQ(e2e::compareWithGolden(m.captures() / "after.png", "engine_cannot_create"), "")
          << c.what;
    }
  }
}

TEST_F(InstallE2e, MeasuringModePrintsTheSizeAndEndsWithOne) {
  m_.writeFile(m_.cd() / "BIG.LST", "DATA\\LARGE.DAT\r\n#GAME.ARC MAPS\\*.*\r\n");
  m_.writeFile(m_.cd() / "DATA" / "LARGE.DAT", std::string(3 * 1024 * 1024, 'x'));
  // The input is empty, so this mode has to end without a key press.
  const auto r = m_.run({"BIG.LST"}, "");
  EXPECT_EQ(r.exitCode, 1) << r.errors;
  // 3 MiB | 24575 plus 300,000 member bytes: 3,445,727 bytes, 3 MB.
  EXPECT_EQ(r.console, "Size of this install (allocation size 24575) -> 3MEGS\n");
}

}  // namespace
