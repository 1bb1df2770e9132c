// The real `install` in the window, driven by an input script, against the same run headless:
// the window is what an unattended run under Xvfb (or SDL's dummy driver, here) sees, and one
// script must bring both backends to the same screens and the same end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct RunResult {
  int exitCode = -1;
  std::string console;
  std::string errors;
};

// A machine of its own: the sample CD as D:, an empty C:.
class SampleMachine {
 public:
  SampleMachine() {
    std::random_device rd;
    root_ = fs::temp_directory_path() /
            ("tarnix-window-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(root_ / "c");
    fs::copy(fs::path(TARNIX_TEST_BINARY_DIR) / "cd-image", root_ / "cd",
             fs::copy_options::recursive);
    std::ofstream(root_ / "machine.conf") << "[drives]\nC = " << (root_ / "c").string()
                                          << "\nD = " << (root_ / "cd").string() << "\ncd = D\n";
  }
  ~SampleMachine() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  SampleMachine(const SampleMachine&) = delete;
  SampleMachine& operator=(const SampleMachine&) = delete;

  const fs::path& root() const { return root_; }

  // Runs install on the backend with the input script; captures go to root/<backend>.
  RunResult run(const std::string& backend, const std::string& input) const {
    const fs::path inputPath = root_ / "input.txt";
    std::ofstream(inputPath) << input;
    testsupport::ChildRun child;
    child.program = fs::path(TARNIX_TEST_BINARY_DIR) / "installer/app/tarnix-install";
    child.environment.unsetPrefixed("TARNIX_")
        .unsetPrefixed("SDL_")
        .set("TARNIX_PC", backend)
        .set("TARNIX_CONFIG", (root_ / "machine.conf").string())
        .set("TARNIX_INPUT", inputPath.string())
        .set("TARNIX_CAPTURE", (root_ / backend).string())
        // No display is needed; the window is drawn all the same, by SDL's own renderer.
        .set("SDL_VIDEODRIVER", "dummy");
    const testsupport::ChildResult ran = testsupport::runChild(child);
    RunResult result;
    if (!ran.started) {
      result.errors = ran.startError;
      return result;
    }
    result.exitCode = ran.shellStatus();
    result.console = ran.out;
    result.errors = ran.err;
    return result;
  }

 private:
  fs::path root_;
};

TEST(WindowInstall, OneScriptGivesTheSameScreensAndTheSameEndAsHeadless) {
  SampleMachine m;
  // The title fading in (a frame early or late shows other colours), the title while it
  // waits, the main menu once it has faded in and after a key, then nothing more: the script
  // runs out in the menu.
  const std::string input =
      "wait 40\nsnap fading\nwait 60\nsnap title\nwait 300\nsnap menu\npress Down\nwait 5\n"
      "snap moved\n";
  const RunResult headless = m.run("headless", input);
  const RunResult window = m.run("sdl", input);
  ASSERT_EQ(headless.exitCode, 124) << headless.console << headless.errors;
  EXPECT_EQ(window.exitCode, 124) << window.console << window.errors;
  EXPECT_NE(window.console.find("input script exhausted"), std::string::npos) << window.console;
  for (const char* name : {"fading.png", "title.png", "menu.png", "moved.png"}) {
    const std::string expected = readAll(m.root() / "headless" / name);
    ASSERT_FALSE(expected.empty()) << name;
    EXPECT_TRUE(readAll(m.root() / "sdl" / name) == expected) << name << " differs";
  }
  EXPECT_NE(readAll(m.root() / "headless" / "fading.png"),
            readAll(m.root() / "headless" / "title.png"));
  EXPECT_NE(readAll(m.root() / "headless" / "menu.png"),
            readAll(m.root() / "headless" / "moved.png"));
}

}  // namespace
