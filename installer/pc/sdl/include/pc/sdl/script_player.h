#pragma once

// An input script (pc/input_script.h, as the headless backend plays it) played at the window's
// delivery points, so that the window can be driven unattended: benchmarked, or tested under Xvfb.
// The steps fall due on the same frames as in the headless backend (a present, a retrace wait, a
// spin of a loop waiting for input), so one script does the same in both; what the window does
// with a step (keys to the keyboard handler or the BIOS, the pointer, a capture) is its own.

#include <cstddef>
#include <optional>
#include <vector>

#include "pc/input_script.h"

namespace pc::sdl {

class ScriptPlayer {
 public:
  explicit ScriptPlayer(InputScript script);

  // The script began with `nomouse`: there is no mouse driver.
  bool noMouse() const { return script_.noMouse; }

  // A delivery point; `frame` when a frame passed with it. Returns the steps that fall due now,
  // in script order: keys, pointer moves, buttons and captures (waits stay inside). The
  // pointers stay valid as long as the player.
  std::vector<const InputStep*> deliveryPoint(bool frame);

  // A blocking key read in text mode: pending waits pass at once and, when a key command comes
  // next, the whole of it is taken; its character (0 for keys without one). nullopt when no key
  // command comes next.
  std::optional<int> takeConsoleKey();

  // Every command has been carried out and no wait is left.
  bool usedUp() const { return next_ >= script_.steps.size() && waitFrames_ == 0; }
  // kPollsAfterScript delivery points have passed since the script was used up: the program
  // is not going to end by itself.
  bool exhausted() const { return pollsAfterScript_ >= kPollsAfterScript; }

 private:
  InputScript script_;
  std::size_t next_ = 0;
  int waitFrames_ = 0;
  int pollsAfterScript_ = 0;
};

}  // namespace pc::sdl
