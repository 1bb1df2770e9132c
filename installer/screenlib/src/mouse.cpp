#include "screenlib/mouse.h"

#include <algorithm>

#include "pc/backend.h"
#include "screenlib/gfx.h"
#include "screenlib/img.h"

int32_t mouseX = 0;
int32_t mouseY = 0;
int32_t mouseButtons = 0;
const uint8_t* mousePointer = nullptr;

namespace {

struct MouseState {
  int32_t divisor = 1;
  // The position in motion units (position x divisor): the remainder of a division carries
  // over to the next poll, so slow motion is not lost. Wide enough for any position that
  // mouseSetPos is given, which applies no limits, times the largest divisor.
  int64_t accX = 0;
  int64_t accY = 0;
  int32_t prevX = 0;
  int32_t prevY = 0;
  int32_t maxX = pc::kScreenWidth;
  int32_t maxY = pc::kScreenHeight;
  int32_t heldLastPoll = 0;
  bool visible = false;
};
MouseState m;

// Truncates toward zero, then holds the position inside 0..limit with the accumulator put on
// the limit, so that motion past an edge is not stored up.
int32_t axis(int64_t& acc, int32_t limit) {
  const int64_t pos = acc / m.divisor;
  if (pos < 0) {
    acc = 0;
    return 0;
  }
  if (pos > limit) {
    acc = int64_t{limit} * m.divisor;
    return limit;
  }
  return static_cast<int32_t>(pos);
}

}  // namespace

int32_t mouseInit(int32_t divisor) {
  m.divisor = std::clamp(divisor, 1, 16);
  auto& pcb = pc::backend();
  if (!pcb.mouseReset()) return 1;
  pcb.mouseSetRatio(m.divisor);
  m.visible = false;
  m.maxX = screenWidth;
  m.maxY = screenHeight;
  m.heldLastPoll = 0;
  mouseSetPos(screenWidth / 2, screenHeight / 2);
  return 0;
}

void mouseShow() {
  if (mousePointer != nullptr) m.visible = true;
}

void mousePoll() {
  auto& pcb = pc::backend();
  const int32_t held = pcb.mouseButtons() & (kMouseLeftHeld | kMouseRightHeld);
  const int32_t released = (m.heldLastPoll & ~held) << 2;
  m.heldLastPoll = held;
  mouseButtons = held | released;

  int dx = 0;
  int dy = 0;
  pcb.mouseMotion(dx, dy);
  m.accX += dx;
  m.accY += dy;
  m.prevX = mouseX;
  m.prevY = mouseY;
  mouseX = axis(m.accX, m.maxX);
  mouseY = axis(m.accY, m.maxY);
}

void mouseSetPos(int32_t x, int32_t y) {
  mouseX = m.prevX = x;
  mouseY = m.prevY = y;
  m.accX = int64_t{x} * m.divisor;
  m.accY = int64_t{y} * m.divisor;
  pc::backend().mouseSetPosition(x, y);
}

void mouseDraw() {
  if (m.visible && mousePointer != nullptr) imgDrawMasked(mouseX, mouseY, mousePointer);
}

void mouseResetForTest() {
  m = MouseState{};
  mouseX = mouseY = 0;
  mouseButtons = 0;
  mousePointer = nullptr;
}
