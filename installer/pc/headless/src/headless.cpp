/*
 * Plays a fixed input script against the program, on a clock that advances only when the program
 * calls in. Calls that poll or wait go through deliveryPoint, which may count a frame and then
 * runs script steps up to the next wait. Those steps change the key, button and pointer state that
 * the same calls report, or capture the screen. consoleReadKey is the exception: it takes its
 * steps from the script directly. Once the script is used up, further polls are counted and
 * finally end the process.
 */
#include "pc/headless.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>

#include "pc/png.h"
#include "pc/vga_palette.h"

namespace pc {

namespace {

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;

// What the BIOS puts in its key buffer for a scan code: the character without and with Shift.
struct BiosKey {
  char plain;
  char shifted;
};

// Each row covers consecutive scan codes from `first`, so both strings must have the same length:
// 0x02 + 1 = 0x03 gives '2' and '@'. Keys not listed stay zero and yield character 0.
std::array<BiosKey, 128> makeBiosKeys() {
  std::array<BiosKey, 128> keys{};
  const struct {
    uint8_t first;
    const char* plain;
    const char* shifted;
  } rows[] = {
      {0x02, "1234567890-=", "!@#$%^&*()_+"},
      {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
      {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
      {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
  };
  for (const auto& row : rows) {
    for (std::size_t i = 0; row.plain[i] != '\0'; ++i) {
      keys[row.first + i] = {row.plain[i], row.shifted[i]};
    }
  }
  keys[0x01] = {27, 27};
  keys[0x0E] = {8, 8};
  keys[0x0F] = {9, 9};
  keys[0x1C] = {13, 13};
  keys[0x39] = {' ', ' '};
  return keys;
}

const std::array<BiosKey, 128> kBiosKeys = makeBiosKeys();

// Creates each prefix in turn: "out/run" makes "out", then "out/run". The empty prefix of an
// absolute path is skipped, and EEXIST is accepted because the directory may appear between stat
// and mkdir. On failure errno holds the reason, which snap prints.
bool makeDirectories(const std::string& path) {
  std::string prefix;
  std::size_t i = 0;
  while (i <= path.size()) {
    const std::size_t slash = path.find('/', i);
    prefix = path.substr(0, slash == std::string::npos ? path.size() : slash);
    if (!prefix.empty()) {
      struct stat st;
      if (::stat(prefix.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
          errno = ENOTDIR;
          return false;
        }
      } else if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
        return false;
      }
    }
    if (slash == std::string::npos) break;
    i = slash + 1;
  }
  return true;
}

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(const HeadlessOptions& options)
      : script_(options.script), captureDirectory_(options.captureDirectory) {
    // The array starts as zero bytes; without this a text capture would contain them instead of
    // spaces.
    clearText();
  }

  // --- Video.
  int getVideoMode() override { return mode_; }
  void setVideoMode(int mode) override {
    mode_ = mode;
    video_.fill(0);
    if (mode == kModeGraphics) defaultVgaPalette(dac_.data());
    clearText();
  }
  uint8_t* videoMemory() override { return video_.data(); }
  // The rows do not matter, since the program writes straight into video_ and captures read it
  // there; presenting only passes a frame.
  void presentVideo(int, int) override { deliveryPoint(true); }

  void dacWrite(int firstIndex, const uint8_t* rgb, int count) override {
    for (int i = 0; i < count; ++i) {
      const int index = (firstIndex + i) & 0xFF;
      for (int c = 0; c < 3; ++c) dac_[3 * index + c] = rgb[3 * i + c] & 63;
    }
  }
  void dacRead(int firstIndex, uint8_t* rgb, int count) override {
    for (int i = 0; i < count; ++i) {
      const int index = (firstIndex + i) & 0xFF;
      for (int c = 0; c < 3; ++c) rgb[3 * i + c] = dac_[3 * index + c];
    }
  }

  void waitRetraceStart() override { deliveryPoint(true); }
  void waitRetraceEnd() override {}

  // --- Keyboard.
  void setKeyboardHandler(KeyboardHandler handler) override { handler_ = handler; }
  // The first peek after a frame is free and a repeated one passes a frame. The buttons have their
  // own flag, so a loop that polls both spends one frame a round, not two: the frame passed by the
  // peek makes the following button poll free.
  int biosKeyPeek() override {
    deliveryPoint(!framePassedSincePeek_);
    framePassedSincePeek_ = false;
    return biosBuffer_.empty() ? 0 : biosBuffer_.front();
  }
  int biosKeyRead() override {
    // The wait for a key lets virtual time pass, so a script's waits run out meanwhile.
    while (biosBuffer_.empty()) {
      deliveryPoint(true);
      // Scan code 1 with character 27, the Esc key, so a caller waiting during the stop gets out.
      if (stopping_) return 0x011B;
    }
    const int key = biosBuffer_.front();
    biosBuffer_.pop_front();
    return key;
  }

  // --- Mouse.
  bool mouseReset() override {
    if (script_.noMouse) {
      deliveryPoint(false);
      return false;
    }
    // Position and target are centred together, which drops a pending move. Delivery comes
    // afterwards, so a move scripted for this moment survives the reset.
    x_ = targetX_ = kScreenWidth / 2;
    y_ = targetY_ = kScreenHeight / 2;
    buttons_ = 0;
    deliveryPoint(false);
    return true;
  }
  void mouseSetRatio(int mickeysPerPixel) override { ratio_ = std::max(1, mickeysPerPixel); }
  // With no move pending the target must follow, or the next mouseMotion would report the
  // program's own placement as motion. The test comes first because it needs the old position.
  void mouseSetPosition(int x, int y) override {
    // A move the script asked for and the program has not seen yet stays asked for.
    const bool movePending = targetX_ != x_ || targetY_ != y_;
    x_ = clampX(x);
    y_ = clampY(y);
    if (!movePending) {
      targetX_ = x_;
      targetY_ = y_;
    }
  }
  int mouseButtons() override {
    deliveryPoint(!framePassedSinceButtons_);
    framePassedSinceButtons_ = false;
    return script_.noMouse ? 0 : buttons_;
  }
  // Turns the distance to the scripted target into mickeys and then counts it as travelled: from x
  // 160 to 170 at ratio 8 gives dx 80, and the next call 0.
  void mouseMotion(int& dx, int& dy) override {
    deliveryPoint(false);
    dx = (targetX_ - x_) * ratio_;
    dy = (targetY_ - y_) * ratio_;
    x_ = targetX_;
    y_ = targetY_;
  }

  // A loop that spins on the keyboard state lets time pass on a PC; here each spin is a frame,
  // or a scripted key held for some frames would never be let go.
  void pumpEvents() override { deliveryPoint(true); }

  // --- Console.
  void consoleWrite(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    for (char c : text) putText(c);
  }

  int consoleReadKey() override {
    if (stopping_) return 27;
    // Waiting for a key lets the script's waits run out.
    waitFrames_ = 0;
    while (next_ < script_.steps.size() && script_.steps[next_].kind == InputStep::Kind::kWait) {
      ++next_;
    }
    if (next_ < script_.steps.size() && script_.steps[next_].consoleChar >= 0) {
      const InputStep& step = script_.steps[next_];
      // Passes over the whole group, so that a key answered here is not delivered again as scan
      // codes.
      next_ += static_cast<std::size_t>(step.groupLength);
      return step.consoleChar;
    }
    if (scriptUsedUp()) countPollAfterScript();
    unsigned char c = 0;
    ssize_t n;
    do {
      n = ::read(STDIN_FILENO, &c, 1);
    } while (n < 0 && errno == EINTR);
    // A failed read counts as Esc too, like the end of the input.
    if (n <= 0) return 27;
    return c == '\n' ? 13 : c;
  }

  void sleepMs(int ms) override {
    // Rounds up, so that even 1 ms passes a frame: (70 + 999) / 1000 = 1, while 100 ms gives 7.
    const int frames = (ms * kRetraceHz + 999) / 1000;
    for (int i = 0; i < frames && !stopping_; ++i) deliveryPoint(true);
  }

  void childRunning(bool) override { std::fflush(stdout); }

 private:
  // The mouse module of the screen library holds its pointer inside 0..320 and 0..200 (the
  // limits are the screen's width and height); keeping the same range keeps both in step.
  static int clampX(int x) { return std::clamp(x, 0, kScreenWidth); }
  static int clampY(int y) { return std::clamp(y, 0, kScreenHeight); }

  bool scriptUsedUp() const { return next_ >= script_.steps.size() && waitFrames_ == 0; }

  // Keeps a program that waits for more input than the script holds from running forever. The
  // count is never reset, so polls of every kind add up.
  void countPollAfterScript() {
    if (++pollsAfterScript_ < kPollsAfterScript) return;
    stop("input script exhausted\n", kExitScriptExhausted, false);
  }

  [[noreturn]] void stop(const std::string& message, int code, bool toStderr) {
    // Set before the hook runs: calls the hook makes into this backend then deliver nothing and
    // cannot start a second stop.
    stopping_ = true;
    if (StopHook hook = stopHook()) hook();
    if (toStderr) {
      std::fputs(message.c_str(), stderr);
    } else {
      consoleWrite(message);
    }
    pc::terminate(code);
  }

  void deliveryPoint(bool frame) {
    if (stopping_) return;
    if (frame) {
      ++frameCount_;
      if (waitFrames_ > 0) --waitFrames_;
      framePassedSinceButtons_ = true;
      framePassedSincePeek_ = true;
    }
    // Taken before the steps run, so the call that delivers the last step is not counted as a poll
    // after the script.
    const bool wasUsedUp = scriptUsedUp();
    runScript();
    if (wasUsedUp) countPollAfterScript();
  }

  // Runs every step up to the next wait in one delivery. A button press and release with no wait
  // between them therefore leave only the release to be seen. A wait of 3 set here ends at the
  // third frame from now, and the steps behind it run in that same call.
  void runScript() {
    while (waitFrames_ == 0 && next_ < script_.steps.size() && !stopping_) {
      const InputStep& step = script_.steps[next_++];
      switch (step.kind) {
        case InputStep::Kind::kKeys:
          for (uint8_t b : step.bytes) deliverByte(b);
          break;
        case InputStep::Kind::kWait:
          waitFrames_ = step.frames;
          break;
        case InputStep::Kind::kMouse:
          targetX_ = clampX(step.x);
          targetY_ = clampY(step.y);
          break;
        case InputStep::Kind::kButtons:
          buttons_ = step.buttons;
          break;
        case InputStep::Kind::kSnap:
          snap(step.name);
          break;
        case InputStep::Kind::kNoMouse:
          break;
      }
    }
  }

  // The top bit marks a release, but E0 is a prefix and must be caught first, or it would pass for
  // the release of 0x60. Shift, Ctrl and Alt are tracked even while a handler is installed, so
  // their state is right when the BIOS buffer takes over. With no handler, 0x1E is stored as
  // 0x1E61 ('a') and 0x9E stores nothing.
  void deliverByte(uint8_t b) {
    if (b == 0xE0) {
      extendedPrefix_ = true;
    } else {
      const uint8_t code = b & 0x7F;
      const bool down = (b & 0x80) == 0;
      if (code == 0x2A) leftShift_ = down;
      if (code == 0x36) rightShift_ = down;
      if (code == 0x1D) ctrl_ = down;
      if (code == 0x38) alt_ = down;
      if (handler_ == nullptr && down && code != 0x2A && code != 0x36 && code != 0x1D &&
          code != 0x38) {
        biosBuffer_.push_back(code << 8 | biosCharacter(code, extendedPrefix_));
      }
      extendedPrefix_ = false;
    }
    if (handler_ != nullptr) handler_(b);
  }

  // Extended keys and Alt combinations have no character, only their scan code. Ctrl with a letter
  // gives its place in the alphabet: Ctrl+C is 'c' - 'a' + 1 = 3.
  int biosCharacter(uint8_t code, bool extended) const {
    if (extended || alt_) return 0;
    const BiosKey key = kBiosKeys[code];
    if (ctrl_ && key.plain >= 'a' && key.plain <= 'z') return key.plain - 'a' + 1;
    return static_cast<unsigned char>((leftShift_ || rightShift_) ? key.shifted : key.plain);
  }

  void snap(const std::string& name) {
    const bool graphics = mode_ == kModeGraphics;
    const std::string path = captureDirectory_ + "/" + name + (graphics ? ".png" : ".txt");
    if (!makeDirectories(captureDirectory_)) {
      stop("snap " + name + ": cannot create " + captureDirectory_ + ": " + std::strerror(errno) +
               "\n",
           kExitCaptureFailed, true);
    }
    if (graphics) {
      if (auto status = writePng(path, video_.data(), dac_.data()); !status) {
        stop("snap " + name + ": " + status.error().message + "\n", kExitCaptureFailed, true);
      }
      return;
    }
    std::string text;
    for (int row = 0; row < kTextRows; ++row) {
      std::string line(&text_[row * kTextColumns], kTextColumns);
      // On a blank row the search returns npos, and npos + 1 wraps to 0, so the whole row is
      // erased.
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing flushes the buffer, so the check below also sees a write that fails only then.
    out.close();
    if (!out) {
      stop("snap " + name + ": cannot write " + path + "\n", kExitCaptureFailed, true);
    }
  }

  // The text screen keeps what the console printed, for captures in text mode.
  void clearText() {
    text_.fill(' ');
    column_ = 0;
    row_ = 0;
  }
  void putText(char c) {
    switch (c) {
      case '\r':
        column_ = 0;
        return;
      case '\n':
        column_ = 0;
        newLine();
        return;
      case '\b':
        if (column_ > 0) --column_;
        return;
      case '\a':
        return;
      case '\t':
        column_ = std::min(kTextColumns - 1, (column_ / 8 + 1) * 8);
        return;
      default:
        break;
    }
    // The wrap waits for the next printable character: after exactly 80 characters column_ is 80,
    // and a newline then moves down one row instead of two.
    if (column_ >= kTextColumns) {
      column_ = 0;
      newLine();
    }
    text_[row_ * kTextColumns + column_++] = static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  void newLine() {
    if (++row_ < kTextRows) return;
    std::memmove(text_.data(), text_.data() + kTextColumns, (kTextRows - 1) * kTextColumns);
    std::fill(text_.end() - kTextColumns, text_.end(), ' ');
    row_ = kTextRows - 1;
  }

  InputScript script_;
  std::string captureDirectory_;
  std::size_t next_ = 0;
  int waitFrames_ = 0;
  int pollsAfterScript_ = 0;
  uint64_t frameCount_ = 0;
  bool stopping_ = false;
  // A second poll of the buttons or the key buffer with no frame since the last one is a loop
  // waiting for input, and lets one frame pass.
  bool framePassedSinceButtons_ = true;
  bool framePassedSincePeek_ = true;

  int mode_ = kModeText;
  std::array<uint8_t, kScreenBytes> video_{};
  std::array<uint8_t, 768> dac_{};
  std::array<char, kTextColumns * kTextRows> text_{};
  int column_ = 0;
  int row_ = 0;

  KeyboardHandler handler_ = nullptr;
  std::deque<int> biosBuffer_;
  bool extendedPrefix_ = false;
  bool leftShift_ = false;
  bool rightShift_ = false;
  bool ctrl_ = false;
  bool alt_ = false;

  int ratio_ = 1;
  int x_ = kScreenWidth / 2;
  int y_ = kScreenHeight / 2;
  // Where the script wants the pointer; x_ and y_ are where the program has been told it is.
  int targetX_ = kScreenWidth / 2;
  int targetY_ = kScreenHeight / 2;
  int buttons_ = 0;
};

}  // namespace

std::unique_ptr<Backend> makeHeadlessBackend(const HeadlessOptions& options) {
  return std::make_unique<HeadlessBackend>(options);
}

base::Expected<HeadlessOptions> headlessOptionsFromEnvironment() {
  return scriptedInputFromEnvironment();
}

}  // namespace pc
