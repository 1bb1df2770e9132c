#pragma once

// The mouse: polled once a frame. The library keeps its own pointer position from the driver's
// motion counts (in units of `divisor` counts a pixel) and draws the pointer into the frame.

#include <cstdint>

inline constexpr int32_t kMouseLeftHeld = 0x01;
inline constexpr int32_t kMouseRightHeld = 0x02;
inline constexpr int32_t kMouseLeftReleased = 0x04;
inline constexpr int32_t kMouseRightReleased = 0x08;

// Pointer position in pixels: the pointer image's top-left pixel. 0..screenWidth and
// 0..screenHeight, both ends included.
extern int32_t mouseX;
extern int32_t mouseY;
// Held bits (0 left, 1 right) and released-since-the-previous-poll bits (2 left, 3 right).
// The installer's screens also write it (a held Enter counts as a left click).
extern int32_t mouseButtons;
// The image drawn as the pointer; the caller's memory.
extern const uint8_t* mousePointer;

// Clamps divisor to 1..16 and resets the driver. Returns 1 when there is no driver; otherwise
// hides the pointer, puts it in the centre of the screen and returns 0.
int32_t mouseInit(int32_t divisor);
// Makes the pointer visible if mousePointer is set.
void mouseShow();
// Reads the buttons and the motion since the last poll.
void mousePoll();
// Puts the pointer at (x, y) without limits; the next motion starts from there.
void mouseSetPos(int32_t x, int32_t y);
// Draws mousePointer masked at (mouseX, mouseY) when visible.
void mouseDraw();

void mouseResetForTest();
