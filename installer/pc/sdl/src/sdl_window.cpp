#include "pc/sdl/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

#include "pc/sdl/scan_codes.h"
#include "pc/sdl/screenshot.h"

namespace pc::sdl {
namespace {

constexpr int kTicksPerBlinkPhase = 16;  // the VGA cursor blinks every 16 frames
constexpr int kIdleWaitMs = 50;          // longest sleep of a blocking key read between checks

void sayOnStdout(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string sdlError() {
  const char* message = SDL_GetError();
  return message && *message ? message : "SDL gave no reason";
}

std::string_view envValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

}  // namespace

SdlBackend::SdlBackend(const WindowHost& host, const SdlOptions& options)
    : host_(host),
      clock_(0),
      scale_(options.scale),
      fullscreen_(options.fullscreen),
      screenshotDir_(options.screenshotDir),
      captureDirectory_(options.captureDirectory) {
  if (options.script) script_.emplace(*options.script);
  clock_ = RetraceClock(nowNs());
  dac_ = defaultTextDac();
  mouse_.reset();
}

std::unique_ptr<SdlBackend> SdlBackend::open(const WindowHost& host, const SdlOptions& options,
                                             std::string* error, bool* noDisplay) {
  std::unique_ptr<SdlBackend> backend(new SdlBackend(host, options));
  std::string why;
  if (!backend->init(&why)) {
    if (error) *error = why;
    if (noDisplay) *noDisplay = backend->noDisplay_;
    return nullptr;
  }
  return backend;
}

bool SdlBackend::init(std::string* error) {
  // Ctrl+C in the terminal ends the program as it ends any other; SDL would turn it into a
  // close request that a busy program might not look at for a long time.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  const std::string_view asked = envValue("SDL_VIDEODRIVER");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = sdlError();
    noDisplay_ = asked.empty();
    return false;
  }
  // With no display to reach, SDL falls back on its drivers that draw into memory; a window
  // there would be one that nobody can see or type into, and the program would wait for ever.
  // They are used only when SDL_VIDEODRIVER asks for them (the tests do).
  const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") &&
      asked.find(driver) == std::string_view::npos) {
    *error = "SDL found no display, only its '" + std::string(driver) + "' driver";
    noDisplay_ = true;
    return false;
  }
  // Three times 320 x 240 unless the desktop is smaller.
  int scale = 3;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    while (scale > 1 && (320 * scale > usable.w || 240 * scale > usable.h)) --scale;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Tarnix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                             240 * scale, flags);
  if (!window_) {
    *error = sdlError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, 320, 240);
  // Keys are read by position, never as composed text; an input method would only get between
  // the keyboard and the program.
  SDL_StopTextInput();
  // No vsync: presents are paced by the program's own 70 Hz clock, and a copy loop must never
  // wait for the display.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    *error = sdlError();
    return false;
  }
  pictureTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  textTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   TextScreen::kPixelWidth, TextScreen::kPixelHeight);
  if (!pictureTexture_ || !textTexture_) {
    *error = sdlError();
    return false;
  }
  SDL_SetTextureScaleMode(pictureTexture_, SDL_ScaleModeNearest);
  SDL_SetTextureScaleMode(textTexture_, SDL_ScaleModeNearest);
  const SDL_Keymod mods = SDL_GetModState();
  bios_.setLocks(mods & KMOD_CAPS, mods & KMOD_NUM);
  int x = 0, y = 0;
  mouseInWindow_ = SDL_GetMouseFocus() == window_;
  SDL_GetMouseState(&x, &y);
  if (mouseInWindow_) hostPointerAt(x, y);
  refresh();
  return true;
}

SdlBackend::~SdlBackend() {
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  if (textTexture_) SDL_DestroyTexture(textTexture_);
  if (pictureTexture_) SDL_DestroyTexture(pictureTexture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) {
    SDL_ShowCursor(SDL_ENABLE);
    SDL_DestroyWindow(window_);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int64_t SdlBackend::nowNs() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SdlBackend::sleepUntilNs(int64_t deadlineNs) {
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::nanoseconds(deadlineNs))));
}

// --- Video.

void SdlBackend::setVideoMode(int mode) {
  if (mode == kModeGraphics) {
    vram_.fill(0);
    host_.defaultVgaPalette(dac_.data());
  } else if (mode == kModeText) {
    text_.clear();
    dac_ = defaultTextDac();
  } else {
    return;  // the program knows only these two; any other request leaves the screen alone
  }
  mode_ = mode;
  contentDirty_ = true;
  updateCursorVisibility();
}

