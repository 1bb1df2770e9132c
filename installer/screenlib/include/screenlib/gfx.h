#pragma once

// The mode 13h screen: one off-screen frame that every drawing operation writes to, made visible
// by gfxUpdate, with a clip rectangle and a current drawing colour that callers set directly.

#include <cstdint>

// Pixel (x, y) is drawn only when left <= x < right and top <= y < bottom. Callers change top
// and bottom directly; gfxUpdate presents only the rows from top to bottom - 1.
struct ClipRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

inline constexpr int32_t kGfxMode13h = 0x13;
inline constexpr int32_t kGfxFrameBytes = 320 * 200;

// 320 and 200 once the mode is set.
extern int32_t screenWidth;
extern int32_t screenHeight;
extern ClipRect clipRect;
// Palette index of fills, lines and text.
extern uint8_t drawColour;
// The frame: screenWidth x screenHeight bytes, row after row, 32-byte aligned; null outside the
// graphics mode.
extern uint8_t* gfxFrame;

// Only mode 13h. presentMode 1 shows updates, 0 makes gfxUpdate do nothing. Saves the video
// mode found before the first switch. Returns 0, or 1 when the mode is not 13h or no frame can
// be had.
int32_t gfxSetMode(int32_t mode, int32_t presentMode);
// Releases the frame and sets the video mode saved by the first gfxSetMode again.
void gfxRestoreText();
// Copies the frame rows clipRect.top to clipRect.bottom - 1 to the screen; keep == 0 then wipes
// those rows of the frame to colour 0.
void gfxUpdate(int32_t keep);
// Columns x1..x2-1 of rows y1..y2-1 in drawColour; the corners may come in either order.
void gfxFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The segment without its end point, in drawColour, clipped.
void gfxDrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Darkens the two fixed bands of the progress display (columns 59..253 of rows 149..156 and
// 158..165) through shade level 45 of the current palette. No clipping.
void gfxShadeBars();
// Waits until a vertical retrace begins and then until it ends.
void gfxWaitRetrace();

// Shade level `level` (0..63) of palette index `index` under the current palette: the index
// nearest to that colour darkened to level/63, never 0. Exposed so tests can check the table.
uint8_t gfxShade(int32_t level, uint8_t index);

void gfxResetForTest();
