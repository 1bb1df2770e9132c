/*
 * Draws the moving parts of the installation progress screen: a bar for the current file, a bar
 * for the whole job nine rows lower, the file name, the percentage and pages of script text.
 * readProgressGeometry fills the shared progressGeometry from the script and the drawing routines
 * read it, so it has to run before them. Installed amounts come in bytes and totals in KB.
 */
#include "screens/progress_screen.h"

#include <array>
#include <charconv>
#include <string_view>

#include "base/fixed_text.h"
#include "screenlib/gfx.h"
#include "screens/screen_routines.h"
#include "screens/text_topic.h"
#include "script/script.h"
#include "script/values.h"

ProgressGeometry progressGeometry;
InstallTextPages installTextPages;

void readProgressGeometry() {
  progressGeometry.namePos = getNumberFromScript("NamePos  =", kScreenY);
  progressGeometry.startX = getNumberFromScript("StartX   =", kScreenX);
  progressGeometry.startY = getNumberFromScript("StartY   =", kScreenY);
  progressGeometry.length = getNumberFromScript("Length   =", kScreenXEdge);
  progressGeometry.hight = getNumberFromScript("Hight    =", kScreenYEdge);
}

// Both amounts are halved first, which keeps the 32-bit product smaller. With a length of 200,
// 50000 of 100000 bytes gives 25000 * 200 / 50000 = 100. A size of 0 or 1 halves to zero and gives
// a full bar instead of a division by zero.
uint32_t fileFill(uint32_t fileBytes, uint32_t fileSize) {
  const uint32_t length = static_cast<uint32_t>(progressGeometry.length);
  const uint32_t halfSize = fileSize / 2;
  if (halfSize == 0) return length;
  return (fileBytes / 2) * length / halfSize;
}

uint32_t totalFill(uint32_t installedBytes, uint32_t totalKB) {
  const uint32_t length = static_cast<uint32_t>(progressGeometry.length);
  if (totalKB == 0) return length;
  return (installedBytes / 1024) * length / totalKB;
}

uint32_t percentComplete(uint32_t installedBytes, uint32_t totalKB) {
  if (totalKB == 0) return 100;
  return (installedBytes / 1024) * 100 / totalKB;
}

void restartInstallText() {
  installTextPages.firstPage = 1;
  installTextPages.turnedAtBytes = 0;
}

void AdvanceInstallText(uint32_t installedBytes, uint32_t totalKB) {
  InstallTextPages& pages = installTextPages;
  if (pages.firstPage == 1) {
    PrintScriptText("InstallText", 0);
    pages.pageStart = 0;
    pages.firstPage = 0;
    return;
  }
  pages.pageEnd = PrintScriptText("InstallText", pages.pageStart);
  // Breaks separate pages, so there is one page more than breaks: 2 breaks and a total of 3000 KB
  // turn the page once more than 1000 KB were installed since the last turn.
  const uint32_t pageCount = static_cast<uint32_t>(pageBreakCount) + 1;
  // Unsigned, so the count since the turn stays right across a wrap of the total.
  if ((installedBytes - pages.turnedAtBytes) / 1024 > totalKB / pageCount) {
    pages.turnedAtBytes = installedBytes;
    const int end = pages.pageEnd;
    const bool lastPage = end >= 0 && end < scriptLines.count &&
                          startsWithIgnoreCase(scriptLines.rows[end].data(), "#endtext");
    // The y and colour rows of a new page follow its "<NEXT>" line just as they follow the "#text"
    // header, so the row that ended this page starts the next. On the last page the start stays
    // put and that page is drawn again.
    if (!lastPage) pages.pageStart = end;
  }
}

void drawFileBar(uint32_t fileBytes, uint32_t fileSize) {
  drawColour = static_cast<uint8_t>(install2Colour);
  const ProgressGeometry& g = progressGeometry;
  gfxFillRect(g.startX, g.startY, g.startX + static_cast<int32_t>(fileFill(fileBytes, fileSize)),
              g.startY + g.hight);
}

void drawTotalBar(uint32_t installedBytes, uint32_t totalKB) {
  drawColour = static_cast<uint8_t>(install2Colour);
  const ProgressGeometry& g = progressGeometry;
  gfxFillRect(g.startX, g.startY + 9,
              g.startX + static_cast<int32_t>(totalFill(installedBytes, totalKB)),
              g.startY + 9 + g.hight);
}

void drawCurrentName(const char* name) {
  drawColour = static_cast<uint8_t>(install1Colour);
  DrawCentredLine(progressGeometry.namePos, name);
}

void drawPercentage(uint32_t installedBytes, uint32_t totalKB) {
  drawColour = static_cast<uint8_t>(install1Colour);
  // Written by hand rather than formatted: it is drawn every frame of an installation.
  std::array<char, 16> digits;
  const int percent = static_cast<int>(percentComplete(installedBytes, totalKB));
  const auto converted = std::to_chars(digits.data(), digits.data() + digits.size(), percent);
  base::FixedText<31> text(
      std::string_view(digits.data(), static_cast<std::size_t>(converted.ptr - digits.data())));
  text.append("% COMPLETE");
  DrawCentredLine(progressGeometry.namePos + 9, text.c_str());
}

void resetProgressScreenForTest() {
  progressGeometry = ProgressGeometry{};
  installTextPages = InstallTextPages{};
}
