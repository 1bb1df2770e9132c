#pragma once

// Where the window's screenshots go: tarnix-0001.png, tarnix-0002.png, ... (a .txt of the text
// screen in text mode), under the lowest number that is free, never over an existing file.

#include <functional>
#include <string>

namespace pc::sdl {

// $XDG_PICTURES_DIR when it names an existing directory, else the current directory.
std::string screenshotDirectory();

// The first dir/tarnix-NNNN.ext whose number is used by no file of either extension (a PNG and
// a text capture never share a number); empty when all 9999 numbers are taken.
std::string nextScreenshotPath(const std::string& dir, const std::string& ext,
                               const std::function<bool(const std::string&)>& exists);

}  // namespace pc::sdl