void SdlBackend::presentVideo(int, int) {
  // Video memory is the visible screen, so whatever rows were presented, the whole of it is
  // what the window shows.
  contentDirty_ = true;
  throttle_.activity();
  copying_ = !pacer_.shouldWait(host_.diskWorkCount());
  if (!copying_) sleepUntilNs(clock_.nextTickNs(nowNs()));
  // A copy loop presents after every block. Taking the host's events once a retrace period
  // answers Esc as quickly as any screen does, and asking the display for every block would
  // cost the copy more than its drawing.
  const int64_t tick = clock_.tickAt(nowNs());
  if (!copying_ || tick != pumpedTick_) {
    pumpedTick_ = tick;
    pump();
  }
  scriptPoint(true);
  refreshIfDue();
  closeIfRequested();
}

void SdlBackend::dacWrite(int firstIndex, const uint8_t* rgb, int count) {
  if (!rgb || count <= 0) return;
  // The index register is 8 bits wide: writing past entry 255 goes on at entry 0.
  for (int i = 0; i < count * 3; ++i) {
    dac_[static_cast<std::size_t>(((firstIndex * 3 + i) % 768 + 768) % 768)] = rgb[i] & 0x3F;
  }
  contentDirty_ = true;
}

void SdlBackend::dacRead(int firstIndex, uint8_t* rgb, int count) {
  if (!rgb || count <= 0) return;
  for (int i = 0; i < count * 3; ++i) {
    rgb[i] = dac_[static_cast<std::size_t>(((firstIndex * 3 + i) % 768 + 768) % 768)];
  }
}

void SdlBackend::waitRetraceStart() {
  throttle_.activity();
  pump();
  sleepUntilNs(clock_.nextTickNs(nowNs()));
  pump();
  scriptPoint(true);
  // A DAC write is seen at the retrace after it, as on the real screen.
  refreshIfDue();
  closeIfRequested();
}

void SdlBackend::waitRetraceEnd() {
  // The retrace is taken to end as soon as its start has been seen.
  pump();
  refreshIfDue();
  closeIfRequested();
}

// --- Keyboard.

int SdlBackend::biosKeyPeek() {
  const int events = pump() + scriptPoint(!framePassedSincePeek_);
  framePassedSincePeek_ = false;
  idleOrThrottle(events);
  refreshIfDue();
  closeIfRequested();
  return bios_.peek();
}

int SdlBackend::biosKeyRead() {
  throttle_.activity();
  for (;;) {
    pump();
    refreshIfDue();
    closeIfRequested();
    if (!bios_.empty()) return bios_.take();
    // The wait for a key lets the script's time pass, a frame each retrace period.
    if (script_) {
      scriptPoint(true);
      if (!bios_.empty()) return bios_.take();
    }
    waitAndPump(contentDirty_ || script_ ? 1000 / kRetraceHz : kIdleWaitMs);
  }
}

int SdlBackend::consoleReadKey() {
  throttle_.activity();
  consoleWaiting_ = true;
  int word = 0;
  for (;;) {
    pump();
    refreshIfDue();
    closeIfRequested();
    // The script's next key is the answer, however long its waits before it, as headless.
    if (script_) {
      if (const auto key = script_->takeConsoleKey()) {
        consoleWaiting_ = false;
        return *key;
      }
      scriptPoint(true);
    }
    if (!bios_.empty()) {
      word = bios_.take();
      break;
    }
    waitAndPump(contentDirty_ || script_ ? 1000 / kRetraceHz : kIdleWaitMs);
  }
  consoleWaiting_ = false;
  return word & 0xFF;
}

void SdlBackend::deliverScanByte(uint8_t byte) {
  if (handler_) {
    handler_(byte);
    // DOS's blocking read waits on the BIOS; while the program's own handler has the keyboard
    // the BIOS would never see a key, so the read is fed alongside.
    if (consoleWaiting_) bios_.feed(byte);
  } else {
    bios_.feed(byte);
  }
}

