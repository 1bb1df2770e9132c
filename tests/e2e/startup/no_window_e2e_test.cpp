// install in its window backend where there is no display: it ends at once with 255 and says
// why and how to go on, instead of running in a window nobody can see.

#include <gtest/gtest.h>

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

}  // namespace
