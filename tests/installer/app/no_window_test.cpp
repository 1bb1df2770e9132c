/*
 * Pins the exact text a user reads when install cannot open a window. A table runs noWindowMessage
 * over the display settings and the reason; its first line varies from case to case while the
 * closing advice stays the same. noWindowModuleMessage is checked apart, because its advice is to
 * reinstall and not to look for a desktop.
 */
#include "app/no_window.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(NoWindowTest, TheCauseAndTheWayOn) {
  struct Case {
    const char* name;
    // Picks the wording: true builds the line around the two display variables, false gives the
    // reason alone, even though the last case has DISPLAY set to :0.
    bool noDisplay;
    const char* reason;
    const char* display;
    const char* wayland;
    const char* expectedFirstLine;
  };
  // With neither variable set the reason is dropped, as the first case shows. With one set, a
  // reason follows in parentheses, and an empty reason leaves no empty pair behind.
  const Case cases[] = {
      {"nothing set", true, "SDL found no display, only its 'offscreen' driver", nullptr, nullptr,
       "install: cannot open a window: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is "
       "set).\n"},
      {"set but empty counts as unset", true, "", "", "",
       "install: cannot open a window: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is "
       "set).\n"},
      {"a display that does not answer", true, "SDL found no display, only its 'offscreen' driver",
       ":77", nullptr,
       "install: cannot open a window: there is no display at DISPLAY=:77 (SDL found no display, "
       "only its 'offscreen' driver).\n"},
      {"both named", true, "", ":1", "wayland-9",
       "install: cannot open a window: there is no display at DISPLAY=:1 or "
       "WAYLAND_DISPLAY=wayland-9.\n"},
      {"the display refused the window", false, "Could not create GL context", ":0", nullptr,
       "install: cannot open a window: Could not create GL context.\n"},
  };
  const std::string wayOn =
      "Start install from a desktop session, or set TARNIX_PC=headless to run it without a "
      "window (for scripts).\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(noWindowMessage(c.noDisplay, c.reason, c.display, c.wayland),
              c.expectedFirstLine + wayOn);
  }
}

TEST(NoWindowTest, AWindowModuleThatCannotBeLoadedIsNamedAndADesktopIsNotTheWayOn) {
  // The reason is passed without a full stop; the message adds it.
  EXPECT_EQ(noWindowModuleMessage("its window module /opt/bin/tarnix-install-sdl.so cannot be "
                                  "loaded: invalid ELF header"),
            "install: cannot open a window: its window module /opt/bin/tarnix-install-sdl.so "
            "cannot be loaded: invalid ELF header.\n"
            "Reinstall tarnix (or build it again), or set TARNIX_PC=headless to run install "
            "without a window (for scripts).\n");
}

}  // namespace
}  // namespace app
