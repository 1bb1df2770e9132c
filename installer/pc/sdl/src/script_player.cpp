/*
 * Walks an input script with a single position, next_, shared by two readers: delivery points,
 * paced by waits counted in frames, and console reads, which skip the waits.
 */
#include "pc/sdl/script_player.h"

#include <utility>

namespace pc::sdl {

ScriptPlayer::ScriptPlayer(InputScript script) : script_(std::move(script)) {}

std::vector<const InputStep*> ScriptPlayer::deliveryPoint(bool frame) {
  if (frame && waitFrames_ > 0) --waitFrames_;
  // Only delivery points after the one that used the script up count towards the end.
  const bool wasUsedUp = usedUp();
  std::vector<const InputStep*> due;
  // A wait of 2 holds the steps after it until the second later call with frame set; a wait of 0
  // holds nothing.
  while (waitFrames_ == 0 && next_ < script_.steps.size()) {
    const InputStep& step = script_.steps[next_++];
    if (step.kind == InputStep::Kind::kWait) {
      waitFrames_ = step.frames;
    } else if (step.kind != InputStep::Kind::kNoMouse) {
      due.push_back(&step);
    }
  }
  if (wasUsedUp && pollsAfterScript_ < kPollsAfterScript) ++pollsAfterScript_;
  return due;
}

std::optional<int> ScriptPlayer::takeConsoleKey() {
  waitFrames_ = 0;
  while (next_ < script_.steps.size() && script_.steps[next_].kind == InputStep::Kind::kWait) {
    ++next_;
  }
  if (next_ >= script_.steps.size() || script_.steps[next_].consoleChar < 0) return std::nullopt;
  const InputStep& step = script_.steps[next_];
  // Passes the whole group, so deliveryPoint does not hand out the same key again.
  next_ += static_cast<std::size_t>(step.groupLength);
  return step.consoleChar;
}

}  // namespace pc::sdl
