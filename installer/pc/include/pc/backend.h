#pragma once

// The virtual PC's devices: what the screen library reaches through the video BIOS, the VGA
// DAC and status ports, the keyboard interrupt, the BIOS keyboard service, the mouse driver and
// the text console. One backend is installed per process (a window, or headless for tests).
//
// Interrupts become delivery points: whenever the program presents video memory, waits for a
// retrace, asks the mouse driver, reads or waits for a key, or calls pumpEvents(), the backend
// takes the host's pending events and hands key strokes on as set-1 scan codes, one byte per
// call of the installed keyboard handler (extended keys with their E0 prefix), exactly as
// interrupt 9 would. While no handler is installed, key strokes go to the BIOS key buffer.
//
// Only the screen library calls the video, keyboard and mouse services; code above it never
// touches a backend.

#include <cstdint>
#include <memory>
#include <string_view>

namespace pc {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenBytes = kScreenWidth * kScreenHeight;
inline constexpr int kModeText = 0x03;
inline constexpr int kModeGraphics = 0x13;
inline constexpr int kRetraceHz = 70;

// Interrupt 9: called with each byte the keyboard controller would put on port 60h.
using KeyboardHandler = void (*)(uint8_t scanCode);

class Backend {
 public:
  virtual ~Backend() = default;

  // --- Video BIOS (int 10h 00h and 0Fh) and mode 13h memory.
  virtual int getVideoMode() = 0;
  // Mode 3 (80x25 colour text) or 13h (320x200, 256 colours). Setting a mode clears the screen,
  // and setting 13h loads the BIOS default palette into the DAC.
  virtual void setVideoMode(int mode) = 0;
  // The visible mode 13h screen, kScreenBytes bytes, row after row (the memory at 0A0000h).
  virtual uint8_t* videoMemory() = 0;
  // The program has finished writing rows [firstRow, endRow) of video memory: the backend shows
  // them (a window may coalesce several presents into one refresh of the host screen).
  virtual void presentVideo(int firstRow, int endRow) = 0;

  // --- VGA DAC (ports 3C8h, 3C7h, 3C9h): `count` entries of red, green, blue, 0 to 63 each.
  virtual void dacWrite(int firstIndex, const uint8_t* rgb, int count) = 0;
  virtual void dacRead(int firstIndex, uint8_t* rgb, int count) = 0;

  // --- Vertical retrace (port 3DAh bit 3), 70 Hz.
  // Returns when a retrace begins; the headless backend advances its virtual clock instead of
  // sleeping.
  virtual void waitRetraceStart() = 0;
  virtual void waitRetraceEnd() = 0;

  // --- Keyboard. nullptr gives the keyboard back to the BIOS.
  virtual void setKeyboardHandler(KeyboardHandler handler) = 0;
  // int 16h 01h: the waiting key as (scan code << 8 | character) without taking it, or 0.
  virtual int biosKeyPeek() = 0;
  // int 16h 00h: waits for a key and takes it.
  virtual int biosKeyRead() = 0;

  // --- Mouse driver (int 33h).
  // 00h: resets the driver; false when there is none.
  virtual bool mouseReset() = 0;
  // 0Fh: motion units (mickeys) per pixel of the 320x200 screen, so that the pointer the
  // program draws follows the host pointer one to one.
  virtual void mouseSetRatio(int mickeysPerPixel) = 0;
  // 04h: the program has put its pointer at (x, y); the backend keeps its own idea of where the
  // pointer is in step (the window may also move the host pointer there).
  virtual void mouseSetPosition(int x, int y) = 0;
  // 03h: bit 0 left, bit 1 right button held.
  virtual int mouseButtons() = 0;
  // 0Bh: signed motion counts since the last call.
  virtual void mouseMotion(int& dx, int& dy) = 0;

  // A delivery point for loops that wait on keyboard state without calling anything else.
  virtual void pumpEvents() = 0;

  // --- Text console: the host terminal (standard output) and, in a window, its text screen.
  virtual void consoleWrite(std::string_view text) = 0;
  // A blocking key read for text-mode prompts: the character code, 27 for Esc; the end of the
  // input counts as Esc.
  virtual int consoleReadKey() = 0;

  // Pauses the program for about `ms` milliseconds of its own time (virtual in headless).
  virtual void sleepMs(int ms) = 0;

  // A child program is about to run (true) or has ended (false). A window keeps showing the
  // text screen and stays responsive while the child runs.
  virtual void childRunning(bool running) = 0;
  // Called about every 20 ms while a child program runs (between childRunning(true) and
  // childRunning(false)), so that a window can take its events and repaint.
  virtual void childIdle() {}
};

// The backend of this process. installBackend() takes ownership; backend() aborts with a clear
// message when none is installed.
void installBackend(std::unique_ptr<Backend> backend);
Backend& backend();
bool hasBackend();

// A routine that puts the machine back (the installer's ShutDown). The backend calls it before
// it ends the program on its own, for example when the window is closed.
using StopHook = void (*)();
void setStopHook(StopHook hook);
StopHook stopHook();

// Ends the process: flushes the console, closes the backend's window, exits with `code`.
[[noreturn]] void terminate(int code);

}  // namespace pc
