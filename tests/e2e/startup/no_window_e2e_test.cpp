// install in its window backend where there is no display, or without its window's module: it
// ends at once with 255 and says why and how to go on, instead of running in a window nobody can
// see.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e_harness.h"

namespace {

TEST(NoWindowE2e, WithoutADisplayTheWindowBackendEndsWith255AndSaysWhy) {
  e2e::FixtureMachine m;
  m.useSampleCd();
  for (const char* name : {"TARNIX_PC", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    m.setEnvironment(name, std::nullopt);
  }
  const auto r = m.run({}, "");
  EXPECT_FALSE(r.killed);
  EXPECT_EQ(r.errors.find("[e2e: killed after the time limit]"), std::string::npos) << r.errors;
  EXPECT_EQ(r.exitCode, 255) << r.console << r.errors;
  EXPECT_NE(r.errors.find("install: cannot open a window: there is no display (neither DISPLAY "
                          "nor WAYLAND_DISPLAY is set).\n"
                          "Start install from a desktop session, or set TARNIX_PC=headless to "
                          "run it without a window (for scripts).\n"),
            std::string::npos)
      << r.errors;
  // It ended before the DOS program began: nothing on the console, nothing captured.
  EXPECT_EQ(r.console, "");
}

// A copy of install on its own, as a half-done installation or a copied program would be: no
// window module beside it, nor where an installation puts one.
TEST(NoWindowE2e, WithoutItsWindowModuleItEndsWith255AndSaysWhichFileAndWhy) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    const char* moduleBeside;  // what lies beside the copy under the module's name; null: nothing
    std::string expectedAfterPath;
  };
  const std::string moduleFile = "tarnix-install-sdl.so";
  const Case cases[] = {
      {"nowhere", nullptr, " nor "},
      {"not a shared object", "text, not a module\n", " cannot be loaded: invalid ELF header.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::FixtureMachine m;
    m.useSampleCd();
    const fs::path alone = m.root() / "alone" / "bin";
    fs::create_directories(alone);
    fs::copy_file(e2e::binaryDir() / "installer" / "app" / "tarnix-install",
                  alone / "tarnix-install");
    if (c.moduleBeside) {
      // Long enough to be read as an ELF header, which a short file is not.
      std::ofstream out(alone / moduleFile);
      for (int i = 0; i < 20; ++i) out << c.moduleBeside;
    }
    // Runs the copy in install's place: sh -c SCRIPT COPY INSTALL ARGS...
    m.setRunUnder(
        {"/bin/sh", "-c", "shift; exec \"$0\" \"$@\"", (alone / "tarnix-install").string()});
    m.setEnvironment("TARNIX_PC", std::nullopt);
    const auto r = m.run({}, "");
    EXPECT_EQ(r.exitCode, 255) << r.console << r.errors;
    const std::string beside = (fs::canonical(alone) / moduleFile).string();
    const std::string expectedStart =
        std::string("install: cannot open a window: its window module ") +
        (c.moduleBeside ? "" : "is missing: neither ") + beside + c.expectedAfterPath;
    EXPECT_EQ(r.errors.substr(0, expectedStart.size()), expectedStart) << r.errors;
    EXPECT_NE(r.errors.find(".\nReinstall tarnix (or build it again), or set TARNIX_PC=headless to "
                            "run install without a window (for scripts).\n"),
              std::string::npos)
        << r.errors;
    EXPECT_EQ(r.console, "");
  }
}

}  // namespace
