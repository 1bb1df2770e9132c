#include "screens/dialog.h"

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

const char* scriptRow(int i) {
  return scriptLines.rows[i].data();
}

// The length of a stored row without its line end.
std::size_t textLength(const char* row) {
  std::size_t n = std::strlen(row);
  if (n > 0 && row[n - 1] == '\n') --n;
  return n;
}

// Positions of a row's fields (0-based): a button's label starts after "#B" and the one blank
// that follows it; a coloured line keeps its palette index in three characters after "#C " and
// its text after one more blank.
constexpr std::size_t kLabelColumn = 3;
constexpr std::size_t kColourColumn = 3;
constexpr std::size_t kColourDigits = 3;
constexpr std::size_t kColouredTextColumn = 7;

}  // namespace

DialogLineKind classifyDialogLine(const char* row) {
  if (row[0] == '#' && (row[1] == 'B' || row[1] == 'b')) return DialogLineKind::kButton;
  if (row[0] == '#' && (row[1] == 'C' || row[1] == 'c')) return DialogLineKind::kColoured;
  return DialogLineKind::kPlain;
}

DialogButton parseButtonLine(const char* row) {
  DialogButton button;
  const std::size_t length = textLength(row);
  if (length <= kLabelColumn) return button;
  const char* label = row + kLabelColumn;
  const char* blank = static_cast<const char*>(std::memchr(label, ' ', length - kLabelColumn));
  if (!blank) {
    // No blank after the label: it runs to the line end and no code follows.
    button.label.assign(std::string_view(label, length - kLabelColumn));
    return button;
  }
  button.label.assign(std::string_view(label, static_cast<std::size_t>(blank - label)));
  const char code = blank[1];
  if (code >= '0' && code <= '9') button.code = code - '0';
  return button;
}

ColouredLine parseColouredLine(const char* row) {
  ColouredLine line;
  const std::size_t length = textLength(row);
  base::FixedText<kColourDigits> digits;
  if (length > kColourColumn) {
    digits.assign(
        std::string_view(row + kColourColumn, std::min(kColourDigits, length - kColourColumn)));
  }
  line.colour = static_cast<uint8_t>(parseDecimal(digits.c_str()));
  // The text keeps the stored line end, as a plain line's text does, so both centre alike.
  line.text = std::strlen(row) > kColouredTextColumn ? row + kColouredTextColumn : "";
  return line;
}

DialogBlock findDialogBlock(const char* header) {
  DialogBlock block;
  for (int i = 0; i < scriptLines.count; ++i) {
    if (!equalsIgnoreCase(scriptRow(i), header)) continue;
    block.found = true;
    block.top = i + 1 < scriptLines.count ? parseDecimal(scriptRow(i + 1)) : 0;
    block.firstRow = i + 2;
    // A block without its closing line ends with the script.
    block.endRow = scriptLines.count;
    for (int k = block.firstRow; k < scriptLines.count; ++k) {
      if (equalsIgnoreCase(scriptRow(k), "#enddialog\n")) {
        block.endRow = k;
        break;
      }
    }
    if (block.firstRow > block.endRow) block.firstRow = block.endRow;
    return block;
  }
  return block;
}

int collectDialogButtons(const DialogBlock& block,
                         std::array<DialogButton, kMaxDialogButtons>& out) {
  int count = 0;
  for (int row = block.firstRow; row < block.endRow; ++row) {
    if (classifyDialogLine(scriptRow(row)) != DialogLineKind::kButton) continue;
    // Buttons past the table's end are not shown; the scripts keep well within it.
    if (count == kMaxDialogButtons) break;
    out[count++] = parseButtonLine(scriptRow(row));
  }
  return count;
}

int ShowDialog(const char* header) {
  const int32_t savedX = mouseX;
  const int32_t savedY = mouseY;
  WaitForRelease();

  int result = -1;
  const DialogBlock block = findDialogBlock(header);
  if (block.found) {
    int selected = 0;
    bool movePointer = true;
    std::array<DialogButton, kMaxDialogButtons> buttons;
    while (!keyHeld(kKeyEsc) && result == -1) {
      PollInput();
      DrawBackground();
      const int buttonCount = collectDialogButtons(block, buttons);

      int32_t y = buttonCount > 0 ? block.top + 2 - fontHeight : block.top;
      for (int row = block.firstRow; row < block.endRow; ++row) {
        switch (classifyDialogLine(scriptRow(row))) {
          case DialogLineKind::kButton:
            continue;
          case DialogLineKind::kColoured: {
            const ColouredLine line = parseColouredLine(scriptRow(row));
            drawColour = line.colour;
            DrawCentredLine(y, line.text);
            break;
          }
          case DialogLineKind::kPlain:
            // Drawn in whatever colour the block or the last frame left behind.
            DrawCentredLine(y, GetName(row, 0));
            break;
        }
        y += fontHeight + 2;
      }

      const int32_t step = (2 * midx) / (buttonCount + 1);
      for (int i = 0; i < buttonCount; ++i) {
        const char* label = buttons[i].label.c_str();
        const int32_t width = fontTextWidth(label);
        const int32_t x = (i + 1) * step - width / 2;
        drawColour = static_cast<uint8_t>(passiveColour);
        if (LabelUnderPointer(x, y, label)) {
          drawColour = static_cast<uint8_t>(activeColour);
          if (mouseButtons != 0) result = buttons[i].code;
        }
        if (keyHeld(kKeyRight)) {
          if (selected < buttonCount - 1) {
            WaitForRelease();
            ++selected;
          }
          movePointer = true;
        }
        if (keyHeld(kKeyLeft)) {
          if (selected > 0) {
            WaitForRelease();
            --selected;
          }
          movePointer = true;
        }
        if (movePointer && i == selected) {
          MovePointerTo(x + width / 2, y + fontHeight / 2);
          movePointer = false;
        }
        fontDrawText(x, y, label);
      }
      DrawPointer();
      gfxUpdate(0);
    }
  }

  // Esc wins over a click in the same frame.
  if (keyHeld(kKeyEsc)) result = 0;
  DrawBackground();
  WaitForRelease();
  MovePointerTo(savedX, savedY);
  return result;
}

int ShowErrorDialog() {
  return ShowDialog("#dialog error\n");
}
int ShowInformationDialog() {
  return ShowDialog("#dialog information\n");
}
int ShowQuitDialog() {
  return ShowDialog("#dialog quit\n");
}
