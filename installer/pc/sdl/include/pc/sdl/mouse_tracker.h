#pragma once

// The mouse driver's motion counters, made from where the host pointer is over the picture. The
// driver reports the motion that takes the program's pointer from where it last was to the pixel
// under the host pointer, so the two stay together however the window is scaled; fractions of a
// motion unit are never lost because the position, not the step, is what is followed.

#include <cstdint>

namespace pc::sdl {

class MouseTracker {
 public:
  // int 33h 00h: counters cleared, no button pending, one motion unit a pixel.
  void reset();

  // Motion units per pixel of the 320 x 200 picture (values below 1 are taken as 1). The
  // position already reported is kept, so changing the ratio moves nothing.
  void setRatio(int mickeysPerPixel);
  int ratio() const { return ratio_; }

  // The program has put its pointer at (x, y) pixels.
  void setPosition(int x, int y);

  // The host pointer is at (x, y) in picture pixels (fractions allowed; outside the picture is
  // clamped to its edges 0..320 and 0..200, the same limits the program keeps). inside is false
  // while the host pointer is not over the window: nothing moves then.
  void hostPointer(double x, double y, bool inside);

  // int 33h 0Bh: signed motion units since the previous call.
  void takeMotion(int& dx, int& dy);

  // Host button changes (bit 0 left, bit 1 right) as they arrive.
  void buttonDown(int bit);
  void buttonUp(int bit);
  // int 33h 03h: the buttons held now, and also any pressed since the previous call, so that a
  // click shorter than one poll is still seen once.
  int takeButtons();

 private:
  int ratio_ = 1;
  int64_t reportedX_ = 0;  // motion units already handed to the program, as a position
  int64_t reportedY_ = 0;
  int64_t targetX_ = 0;
  int64_t targetY_ = 0;
  int held_ = 0;
  int pressedSinceTake_ = 0;
};

}  // namespace pc::sdl
