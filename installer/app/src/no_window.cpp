/*
 * Words the messages for an installer that cannot open its window, each with a cause and a remedy.
 * One covers a display that is absent or fails, the other an incomplete program; both offer
 * TARNIX_PC=headless as the way to run without a window.
 */
#include "app/no_window.h"

namespace app {

namespace {

// An empty variable counts as unset, just like a null pointer.
bool Set(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace

std::string noWindowMessage(bool noDisplay, const std::string& reason, const char* display,
                            const char* waylandDisplay) {
  std::string cause;
  if (!noDisplay) {
    cause = reason;
  } else if (!Set(display) && !Set(waylandDisplay)) {
    cause = "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  } else {
    // Names just the variables that are set: DISPLAY=:0 alone gives "there is no display at
    // DISPLAY=:0", with any reason added in brackets.
    cause = "there is no display at";
    if (Set(display)) cause += std::string(" DISPLAY=") + display;
    if (Set(display) && Set(waylandDisplay)) cause += " or";
    if (Set(waylandDisplay)) cause += std::string(" WAYLAND_DISPLAY=") + waylandDisplay;
    if (!reason.empty()) cause += " (" + reason + ")";
  }
  return "install: cannot open a window: " + cause +
         ".\nStart install from a desktop session, or set TARNIX_PC=headless to run it without a "
         "window (for scripts).\n";
}

std::string noWindowModuleMessage(const std::string& reason) {
  // A desktop session would not help here: the program is incomplete.
  return "install: cannot open a window: " + reason +
         ".\nReinstall tarnix (or build it again), or set TARNIX_PC=headless to run install "
         "without a window (for scripts).\n";
}

}  // namespace app
