// The settings file read back when the installer starts again from the game directory, and the
// prompt for the disc when the source it names is not there.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "e2e_harness.h"
#include "engine_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace engine_e2e;

constexpr const char* kPrompt = "\aPlease insert the original cdrom and press a key.\n";

// The menu shows the variables that the settings file brings back; "Elsewhere" gives the
// installation a path that is not the script's own.
constexpr const char* kMenu = R"(#menu main MainTopic
Install to {installpath}^:BEGIN installtype installpath nosound done x x
Elsewhere^:SET installpath C:\ELSEWHER
Source {sourcepath}^:SET nothing here
Quit at once^:QUIT_NOW
#endmenu
)";

// Runs install in the headless backend as the harness does, but with standard input a pipe, so
// that the console's key read waits for a key as it would at a terminal. Once the console has
// shown `prompt` `count` times, `beforeKey` runs and `key` is typed; standard input ends after it.
e2e::RunResult RunTypingAfterPrompts(const fs::path& root, const fs::path& config,
                                     const std::string& input, int count,
                                     const std::function<void()>& beforeKey, char key) {
  const fs::path inputPath = root / "input-typed.txt";
  std::ofstream(inputPath, std::ios::binary | std::ios::trunc) << input;

  testsupport::ChildRun child;
  child.program = e2e::binaryDir() / "installer" / "app" / "tarnix-install";
  child.workingDirectory = root;
  child.environment.unsetPrefixed("TARNIX_", {"TARNIX_SOURCE_DIR", "TARNIX_BINARY_DIR"})
      .set("TARNIX_PC", "headless")
      .set("TARNIX_CONFIG", config.string())
      .set("TARNIX_INPUT", inputPath.string())
      .set("TARNIX_CAPTURE", (root / "captures").string());
  // Only a guard against a hang: the key goes in when the prompts are there, whenever that is.
  child.timeout = std::chrono::seconds(120);
  child.keepStdinOpen = true;
  bool typed = false;
  bool keyWentIn = true;
  child.watch = [&](testsupport::ChildControl& running) {
    if (typed) return;
    std::size_t shown = 0;
    for (std::size_t at = running.out().find(kPrompt); at != std::string::npos;
         at = running.out().find(kPrompt, at + 1)) {
      ++shown;
    }
    if (shown < static_cast<std::size_t>(count)) return;
    beforeKey();
    keyWentIn = running.writeStdin(std::string(1, key));
    running.closeStdin();
    typed = true;
  };
  const testsupport::ChildResult ran = testsupport::runChild(child);

  e2e::RunResult result;
  if (!ran.started) {
    ADD_FAILURE() << ran.startError;
    return result;
  }
  result.console = ran.out;
  result.errors = ran.err;
  if (!keyWentIn) result.errors += "\n[the key did not go in]\n";
  if (ran.timedOut) result.errors += "\n[killed: no end in sight]\n";
  result.exitCode = ran.shellStatus();
  return result;
}

class SettingsE2e : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The list copies the script, so that the installer can start again from the game
    // directory, as it does on the player's disk.
    m_.writeFile(m_.cd() / "INSTALL" / "FULL.LST", "INSTALL.SCR\r\nREADME.TXT\r\n");
    m_.writeScript(
        ScriptWith("#menu main MainTopic\n"
                   "Install^:BEGIN installtype installpath nosound done x x\n"
                   "Quit at once^:QUIT_NOW\n#endmenu\n",
                   kMenu));
    m_.setConfigExtra("[windows]\ndirectory =\n");
    // "Elsewhere", then "Install to", No to the search and Enter for the closing dialog.
    const auto r = m_.run({},
                          "wait 400\npress Down\nwait 5\npress Enter\nwait 10\npress Up\n"
                          "wait 5\npress Enter\nwait 20\npress Enter\nwait 40\npress Enter\n"
                          "wait 100\n");
    ASSERT_EQ(r.exitCode, 0) << r.console << r.errors;
    ASSERT_EQ(
        e2e::readFile(game() / "TARNIX.CFG"),
        "\r\n[tarnix]\r\ninstallpath=C:\\ELSEWHER\r\ninstalltype=full\r\nsourcepath=d:\\\r\n");
  }

  fs::path game() const { return m_.c() / "ELSEWHER"; }

  // The next start: the installer runs from the game directory (its drive, E:, stands for the
  // directory the player starts it in) and D:, the CD, is at `cd`.
  std::string NextStart(const fs::path& cd) const {
    return "[drives]\nD = " + cd.string() + "\nD.readonly = yes\nE = " + game().string() +
           "\ncd = E\n[windows]\ndirectory =\n";
  }

  static constexpr const char* kLeave = "down Ctrl\ndown Alt\npress Backspace\n";
};

TEST_F(SettingsE2e, TheNextStartReadsTheVariablesBackAndWorksFromTheSource) {
  m_.setConfigExtra(NextStart(m_.cd()));
  const auto r =
      m_.run({}, std::string("wait 400\nmouse 310 195\nwait 5\nsnap read_back\n") + kLeave);
  // The game directory holds no data files: starting at all means the installer went over to
  // the source that the settings file names.
  ASSERT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_EQ(r.console.find(kPrompt), std::string::npos) << r.console;
  EXPECT_NE(r.console.find("Pressed the magic combination."), std::string::npos) << r.console;
  EXPECT_EQ(e2e::compareWithGolden(m_.captures() / "read_back.png", "engine_settings_read_back"),
            "");
}

TEST_F(SettingsE2e, EscAtThePromptForTheMissingSourceEndsWith255) {
  m_.setConfigExtra(NextStart(m_.root() / "no-cd"));
  // Any other key asks again.
  const auto r = m_.run({}, "press Enter\npress Esc\nwait 400\nsnap never\n");
  EXPECT_EQ(r.exitCode, 255) << r.console << r.errors;
  EXPECT_EQ(r.console, std::string(kPrompt) + kPrompt + "\nQuit...\n");
  // It ends before the graphics screen, so nothing after the prompt was ever shown.
  EXPECT_FALSE(fs::exists(m_.captures() / "never.png"));
}

TEST_F(SettingsE2e, AKeyAfterTheSourceIsBackGoesOn) {
  const fs::path away = m_.root() / "cd-away";
  fs::rename(m_.cd(), away);
  const fs::path config = m_.root() / "next.conf";
  std::ofstream(config) << "[drives]\nC = " << m_.c().string() << "\n" << NextStart(m_.cd());
  // The script's key is taken while the disc is still out; the second prompt waits for the
  // keyboard, and the disc goes back in before its key.
  const auto r = RunTypingAfterPrompts(
      m_.root(), config,
      std::string("press Enter\nsnap text\nwait 400\nmouse 310 195\nwait 5\nsnap back\n") + kLeave,
      2, [&] { fs::rename(away, m_.cd()); }, ' ');
  ASSERT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_EQ(r.console.find(std::string(kPrompt) + kPrompt), 0u) << r.console;
  EXPECT_EQ(r.console.find(kPrompt, 2 * std::strlen(kPrompt)), std::string::npos) << r.console;
  // The prompts were on the text screen, which was still there after the key.
  EXPECT_EQ(e2e::readFile(m_.captures() / "text.txt")
                .find("Please insert the original cdrom and press a key.\n"
                      "Please insert the original cdrom and press a key.\n"),
            0u);
  EXPECT_EQ(e2e::compareWithGolden(m_.captures() / "back.png", "engine_settings_read_back"), "");
}

}  // namespace
