#pragma once

// The state of an installation run and its progress screen: the background, the current page
// of the script topic "InstallText", a bar for the current file, a bar for the whole
// installation 9 rows lower, the file name and the percentage.

#include <cstdint>

#include "base/fixed_text.h"

// Plain files move in blocks of this size; every chunk of an archive member but the last
// expands to it.
inline constexpr uint32_t kCopyBlockBytes = 262144;
inline constexpr uint32_t kCopyBufferBytes = 262400;

struct InstallRun {
  uint32_t totalKB = 0;
  uint32_t installedBytes = 0;
  uint32_t fileBytes = 0;
  uint32_t fileSize = 0;
  base::FixedText<79> currentName;
  uint32_t bytesSincePageTurn = 0;
  int pageStart = 0;
  int pageEnd = 0;
  int firstPage = 1;
  uint8_t* copyBuffer = nullptr;
};
extern InstallRun installRun;

// The installer settings "NamePos  =", "StartX   =", "StartY   =", "Length   =", "Hight    =".
struct ProgressGeometry {
  int namePos = 0;
  int startX = 0;
  int startY = 0;
  int length = 0;
  int hight = 0;
};
extern ProgressGeometry progressGeometry;
void ReadProgressGeometry();

// Bar widths and the percentage for the run's current numbers (unsigned 32-bit arithmetic,
// divisions truncate; a file or a total too small to divide by counts as full).
uint32_t FileFill();
uint32_t TotalFill();
uint32_t PercentComplete();

// Draws the current install-text page, and turns the page once the bytes installed since the
// last turn exceed the total's share of one page.
void AdvanceInstallText();
// Each in its colour: the bars in Install2, the texts in Install1.
void DrawFileBar();
void DrawTotalBar();
void DrawCurrentName();
void DrawPercentage();

void ResetProgressForTest();
