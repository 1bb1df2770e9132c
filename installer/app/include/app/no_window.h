#pragma once

// What `install` says when its window cannot be opened: the cause, and the two ways on (a
// desktop session, or the headless backend for scripts).

#include <string>

namespace app {

// `noDisplay`: there is no display at all; otherwise the display refused the window for
// `reason`. `display` and `waylandDisplay` are the variables' values, null when unset.
std::string noWindowMessage(bool noDisplay, const std::string& reason, const char* display,
                            const char* waylandDisplay);

}  // namespace app
