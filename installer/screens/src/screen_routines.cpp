/*
 * Input and drawing helpers shared by the installer's screens, which let Enter and Space stand in
 * for the left mouse button by writing the shared mouseButtons.
 */
#include "screens/screen_routines.h"

#include "screenlib/font.h"
#include "screenlib/img.h"
#include "screenlib/kbd.h"
#include "screenlib/mouse.h"
#include "script/values.h"

bool keyHeld(int scanCode) {
  return kbdKeyState[scanCode] != 0;
}

namespace {

bool enterOrSpaceHeld() {
  return keyHeld(kKeyEnter) || keyHeld(kKeySpace);
}

}  // namespace

void PollInput() {
  if (mousePresent) mousePoll();
  // Comes after mousePoll, which sets mouseButtons itself and would overwrite the key press.
  if (enterOrSpaceHeld()) mouseButtons = kMouseLeftHeld;
}

int32_t IsClicked() {
  if (!mousePresent && enterOrSpaceHeld()) mouseButtons = kMouseLeftHeld;
  return mouseButtons;
}

void WaitForRelease() {
  if (!mousePresent) {
    // Without a mouse nothing polls the buttons back to zero, so an earlier key press has to be
    // cleared here.
    mouseButtons = 0;
  } else {
    do {
      mousePoll();
    } while (mouseButtons != 0);
  }
  kbdWaitRelease();
}

void DrawBackground() {
  imgDraw(0, 0, backgroundImage);
}

void DrawPointer() {
  if (mousePresent) mouseDraw();
}

void DrawCentredLine(int32_t y, const char* text) {
  fontDrawText(midx - fontTextWidth(text) / 2, y, text);
}

bool LabelUnderPointer(int32_t x, int32_t y, const char* text) {
  return x < mouseX && mouseX < x + fontTextWidth(text) && y < mouseY && mouseY < y + fontHeight;
}

void MovePointerTo(int32_t x, int32_t y) {
  mouseSetPos(x, y);
}