void SdlBackend::handleKey(int hidUsage, bool down, bool repeat, unsigned modifiers) {
  if (hidUsage < 0 || hidUsage >= static_cast<int>(swallowedKeys_.size())) return;
  const auto index = static_cast<std::size_t>(hidUsage);
  if (down) {
    const Hotkey key =
        hotkeyFor(hidUsage, modifiers & KMOD_CTRL, modifiers & KMOD_ALT, modifiers & KMOD_SHIFT);
    if (key != Hotkey::kNone) {
      if (!repeat) hotkey(static_cast<int>(key));
      swallowedKeys_.set(index);
      return;
    }
  } else if (swallowedKeys_.test(index)) {
    swallowedKeys_.reset(index);
    return;
  }
  // The child program has its own input; keys typed into this window meanwhile mean nothing.
  // Nor do they while a script types: the run must not depend on who touches the keyboard.
  if (childRunning_ || script_) return;
  keys_.push(hidUsage, !down, scanBytesFor(hidUsage, !down));
}

void SdlBackend::hotkey(int which) {
  switch (static_cast<Hotkey>(which)) {
    case Hotkey::kToggleFullscreen:
      fullscreen_ = !fullscreen_;
      SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      redrawNeeded_ = true;
      break;
    case Hotkey::kToggleIntegerScaling:
      scale_ = scale_ == ScaleMode::kAspect ? ScaleMode::kInteger : ScaleMode::kAspect;
      sayOnStdout(scale_ == ScaleMode::kInteger ? "Integer scaling on" : "Integer scaling off");
      redrawNeeded_ = true;
      break;
    case Hotkey::kScreenshot:
      saveScreenshot();
      break;
    case Hotkey::kNone:
      break;
  }
}

void SdlBackend::saveScreenshot() {
  const bool text = mode_ != kModeGraphics || childRunning_;
  const std::string dir = screenshotDir_.empty() ? screenshotDirectory() : screenshotDir_;
  const std::string path = nextScreenshotPath(dir, text ? "txt" : "png", [](const std::string& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
  });
  if (path.empty()) {
    std::fprintf(stderr, "Screenshot not saved: %s/tarnix-0001 to tarnix-9999 are all taken\n",
                 dir.c_str());
    return;
  }
  if (text) {
    // A text screen is kept as its characters; a picture of a font says less than the text.
    std::string all;
    for (int row = 0; row < TextScreen::kRows; ++row) all += text_.rowText(row) + "\n";
    std::ofstream out(path, std::ios::binary);
    out << all;
    out.close();
    if (!out) {
      std::fprintf(stderr, "Screenshot not saved: cannot write %s\n", path.c_str());
      return;
    }
  } else if (auto status = host_.writePng(path, vram_.data(), dac_.data()); !status) {
    std::fprintf(stderr, "Screenshot not saved: %s\n", status.error().message.c_str());
    return;
  }
  sayOnStdout("Screenshot saved: " + path);
}

// --- Mouse.

bool SdlBackend::mouseReset() {
  mouse_.reset();
  scriptMovePending_ = false;
  mouseUsed_ = true;
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  if (mouseInWindow_) hostPointerAt(x, y);
  updateCursorVisibility();
  scriptPoint(false);
  return !(script_ && script_->noMouse());
}

void SdlBackend::mouseSetPosition(int x, int y) {
  mouse_.setPosition(x, y);
  if (script_) {
    if (scriptMovePending_) mouse_.hostPointer(scriptX_, scriptY_, true);
    return;
  }
  // Moving the host pointer too keeps the two together when the program moves its pointer
  // onto a button chosen with the keyboard; a pointer outside the window is left alone.
  if (!mouseInWindow_ || mode_ != kModeGraphics ||
      !(SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS)) {
    return;
  }
  const Rect r = pictureRect();
  int outW = 0, outH = 0, winW = 0, winH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  SDL_GetWindowSize(window_, &winW, &winH);
  if (r.w <= 0 || r.h <= 0 || outW <= 0 || outH <= 0) return;
  const double px = r.x + (x + 0.5) * r.w / kScreenWidth;
  const double py = r.y + (y + 0.5) * r.h / kScreenHeight;
  SDL_WarpMouseInWindow(window_, static_cast<int>(px * winW / outW),
                        static_cast<int>(py * winH / outH));
}

int SdlBackend::mouseButtons() {
  const int events = pump() + scriptPoint(!framePassedSinceButtons_);
  framePassedSinceButtons_ = false;
  idleOrThrottle(events);
  refreshIfDue();
  closeIfRequested();
  const int buttons = mouse_.takeButtons();
  return script_ && script_->noMouse() ? 0 : buttons;
}

