/*
 * Implements the engine's user interface with the installer's drawing and dialog routines. The
 * object has no fields; its methods work through shared globals such as drawColour, clipRect and
 * progressGeometry, which startProgress prepares for the frames that follow. Copy and unchanged
 * frames are drawn whole in one call, while an expansion frame is begun by startExpandFrame and
 * completed by finishExpandFrame. The frame methods that return a bool report whether the user
 * confirmed quitting, and leave the stopping to the caller.
 */
#include "core/engine_screens.h"

#include "screenlib/gfx.h"
#include "screenlib/kbd.h"
#include "screens/dialog.h"
#include "screens/install_path.h"
#include "screens/progress_screen.h"
#include "screens/screen_routines.h"
#include "screens/text_topic.h"
#include "script/script.h"
#include "script/values.h"

namespace {

// The password field under the topic text.
constexpr int32_t kPasswordHalfWidth = 25;
constexpr int32_t kPasswordY = 130;

// The parts of a frame overlap (the quit dialog, the install text, the bars and texts), so each
// frame is drawn in one fixed order.
class EngineScreens final : public EngineUi {
 public:
  int showDialog(const char* header) override { return ShowDialog(header); }

  void askPassword(const char* topic, char* text, int capacity) override {
    PrintScriptText(topic, 0);
    // The field is 50 pixels wide around midx: a midx of 160 gives 135 to 185.
    EditText(midx - kPasswordHalfWidth, kPasswordY, midx + kPasswordHalfWidth, text, capacity,
             EditMode::kSecret);
  }

  void waitForRelease() override { WaitForRelease(); }

  void showWaitMessage(const char* text, bool freshBackground) override {
    // Without a fresh background the text goes over whatever the frame already holds.
    if (freshBackground) DrawBackground();
    drawColour = static_cast<uint8_t>(activeColour);
    DrawCentredLine(100, text);
    gfxUpdate(1);
  }

  void startProgress() override {
    restartInstallText();
    readProgressGeometry();
  }

  void startFile() override {
    DrawBackground();
    // The bar settings must all be there: a missing one stops the installer here, as it would
    // for any other screen.
    GetNameFromScript("StartY   =");
    GetNameFromScript("Hight    =");
    GetNameFromScript("Color    =");
    GetNameFromScript("StartX   =");
    GetNameFromScript("Length   =");
    drawColour = static_cast<uint8_t>(install2Colour);
  }

  void startCopy() override {
    // Rows 0 to 199 are the full height of the 320 by 200 graphics mode.
    clipRect.top = 0;
    clipRect.bottom = 199;
  }

  bool showCopyFrame(const InstallProgress& p) override {
    DrawBackground();
    // The dialog opens only while Esc is down. Comparing with 0 makes a missing dialog, reported
    // as -1, count as "no".
    const bool quit = kbdKeyState[kKeyEsc] && ShowQuitDialog() > 0;
    AdvanceInstallText(p.installedBytes, p.totalKB);
    gfxShadeBars();
    drawFileBar(p.fileBytes, p.fileSize);
    drawCurrentName(p.currentName.c_str());
    drawTotalBar(p.installedBytes, p.totalKB);
    drawPercentage(p.installedBytes, p.totalKB);
    gfxUpdate(1);
    return quit;
  }

  void startExpandFrame() override {
    DrawBackground();
    gfxShadeBars();
  }

  bool finishExpandFrame(const InstallProgress& p) override {
    drawFileBar(p.fileBytes, p.fileSize);
    drawTotalBar(p.installedBytes, p.totalKB);
    drawCurrentName(p.currentName.c_str());
    drawPercentage(p.installedBytes, p.totalKB);
    AdvanceInstallText(p.installedBytes, p.totalKB);
    bool quit = false;
    if (keyHeld(kKeyEsc)) {
      // Esc also means "no" inside the dialog, so the key has to be let go before the dialog
      // opens.
      WaitForRelease();
      quit = ShowQuitDialog() > 0;
    }
    gfxUpdate(0);
    return quit;
  }

  void showUnchangedFrame(const InstallProgress& p) override {
    DrawBackground();
    AdvanceInstallText(p.installedBytes, p.totalKB);
    gfxShadeBars();
    drawTotalBar(p.installedBytes, p.totalKB);
    drawColour = static_cast<uint8_t>(install1Colour);
    // This fixed line stands at the height set for the file name, and no file bar is drawn, since
    // no file is being copied.
    DrawCentredLine(progressGeometry.namePos, "SCANNING FOR UPDATED FILES");
    drawPercentage(p.installedBytes, p.totalKB);
    gfxUpdate(1);
  }
};

// The one instance lives as long as the program, so the reference InitInstaller hands to the
// engine stays valid.
EngineScreens screens;

}  // namespace

EngineUi& engineScreens() {
  return screens;
}
