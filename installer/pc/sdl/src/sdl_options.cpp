/*
 * Builds the window options from environment variables; an unset or empty one leaves its default,
 * and an unknown value is only reported on stderr.
 */
#include "pc/sdl/sdl_options.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace pc::sdl {
namespace {

std::string_view envValue(const char* name) {
  const char* value = std::getenv(name);
  // A string_view must not be built from a null pointer, so an unset variable becomes an empty
  // view.
  return value ? std::string_view(value) : std::string_view();
}

}  // namespace

SdlOptions sdlOptionsFromEnvironment() {
  SdlOptions options;
  if (auto scale = envValue("TARNIX_SCALE"); !scale.empty()) {
    if (scale == "integer") {
      options.scale = ScaleMode::kInteger;
    } else if (scale != "aspect") {
      // The precision bounds the print, since a string_view does not promise a terminator.
      std::fprintf(stderr, "TARNIX_SCALE: unknown value '%.*s' (aspect or integer); using aspect\n",
                   static_cast<int>(scale.size()), scale.data());
    }
  }
  if (auto full = envValue("TARNIX_FULLSCREEN"); !full.empty()) {
    if (full == "1" || full == "yes") {
      options.fullscreen = true;
    } else if (full != "0" && full != "no") {
      std::fprintf(stderr, "TARNIX_FULLSCREEN: unknown value '%.*s' (1 or 0); using 0\n",
                   static_cast<int>(full.size()), full.data());
    }
  }
  return options;
}

}  // namespace pc::sdl
