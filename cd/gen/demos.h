#pragma once

// The three demo videos of the CD's "Self-Run Demos": Tarnix itself and two other games of
// the same publisher, Brindlemar and Qorn. Each is a few seconds of 160 x 120 frames drawn in
// code, so that the CD is made from the repository alone.

#include <optional>
#include <string_view>

#include "avi_file.h"

namespace cdgen {

inline constexpr int kDemoWidth = 160;
inline constexpr int kDemoHeight = 120;

// "brindl", "tarnix" or "qorn"; nothing for another name.
std::optional<Video> makeDemo(std::string_view name);

}  // namespace cdgen
