#pragma once

// The window backend itself, for the code that opens it and for tests that look inside.

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/sdl/bios_keyboard.h"
#include "pc/sdl/key_queue.h"
#include "pc/sdl/mouse_tracker.h"
#include "pc/sdl/pacing.h"
#include "pc/sdl/script_player.h"
#include "pc/sdl/sdl_options.h"
#include "pc/sdl/text_screen.h"
#include "pc/sdl/vga_palette.h"
#include "pc/sdl/window_host.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace pc::sdl {

class SdlBackend final : public Backend {
 public:
  // Null when the window cannot be opened: *error says why, and *noDisplay tells whether it
  // is because there is no display at all. What the window needs of the program comes from
  // `host` (programWindowHost() when the window is opened in the program itself).
  static std::unique_ptr<SdlBackend> open(const WindowHost& host, const SdlOptions& options,
                                          std::string* error, bool* noDisplay = nullptr);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  int getVideoMode() override { return mode_; }
  void setVideoMode(int mode) override;
  uint8_t* videoMemory() override { return vram_.data(); }
  void presentVideo(int firstRow, int endRow) override;
  void dacWrite(int firstIndex, const uint8_t* rgb, int count) override;
  void dacRead(int firstIndex, uint8_t* rgb, int count) override;
  void waitRetraceStart() override;
  void waitRetraceEnd() override;
  void setKeyboardHandler(KeyboardHandler handler) override { handler_ = handler; }
  int biosKeyPeek() override;
  int biosKeyRead() override;
  bool mouseReset() override;
  void mouseSetRatio(int mickeysPerPixel) override { mouse_.setRatio(mickeysPerPixel); }
  void mouseSetPosition(int x, int y) override;
  int mouseButtons() override;
  void mouseMotion(int& dx, int& dy) override;
  void pumpEvents() override;
  void consoleWrite(std::string_view text) override;
  int consoleReadKey() override;
  void sleepMs(int ms) override;
  void childRunning(bool running) override;
  void childIdle() override;

  // --- For tests.
  // What the last refresh showed: 320 x 200 pixels of the picture, or 720 x 400 of the text
  // screen, as 0xFFRRGGBB.
  const std::vector<uint32_t>& shownPixels() const { return shownPixels_; }
  bool showingText() const { return shownText_; }
  // Refreshes that drew something new (an unchanged picture is not drawn again).
  uint64_t refreshCount() const { return refreshCount_; }
  const TextScreen& textScreen() const { return text_; }
  ScaleMode scaleMode() const { return scale_; }
  // Where the picture lies in the window's output, in output pixels.
  Rect pictureRect() const;
  // The SDL renderer drawing the window ("opengl", "software", ...).
  std::string rendererName() const;
  // Polls that slept because nothing happened.
  uint64_t throttledPolls() const { return throttledPolls_; }
  bool scripted() const { return script_.has_value(); }

 private:
  SdlBackend(const WindowHost& host, const SdlOptions& options);
  bool init(std::string* error);
  bool noDisplay_ = false;

  // Takes every pending host event; returns how many there were.
  int pump();
  // Waits up to timeoutMs for a host event, then takes the pending ones.
  int waitAndPump(int timeoutMs);
  void handleEvent(const SDL_Event& event);
  void handleKey(int hidUsage, bool down, bool repeat, unsigned modifiers);
  void deliverScanByte(uint8_t byte);
  void hotkey(int which);
  void hostPointerAt(int windowX, int windowY);
  void updateCursorVisibility();
  // A poll that found nothing sleeps a little once such polls come back to back.
  void idleOrThrottle(int events);
  // A delivery point of the input script (nothing without one); `frame` when a frame passed.
  // Returns how many steps it carried out.
  int scriptPoint(bool frame);
  void applyScriptStep(const InputStep& step);
  void snap(const std::string& name);
  [[noreturn]] void stopScripted(const std::string& message, int code, bool toStderr);
  // Draws the window if something changed and this tick has not been drawn yet.
  void refreshIfDue();
  void refresh();
  void drawScaled(SDL_Texture* texture, int width, int height, const Rect& dst);
  bool cursorBlinkOn() const;
  void saveScreenshot();
  void closeIfRequested();
  int64_t nowNs() const;
  void sleepUntilNs(int64_t deadlineNs);

  WindowHost host_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* pictureTexture_ = nullptr;
  SDL_Texture* textTexture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;  // nearest-neighbour step of the sharp scaling
  int prescaledW_ = 0;
  int prescaledH_ = 0;

  int mode_ = kModeText;
  std::array<uint8_t, kScreenBytes> vram_{};
  Dac dac_{};
  TextScreen text_;
  BiosKeyboard bios_;
  MouseTracker mouse_;
  KeyQueue keys_;
  KeyboardHandler handler_ = nullptr;

  RetraceClock clock_;
  PresentPacer pacer_;
  RefreshGate gate_;
  IdleThrottle throttle_;
  ScaleMode scale_;
  bool fullscreen_;
  std::string screenshotDir_;

  bool contentDirty_ = true;  // video memory, DAC, mode or text changed since the last refresh
  bool redrawNeeded_ = true;  // the window lost its contents (exposed, resized, reset)
  bool copying_ = false;      // the last present followed disk work
  int64_t pumpedTick_ = -1;   // the tick in which a present last took the host's events
  bool mouseUsed_ = false;    // the program reset the mouse driver
  bool mouseInWindow_ = false;
  bool cursorHidden_ = false;
  bool childRunning_ = false;
  bool consoleWaiting_ = false;
  bool closeRequested_ = false;
  bool closeNoticeGiven_ = false;
  bool stopping_ = false;
  std::bitset<512> swallowedKeys_;  // presses taken as window shortcuts, whose releases go too

  std::optional<ScriptPlayer> script_;
  std::string captureDirectory_;
  // A second poll of the buttons or the key buffer with no frame since the last one is a loop
  // waiting for input: for the script, a frame passes with it, as it does headless.
  bool framePassedSinceButtons_ = true;
  bool framePassedSincePeek_ = true;
  // Where the script put the pointer, kept until the program has taken the motion to it, so
  // that the program placing its own pointer meanwhile does not undo the move.
  bool scriptMovePending_ = false;
  int scriptX_ = 0;
  int scriptY_ = 0;

  // What the window shows now, to tell when a refresh has nothing new.
  bool shownValid_ = false;
  bool shownText_ = false;
  bool shownCursor_ = false;
  std::array<uint8_t, kScreenBytes> shownVram_{};
  Dac shownDac_{};
  TextScreen shownTextScreen_;
  std::vector<uint32_t> shownPixels_;
  uint64_t refreshCount_ = 0;
  uint64_t throttledPolls_ = 0;
};

}  // namespace pc::sdl
