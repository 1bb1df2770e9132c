/*
 * Shows the script's StartText topic as a title, fading it in from black and out again; Enter or
 * Space cuts the wait short.
 */
#include "screens/title_screen.h"

#include "screenlib/gfx.h"
#include "screenlib/pal.h"
#include "screens/screen_routines.h"
#include "screens/text_topic.h"
#include "script/values.h"

namespace {

constexpr int kTitleFadeSteps = 30;
constexpr int kTitleRetraces = 140;

}  // namespace

void ShowTitleScreen(const uint8_t* palette) {
  // The palette goes black first so the text is drawn unseen before the fade.
  palSet(blackPalette);
  // The title is centred on the screen whatever the script's centre column is.
  const int savedMidx = midx;
  midx = 160;
  PrintScriptText("StartText", 0);
  gfxUpdate(0);
  midx = savedMidx;
  palFade(palette, kTitleFadeSteps);
  for (int i = 0; i < kTitleRetraces; ++i) {
    gfxWaitRetrace();
    if (keyHeld(kKeyEnter) || keyHeld(kKeySpace)) break;
  }
  palFade(blackPalette, kTitleFadeSteps);
  WaitForRelease();
  gfxUpdate(0);
}