void SdlBackend::mouseMotion(int& dx, int& dy) {
  idleOrThrottle(pump() + scriptPoint(false));
  refreshIfDue();
  closeIfRequested();
  mouse_.takeMotion(dx, dy);
  scriptMovePending_ = false;
}

Rect SdlBackend::pictureRect() const {
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  return fitPicture(outW, outH, kScreenWidth, kScreenHeight, scale_);
}

std::string SdlBackend::rendererName() const {
  SDL_RendererInfo info{};
  return SDL_GetRendererInfo(renderer_, &info) == 0 && info.name ? info.name : "";
}

void SdlBackend::hostPointerAt(int windowX, int windowY) {
  int outW = 0, outH = 0, winW = 0, winH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  SDL_GetWindowSize(window_, &winW, &winH);
  const Rect r = pictureRect();
  if (winW <= 0 || winH <= 0 || r.w <= 0 || r.h <= 0) return;
  // Window coordinates differ from output pixels on high-density screens.
  const double ox = (windowX + 0.5) * outW / winW;
  const double oy = (windowY + 0.5) * outH / winH;
  const double px = (ox - r.x) * kScreenWidth / r.w;
  const double py = (oy - r.y) * kScreenHeight / r.h;
  if (!script_) mouse_.hostPointer(px, py, true);
  const bool overPicture = px >= 0 && py >= 0 && px < kScreenWidth && py < kScreenHeight;
  const bool hide = overPicture && mouseUsed_ && mode_ == kModeGraphics && !childRunning_;
  if (hide != cursorHidden_) {
    cursorHidden_ = hide;
    SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
  }
}

void SdlBackend::updateCursorVisibility() {
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  if (mouseInWindow_) {
    hostPointerAt(x, y);
  } else if (cursorHidden_) {
    cursorHidden_ = false;
    SDL_ShowCursor(SDL_ENABLE);
  }
}

// --- Events.

int SdlBackend::pump() {
  int events = 0;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    handleEvent(event);
    ++events;
  }
  if (!keys_.empty()) {
    const std::vector<uint8_t> due = keys_.take(nowNs());
    for (uint8_t byte : due) deliverScanByte(byte);
    if (!due.empty()) ++events;
  }
  // The text cursor blinks on its own.
  if (!contentDirty_ && shownText_ && cursorBlinkOn() != shownCursor_) contentDirty_ = true;
  return events;
}

int SdlBackend::waitAndPump(int timeoutMs) {
  // A key held back for its minimum time is let through when it is due, not at the end of the
  // wait.
  if (const int64_t due = keys_.nextDueNs(); due != 0) {
    timeoutMs = static_cast<int>(std::min<int64_t>(timeoutMs, (due - nowNs()) / 1'000'000 + 1));
  }
  SDL_Event event;
  int events = 0;
  if (SDL_WaitEventTimeout(&event, std::max(1, timeoutMs))) {
    handleEvent(event);
    ++events;
  }
  return events + pump();
}

void SdlBackend::idleOrThrottle(int events) {
  if (events > 0) {
    throttle_.activity();
    return;
  }
  if (throttle_.idlePoll()) {
    ++throttledPolls_;
    if (waitAndPump(1) > 0) throttle_.activity();
  }
}

void SdlBackend::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          closeRequested_ = true;
          break;
        case SDL_WINDOWEVENT_ENTER:
          mouseInWindow_ = true;
          break;
        case SDL_WINDOWEVENT_LEAVE:
          mouseInWindow_ = false;
          updateCursorVisibility();
          break;
        default:
          // Exposed, resized, shown, restored, moved to another screen: draw again.
          redrawNeeded_ = true;
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      redrawNeeded_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      shownValid_ = false;
      redrawNeeded_ = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      handleKey(event.key.keysym.scancode, event.type == SDL_KEYDOWN, event.key.repeat != 0,
                event.key.keysym.mod);
      break;
    case SDL_MOUSEMOTION:
      mouseInWindow_ = true;
      if (!childRunning_) hostPointerAt(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (childRunning_ || script_) break;
      const int bit = event.button.button == SDL_BUTTON_LEFT    ? 1
                      : event.button.button == SDL_BUTTON_RIGHT ? 2
                                                                : 0;
      if (bit == 0) break;
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        mouse_.buttonDown(bit);
      } else {
        mouse_.buttonUp(bit);
      }
      break;
    }
    default:
      break;
  }
}

