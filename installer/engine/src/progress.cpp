/*
 * Works out and draws the progress display from the counters in installRun and the positions in
 * progressGeometry, which ReadProgressGeometry has to fill from the script first. The drawing
 * functions set the shared drawColour before they draw. AdvanceInstallText turns the pages of the
 * text shown meanwhile.
 */
#include "engine/progress.h"

#include "core/script.h"
#include "core/values.h"
#include "screenlib/gfx.h"
#include "screens/screen_routines.h"
#include "screens/text_topic.h"

InstallRun installRun;
ProgressGeometry progressGeometry;

void ReadProgressGeometry() {
  progressGeometry.namePos = GetNumberFromScript("NamePos  =");
  progressGeometry.startX = GetNumberFromScript("StartX   =");
  progressGeometry.startY = GetNumberFromScript("StartY   =");
  progressGeometry.length = GetNumberFromScript("Length   =");
  progressGeometry.hight = GetNumberFromScript("Hight    =");
}

uint32_t FileFill() {
  const uint32_t length = static_cast<uint32_t>(progressGeometry.length);
  // Both sides are halved to keep the product smaller. With a length of 200, 250 of 1000 bytes
  // give 125 * 200 / 500 = 50. Sizes 0 and 1 halve to 0 and show a full bar instead of dividing by
  // zero.
  const uint32_t halfSize = installRun.fileSize / 2;
  if (halfSize == 0) return length;
  return (installRun.fileBytes / 2) * length / halfSize;
}

uint32_t TotalFill() {
  const uint32_t length = static_cast<uint32_t>(progressGeometry.length);
  if (installRun.totalKB == 0) return length;
  return (installRun.installedBytes / 1024) * length / installRun.totalKB;
}

uint32_t PercentComplete() {
  if (installRun.totalKB == 0) return 100;
  // Rounds down, so 2047 of 2048 KB still shows 99; an empty installation counts as complete.
  return (installRun.installedBytes / 1024) * 100 / installRun.totalKB;
}

void AdvanceInstallText() {
  if (installRun.firstPage == 1) {
    PrintScriptText("InstallText", 0);
    installRun.pageStart = 0;
    installRun.firstPage = 0;
    return;
  }
  installRun.pageEnd = PrintScriptText("InstallText", installRun.pageStart);
  const uint32_t pageCount = static_cast<uint32_t>(pageBreakCount) + 1;
  // Spreads the pages evenly over the data: with 3000 KB and two page breaks there are three
  // pages, and one is turned once more than 1000 KB have passed.
  if (installRun.bytesSincePageTurn / 1024 > installRun.totalKB / pageCount) {
    installRun.bytesSincePageTurn = 0;
    const int end = installRun.pageEnd;
    const bool lastPage = end >= 0 && end < scriptLines.count &&
                          StartsWithIgnoreCase(scriptLines.rows[end].data(), "#endtext");
    // The new start shows at the next call. The page followed by "#endtext" stays up until the
    // end.
    if (!lastPage) installRun.pageStart = end;
  }
}

void DrawFileBar() {
  drawColour = static_cast<uint8_t>(install2Colour);
  const ProgressGeometry& g = progressGeometry;
  gfxFillRect(g.startX, g.startY, g.startX + static_cast<int32_t>(FileFill()), g.startY + g.hight);
}

void DrawTotalBar() {
  drawColour = static_cast<uint8_t>(install2Colour);
  const ProgressGeometry& g = progressGeometry;
  gfxFillRect(g.startX, g.startY + 9, g.startX + static_cast<int32_t>(TotalFill()),
              g.startY + 9 + g.hight);
}

void DrawCurrentName() {
  drawColour = static_cast<uint8_t>(install1Colour);
  DrawCentredLine(progressGeometry.namePos, installRun.currentName.c_str());
}

void DrawPercentage() {
  drawColour = static_cast<uint8_t>(install1Colour);
  base::FixedText<31> text;
  text.format("%d%% COMPLETE", static_cast<int>(PercentComplete()));
  DrawCentredLine(progressGeometry.namePos + 9, text.c_str());
}

void ResetProgressForTest() {
  installRun = InstallRun{};
  progressGeometry = ProgressGeometry{};
}
