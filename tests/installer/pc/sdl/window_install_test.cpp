// The real `install` in the window, driven by an input script, against the same run headless:
// the window is what an unattended run under Xvfb (or SDL's dummy driver, here) sees, and one
// script must bring both backends to the same screens and the same end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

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
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (std::strncmp(*e, "TARNIX_", 7) != 0 && std::strncmp(*e, "SDL_", 4) != 0)
        env.emplace_back(*e);
    }
    env.push_back("TARNIX_PC=" + backend);
    env.push_back("TARNIX_CONFIG=" + (root_ / "machine.conf").string());
    env.push_back("TARNIX_INPUT=" + inputPath.string());
    env.push_back("TARNIX_CAPTURE=" + (root_ / backend).string());
    // No display is needed; the window is drawn all the same, by SDL's own renderer.
    env.push_back("SDL_VIDEODRIVER=dummy");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = (fs::path(TARNIX_TEST_BINARY_DIR) / "installer/app/tarnix-install").string();
    char* argv[] = {program.data(), nullptr};
    const std::string out = (root_ / (backend + ".out")).string();
    const std::string err = (root_ / (backend + ".err")).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    RunResult result;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      result.errors = "cannot start " + program + ": " + std::strerror(rc);
      return result;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.console = readAll(out);
    result.errors = readAll(err);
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