void SdlBackend::closeIfRequested() {
  if (!closeRequested_ || stopping_) return;
  if (childRunning_) {
    if (!closeNoticeGiven_) {
      closeNoticeGiven_ = true;
      consoleWrite("\nThe window closes when the running program has ended.\n");
    }
    return;
  }
  // Closing the window stops the program the way its fatal stops do: it puts the machine back
  // first, then ends.
  stopping_ = true;
  if (StopHook hook = host_.stopHook()) hook();
  host_.terminate(1);
}

// --- The input script.

int SdlBackend::scriptPoint(bool frame) {
  if (!script_ || stopping_) return 0;
  if (frame) {
    framePassedSinceButtons_ = true;
    framePassedSincePeek_ = true;
  }
  const std::vector<const InputStep*> due = script_->deliveryPoint(frame);
  for (const InputStep* step : due) applyScriptStep(*step);
  if (script_->exhausted()) stopScripted("input script exhausted\n", kExitScriptExhausted, false);
  return static_cast<int>(due.size());
}

void SdlBackend::applyScriptStep(const InputStep& step) {
  switch (step.kind) {
    case InputStep::Kind::kKeys:
      // Where the host's keys end up: the program's handler, or the BIOS.
      for (uint8_t byte : step.bytes) deliverScanByte(byte);
      break;
    case InputStep::Kind::kMouse:
      scriptX_ = std::clamp(step.x, 0, kScreenWidth);
      scriptY_ = std::clamp(step.y, 0, kScreenHeight);
      scriptMovePending_ = true;
      mouse_.hostPointer(scriptX_, scriptY_, true);
      break;
    case InputStep::Kind::kButtons:
      for (int bit : {1, 2}) {
        if (step.buttons & bit) {
          mouse_.buttonDown(bit);
        } else {
          mouse_.buttonUp(bit);
        }
      }
      break;
    case InputStep::Kind::kSnap:
      snap(step.name);
      break;
    case InputStep::Kind::kWait:
    case InputStep::Kind::kNoMouse:
      break;
  }
}

void SdlBackend::snap(const std::string& name) {
  // The same files as headless: what the program put on the screen, not the scaled window.
  const bool graphics = mode_ == kModeGraphics;
  const std::string path = captureDirectory_ + "/" + name + (graphics ? ".png" : ".txt");
  std::error_code ec;
  std::filesystem::create_directories(captureDirectory_, ec);
  if (ec) {
    stopScripted(
        "snap " + name + ": cannot create " + captureDirectory_ + ": " + ec.message() + "\n",
        kExitCaptureFailed, true);
  }
  if (graphics) {
    if (auto status = host_.writePng(path, vram_.data(), dac_.data()); !status) {
      stopScripted("snap " + name + ": " + status.error().message + "\n", kExitCaptureFailed, true);
    }
    return;
  }
  std::string all;
  for (int row = 0; row < TextScreen::kRows; ++row) all += text_.rowText(row) + "\n";
  std::ofstream out(path, std::ios::binary);
  out << all;
  out.close();
  if (!out)
    stopScripted("snap " + name + ": cannot write " + path + "\n", kExitCaptureFailed, true);
}

void SdlBackend::stopScripted(const std::string& message, int code, bool toStderr) {
  stopping_ = true;
  if (StopHook hook = host_.stopHook()) hook();
  if (toStderr) {
    std::fputs(message.c_str(), stderr);
  } else {
    consoleWrite(message);
  }
  host_.terminate(code);
  std::abort();  // the program's end does not come back
}

// --- Drawing.

bool SdlBackend::cursorBlinkOn() const {
  return (clock_.tickAt(nowNs()) / kTicksPerBlinkPhase) % 2 == 0;
}

void SdlBackend::refreshIfDue() {
  if (!contentDirty_ && !redrawNeeded_) return;
  const int64_t start = nowNs();
  const int64_t tick = clock_.tickAt(start);
  if (!gate_.allowed(tick, copying_)) return;
  refresh();
  gate_.refreshed(tick, nowNs() - start);
}

