/*
 * Picks a screenshot's directory, from the environment or else the working directory, and the
 * first free numbered name in it.
 */
#include "pc/sdl/screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace pc::sdl {

std::string screenshotDirectory() {
  if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures && *pictures) {
    std::error_code ec;
    if (std::filesystem::is_directory(pictures, ec)) return pictures;
  }
  return ".";
}

std::string nextScreenshotPath(const std::string& dir, const std::string& ext,
                               const std::function<bool(const std::string&)>& exists) {
  const std::string prefix = (dir.empty() ? std::string(".") : dir) + "/tarnix-";
  for (int n = 1; n <= 9999; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "%04d", n);
    const std::string stem = prefix + number;
    // Either extension takes the number: with tarnix-0001.txt present, a png becomes
    // tarnix-0002.png.
    if (exists(stem + ".png") || exists(stem + ".txt")) continue;
    return stem + "." + ext;
  }
  // Numbers 0001 to 9999 are all taken; the empty path reports it.
  return {};
}

}  // namespace pc::sdl
