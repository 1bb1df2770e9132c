/*
 * Turns host pointer positions into relative mouse motion. Positions are kept in mickeys, pixels
 * times ratio_: the target follows the host, the reported one what the program has taken, and
 * taking the motion makes them equal.
 */
#include "pc/sdl/mouse_tracker.h"

#include <algorithm>
#include <cmath>

#include "pc/backend.h"

namespace pc::sdl {

void MouseTracker::reset() {
  ratio_ = 1;
  reportedX_ = targetX_ = static_cast<int64_t>(kScreenWidth / 2);
  reportedY_ = targetY_ = static_cast<int64_t>(kScreenHeight / 2);
  // held_ is kept, so a button held through the reset still counts.
  pressedSinceTake_ = 0;
}

void MouseTracker::setRatio(int mickeysPerPixel) {
  const int ratio = std::max(1, mickeysPerPixel);
  // Floor division keeps the pixel the program believes in while the units change.
  auto rescale = [&](int64_t v) {
    // From ratio 2 to 3, 5 is pixel 2 with 1 left over: 2 * 3 + 1 * 3 / 2 = 7, still pixel 2.
    const int64_t pixel = v >= 0 ? v / ratio_ : -((-v + ratio_ - 1) / ratio_);
    return pixel * ratio + (v - pixel * ratio_) * ratio / ratio_;
  };
  reportedX_ = rescale(reportedX_);
  reportedY_ = rescale(reportedY_);
  targetX_ = rescale(targetX_);
  targetY_ = rescale(targetY_);
  // Assigned last, because rescale reads the old ratio.
  ratio_ = ratio;
}

void MouseTracker::setPosition(int x, int y) {
  // Moving both drops any host motion not yet taken.
  reportedX_ = targetX_ = static_cast<int64_t>(x) * ratio_;
  reportedY_ = targetY_ = static_cast<int64_t>(y) * ratio_;
}

void MouseTracker::hostPointer(double x, double y, bool inside) {
  if (!inside || !std::isfinite(x) || !std::isfinite(y)) return;
  x = std::clamp(x, 0.0, static_cast<double>(kScreenWidth));
  y = std::clamp(y, 0.0, static_cast<double>(kScreenHeight));
  targetX_ = static_cast<int64_t>(std::floor(x * ratio_));
  targetY_ = static_cast<int64_t>(std::floor(y * ratio_));
}

void MouseTracker::takeMotion(int& dx, int& dy) {
  dx = static_cast<int>(targetX_ - reportedX_);
  dy = static_cast<int>(targetY_ - reportedY_);
  reportedX_ = targetX_;
  reportedY_ = targetY_;
}

void MouseTracker::buttonDown(int bit) {
  held_ |= bit;
  pressedSinceTake_ |= bit;
}

void MouseTracker::buttonUp(int bit) {
  held_ &= ~bit;
}

int MouseTracker::takeButtons() {
  // A click that began and ended between two calls is still reported once.
  const int buttons = held_ | pressedSinceTake_;
  pressedSinceTake_ = 0;
  return buttons & 3;
}

}  // namespace pc::sdl
