#pragma once

// The progress screen of an installation run: the background, the current page of the script
// topic "InstallText", a bar for the current file, a bar for the whole installation 9 rows lower,
// the file name and the percentage.

#include <cstdint>

// The installer settings "NamePos  =", "StartX   =", "StartY   =", "Length   =", "Hight    =".
struct ProgressGeometry {
  int namePos = 0;
  int startX = 0;
  int startY = 0;
  int length = 0;
  int hight = 0;
};
extern ProgressGeometry progressGeometry;
void readProgressGeometry();

// Bar widths and the percentage (unsigned 32-bit arithmetic, divisions truncate; a file or a
// total too small to divide by counts as full).
uint32_t fileFill(uint32_t fileBytes, uint32_t fileSize);
uint32_t totalFill(uint32_t installedBytes, uint32_t totalKB);
uint32_t percentComplete(uint32_t installedBytes, uint32_t totalKB);

// Which page of "InstallText" is up: rows [pageStart, pageEnd) of the script, and how many bytes
// were installed when the page last turned.
struct InstallTextPages {
  int pageStart = 0;
  int pageEnd = 0;
  int firstPage = 1;
  uint32_t turnedAtBytes = 0;
};
extern InstallTextPages installTextPages;

// The next page drawn is the topic's first.
void restartInstallText();
// Draws the current install-text page, and turns the page once the bytes installed since the
// last turn exceed the total's share of one page.
void AdvanceInstallText(uint32_t installedBytes, uint32_t totalKB);

// Each in its colour: the bars in Install2, the texts in Install1.
void drawFileBar(uint32_t fileBytes, uint32_t fileSize);
void drawTotalBar(uint32_t installedBytes, uint32_t totalKB);
void drawCurrentName(const char* name);
void drawPercentage(uint32_t installedBytes, uint32_t totalKB);

void resetProgressScreenForTest();
