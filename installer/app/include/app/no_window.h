#pragma once

// What `install` says when its window cannot be opened: the cause, and the two ways on (a
// desktop session, or the headless backend for scripts; when the window's own module is
// missing or broken, putting it back).

#include <string>

namespace app {

// `noDisplay`: there is no display at all; otherwise the display refused the window for
// `reason`. `display` and `waylandDisplay` are the variables' values, null when unset.
std::string noWindowMessage(bool noDisplay, const std::string& reason, const char* display,
                            const char* waylandDisplay);

// The window's module cannot be loaded; `reason` names the file and what is wrong with it.
std::string noWindowModuleMessage(const std::string& reason);

}  // namespace app