void SdlBackend::refresh() {
  const bool text = mode_ != kModeGraphics || childRunning_;
  const bool cursor = text && cursorBlinkOn();
  const bool same =
      shownValid_ && shownText_ == text &&
      (text ? shownTextScreen_ == text_ && shownCursor_ == cursor : shownVram_ == vram_) &&
      shownDac_ == dac_;
  contentDirty_ = false;
  if (same && !redrawNeeded_) return;
  redrawNeeded_ = false;
  SDL_Texture* texture = text ? textTexture_ : pictureTexture_;
  const int width = text ? TextScreen::kPixelWidth : kScreenWidth;
  const int height = text ? TextScreen::kPixelHeight : kScreenHeight;
  if (!same) {
    shownPixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (text) {
      text_.render(dac_, cursor, shownPixels_.data());
      shownTextScreen_ = text_;
    } else {
      composePicture(vram_.data(), argbPalette(dac_), shownPixels_.data());
      shownVram_ = vram_;
    }
    SDL_UpdateTexture(texture, nullptr, shownPixels_.data(), width * 4);
    shownValid_ = true;
    shownText_ = text;
    shownCursor_ = cursor;
    shownDac_ = dac_;
    ++refreshCount_;
  }
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  drawScaled(texture, width, height, fitPicture(outW, outH, width, height, scale_));
  SDL_RenderPresent(renderer_);
}

void SdlBackend::drawScaled(SDL_Texture* texture, int width, int height, const Rect& dst) {
  const SDL_Rect to{dst.x, dst.y, dst.w, dst.h};
  const int fx = std::max(1, dst.w / width);
  const int fy = std::max(1, dst.h / height);
  // Whole multiples are drawn with sharp edges as they are. Other sizes first go up by whole
  // multiples and then the small rest is smoothed, so that every pixel keeps the same size
  // and no row looks thicker than its neighbours.
  if ((dst.w == width * fx && dst.h == height * fy) || !SDL_RenderTargetSupported(renderer_)) {
    SDL_RenderCopy(renderer_, texture, nullptr, &to);
    return;
  }
  if (!prescaled_ || prescaledW_ != width * fx || prescaledH_ != height * fy) {
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   width * fx, height * fy);
    prescaledW_ = width * fx;
    prescaledH_ = height * fy;
    if (prescaled_) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
  }
  if (!prescaled_ || SDL_SetRenderTarget(renderer_, prescaled_) != 0) {
    SDL_RenderCopy(renderer_, texture, nullptr, &to);
    return;
  }
  SDL_RenderCopy(renderer_, texture, nullptr, nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderCopy(renderer_, prescaled_, nullptr, &to);
}

// --- Console, time and children.

void SdlBackend::pumpEvents() {
  // A loop spinning on the keyboard state lets time pass, as headless.
  idleOrThrottle(pump() + scriptPoint(true));
  refreshIfDue();
  closeIfRequested();
}

void SdlBackend::consoleWrite(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  text_.write(text);
  contentDirty_ = true;
}

void SdlBackend::sleepMs(int ms) {
  throttle_.activity();
  const int64_t deadline = nowNs() + static_cast<int64_t>(std::max(0, ms)) * 1'000'000;
  // The frames of the pause's time pass for the script, as headless, one a retrace period.
  int scriptFrames = (std::max(0, ms) * kRetraceHz + 999) / 1000;
  int64_t tick = clock_.tickAt(nowNs());
  for (;;) {
    pump();
    for (const int64_t now = clock_.tickAt(nowNs()); tick < now && scriptFrames > 0; ++tick) {
      --scriptFrames;
      scriptPoint(true);
    }
    refreshIfDue();
    closeIfRequested();
    const int64_t left = deadline - nowNs();
    if (left <= 0) {
      while (scriptFrames-- > 0) scriptPoint(true);
      return;
    }
    // Woken by events, so that keys typed during the pause reach the program when they come.
    const int64_t slice = std::min<int64_t>(left, 1'000'000'000 / kRetraceHz);
    waitAndPump(static_cast<int>(std::max<int64_t>(1, slice / 1'000'000)));
  }
}

void SdlBackend::childRunning(bool running) {
  childRunning_ = running;
  contentDirty_ = true;
  updateCursorVisibility();
  if (running) {
    // The window shows the text screen the child starts on.
    refresh();
  } else {
    closeIfRequested();
  }
}

void SdlBackend::childIdle() {
  pump();
  refreshIfDue();
  closeIfRequested();
}

}  // namespace pc::sdl
