#pragma once

// The routines every installer screen shares. Each screen rebuilds its whole frame on every pass:
// background, texts and labels in their colours, the pointer; then presents it and polls input
// once. The keyboard never acts on a screen element directly: arrow keys move the pointer onto
// an element, and Enter or Space count as a click at the pointer.

#include <cstdint>

// Scan codes the screens test in kbdKeyState.
inline constexpr int kKeyEsc = 1;
inline constexpr int kKeyEnter = 28;
inline constexpr int kKeySpace = 57;
inline constexpr int kKeyUp = 72;
inline constexpr int kKeyPageUp = 73;
inline constexpr int kKeyLeft = 75;
inline constexpr int kKeyRight = 77;
inline constexpr int kKeyDown = 80;
inline constexpr int kKeyPageDown = 81;

void PollInput();
int32_t IsClicked();
void WaitForRelease();
void DrawBackground();
void DrawPointer();
void DrawCentredLine(int32_t y, const char* text);
bool LabelUnderPointer(int32_t x, int32_t y, const char* text);
void MovePointerTo(int32_t x, int32_t y);

// True while the key of that scan code is held.
bool keyHeld(int scanCode);
