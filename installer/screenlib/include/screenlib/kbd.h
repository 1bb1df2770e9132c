#pragma once

// The keyboard: the library's own interrupt 9 handler keeps a held flag per scan code, the last
// key pressed and the modifier flags; kbdGetKey takes the last key and translates it.

#include <atomic>
#include <cstdint>

inline constexpr uint8_t kScanEsc = 0x01;
inline constexpr uint8_t kScanBackspace = 0x0E;
inline constexpr uint8_t kScanTab = 0x0F;
inline constexpr uint8_t kScanEnter = 0x1C;
inline constexpr uint8_t kScanCtrl = 0x1D;
inline constexpr uint8_t kScanLeftShift = 0x2A;
inline constexpr uint8_t kScanRightShift = 0x36;
inline constexpr uint8_t kScanAlt = 0x38;
inline constexpr uint8_t kScanSpace = 0x39;
inline constexpr uint8_t kScanUp = 0x48;
inline constexpr uint8_t kScanPageUp = 0x49;
inline constexpr uint8_t kScanLeft = 0x4B;
inline constexpr uint8_t kScanRight = 0x4D;
inline constexpr uint8_t kScanDown = 0x50;
inline constexpr uint8_t kScanPageDown = 0x51;

// One flag a modifier key, 1 while it is held.
struct KbdModifiers {
  uint8_t ctrl;
  uint8_t leftShift;
  uint8_t rightShift;
  uint8_t alt;
};

// Written only by the handler; read by the program at any time.
extern uint8_t kbdKeyState[128];
// The last key pressed and not yet taken; any release clears it. Taken by kbdGetKey with one
// exchange so that a key arriving during the call is not lost.
extern std::atomic<uint8_t> kbdLastScan;
extern KbdModifiers kbdModifiers;

// Installs the handler unless it is installed; the key state is not cleared.
void kbdInstall();
// Gives the keyboard back to the BIOS if the handler is installed.
void kbdRemove();
// (scan code << 8) | character, or 0 when no key was pressed since the last call. Without the
// handler the BIOS key buffer answers.
int32_t kbdGetKey();
// With the handler installed, returns once no key is held; without it at once.
void kbdWaitRelease();
// Ctrl and Alt held, neither Shift, and Backspace held: the installer's emergency exit.
bool kbdEmergencyExitHeld();

void kbdResetForTest();
