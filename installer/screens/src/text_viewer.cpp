#include "screens/text_viewer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/fixed_text.h"
#include "screenlib/font.h"
#include "screenlib/gfx.h"
#include "screenlib/mouse.h"
#include "screens/screen_routines.h"
#include "script/script.h"
#include "script/values.h"

namespace {

constexpr int kLineDown = 0;
constexpr int kLineUp = 1;
constexpr int kExit = 2;

// Text rows start this far below the box's top edge.
constexpr int kFirstRowOffset = 13;

// What the button row keeps from frame to frame within one call.
struct ViewerSelection {
  int selected = kLineDown;
  bool movePointer = true;
};

struct ViewerLabel {
  const char* text;
  int32_t x;
  int32_t y;
};

// The button keys are read on every frame, so the labels' places follow the script.
std::array<ViewerLabel, 3> readViewerLabels() {
  return {{
      {"LineDown", getNumberFromScript("DownXPos =", kScreenX),
       getNumberFromScript("DownYPos =", kScreenY)},
      {"LineUp", getNumberFromScript("UpXPos   =", kScreenX),
       getNumberFromScript("UpYPos   =", kScreenY)},
      {"EXIT", getNumberFromScript("ExitX    =", kScreenX),
       getNumberFromScript("ExitY    =", kScreenY)},
  }};
}

// Draws the three labels; -1 when nothing was clicked, otherwise the clicked button's index.
int viewerButtons(ViewerSelection& selection) {
  const std::array<ViewerLabel, 3> labels = readViewerLabels();
  int result = -1;
  for (int i = 0; i < 3; ++i) {
    const ViewerLabel& label = labels[i];
    drawColour = static_cast<uint8_t>(passiveColour);
    // Hovering selects too, so the arrow keys go on from the button under the pointer.
    if (LabelUnderPointer(label.x, label.y, label.text)) {
      selection.selected = i;
      drawColour = static_cast<uint8_t>(activeColour);
      if (IsClicked()) result = i;
    }
    fontDrawText(label.x, label.y, label.text);
  }
  if (selection.movePointer) {
    selection.movePointer = false;
    const ViewerLabel& down = labels[kLineDown];
    MovePointerTo(down.x + fontTextWidth(down.text) / 2, down.y + fontHeight / 2);
    WaitForRelease();
  }
  if (keyHeld(kKeyRight) && selection.selected < kExit) {
    const ViewerLabel& next = labels[++selection.selected];
    MovePointerTo(next.x + 5, next.y + fontHeight / 2);
    WaitForRelease();
  }
  if (keyHeld(kKeyLeft) && selection.selected > kLineDown) {
    const ViewerLabel& previous = labels[--selection.selected];
    MovePointerTo(previous.x + 5, previous.y + fontHeight / 2);
    WaitForRelease();
  }
  return result;
}

}  // namespace

int32_t viewerLineCharacters(const char* line, int32_t boxWidth) {
  const int32_t length = static_cast<int32_t>(std::strlen(line));
  if (fontTextWidth(line) < boxWidth) return length;
  // A cut line keeps at least kMinViewerCut characters, however narrow the box.
  int32_t keep = std::min(length, kMinViewerCut);
  while (keep < length && fontTextWidthN(line, keep + 1) < boxWidth) ++keep;
  return keep;
}

void ViewTextFile(const char* fileName) {
  int result = -1;
  int first = 0;
  ViewerSelection selection;
  WaitForRelease();

  const int32_t boxWidth = getNumberFromScript("BoxXEnd  =", kScreenXEdge) -
                           getNumberFromScript("BoxXStart=", kScreenXEdge);
  const int32_t boxTop = getNumberFromScript("BoxYStart=", kScreenYEdge);
  const int32_t boxHeight = getNumberFromScript("BoxYEnd  =", kScreenYEdge) - boxTop;
  int visible = fontHeight > 0 && boxHeight > 0 ? boxHeight / fontHeight : 0;

  // Beyond the table's rows only the first ones are shown.
  const int loaded = LoadScript(fileName, viewerLines, 0, LineOverflow::kKeepFirst);
  if (loaded < visible) visible = loaded;

  while (!keyHeld(kKeyEsc) && result != kExit) {
    DrawBackground();
    for (int i = 0; i < visible; ++i) {
      const char* line = viewerLines.rows[first + i].data();
      base::FixedText<kLineBytes> shown(
          std::string_view(line, static_cast<std::size_t>(viewerLineCharacters(line, boxWidth))));
      drawColour = static_cast<uint8_t>(textColour);
      fontDrawText(getNumberFromScript("BoxXStart=", kScreenXEdge),
                   boxTop + kFirstRowOffset + i * fontHeight, shown.c_str());
    }

    result = viewerButtons(selection);
    selection.movePointer = false;
    if (result == kLineDown || keyHeld(kKeyPageDown) || keyHeld(kKeyDown)) {
      if (first + visible < loaded) {
        ++first;
        mouseButtons = 0;
      }
    }
    if (result == kLineUp || keyHeld(kKeyPageUp) || keyHeld(kKeyUp)) {
      if (first > 0) {
        --first;
        mouseButtons = 0;
      }
    }

    PollInput();
    DrawPointer();
    gfxUpdate(1);
  }
  DrawBackground();
  WaitForRelease();
}
