#include "screens/text_topic.h"

#include <cstring>

#include "base/fixed_text.h"
#include "screenlib/font.h"
#include "screenlib/gfx.h"
#include "screens/screen_routines.h"
#include "script/script.h"
#include "script/shutdown.h"

int PrintScriptText(const char* topic, int startRow) {
  if (std::strlen(topic) <= 1) return 0;
  const uint8_t savedColour = drawColour;
  int r = startRow;
  if (startRow == 0) {
    base::FixedText<kLineBytes> header;
    header.format("#text %s", topic);
    r = -1;
    for (int i = 0; i < scriptLines.count; ++i) {
      if (startsWithIgnoreCase(scriptLines.rows[i].data(), header.c_str())) {
        r = i;
        break;
      }
    }
    if (r < 0) {
      drawColour = savedColour;
      stopInstaller(1, "PrintScriptText, ERROR: Unable to locate this help topic \n%s\n", topic);
    }
  }
  // A page needs its y and colour rows; a topic cut short at the end of the script ends there.
  if (r + 2 >= scriptLines.count) {
    drawColour = savedColour;
    return scriptLines.count > 0 ? scriptLines.count - 1 : 0;
  }
  int y = parseDecimal(scriptLines.rows[r + 1].data());
  drawColour = static_cast<uint8_t>(parseDecimal(scriptLines.rows[r + 2].data()));
  int row = r + 3;
  while (row < scriptLines.count &&
         !startsWithIgnoreCase(scriptLines.rows[row].data(), "#endtext") &&
         !startsWithIgnoreCase(scriptLines.rows[row].data(), "<NEXT>")) {
    DrawCentredLine(y, GetName(row, 0));
    y += fontHeight + 1;
    ++row;
  }
  drawColour = savedColour;
  // Without "#endtext" the page ends at the last script line.
  return row < scriptLines.count ? row : scriptLines.count - 1;
}
