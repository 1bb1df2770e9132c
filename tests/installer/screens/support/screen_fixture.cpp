/*
 * Runs a screen on a simulated PC and keeps what it shows, so that a test can read text and
 * pointer back from the frames. Start gives each drive a folder in a temporary directory, writes
 * font and script to the CD, installs a recording backend with the scripted input and sets the
 * globals the screens draw with. While the screen runs, each present adds a frame, and the query
 * methods decode those. Extra drives must be listed before Start, and TearDown resets the shared
 * state and deletes the directory.
 */
#include "screen_fixture.h"

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "machine/config.h"
#include "pc/backend.h"
#include "pc/dos.h"
#include "pc/headless.h"
#include "screenlib/screenlib.h"
#include "script/script.h"
#include "script/values.h"

namespace screen_test {

namespace fs = std::filesystem;

namespace {

// The headless backend with every presented frame kept for the test to look at.
class RecordingBackend : public pc::Backend {
 public:
  explicit RecordingBackend(std::unique_ptr<pc::Backend> inner) : inner_(std::move(inner)) {}

  std::size_t count() const { return count_; }
  // Numbers start at 1. The earliest frames stay in first_ and the newest in last_; one that fell
  // out between them gives nullptr. Use the pointer before the next present, which can move or
  // drop the frame.
  const Frame* frame(std::size_t number) const {
    if (number == 0 || number > count_) return nullptr;
    if (number <= first_.size()) return &first_[number - 1];
    // With 300 frames presented and 50 of them in last_, the oldest kept is 251, found at index 0.
    const std::size_t oldestKept = count_ - last_.size() + 1;
    if (number < oldestKept) return nullptr;
    return &last_[number - oldestKept];
  }

  int getVideoMode() override { return inner_->getVideoMode(); }
  void setVideoMode(int mode) override { inner_->setVideoMode(mode); }
  uint8_t* videoMemory() override { return inner_->videoMemory(); }
  void presentVideo(int firstRow, int endRow) override {
    inner_->presentVideo(firstRow, endRow);
    Frame f;
    // The whole screen is copied even when only some rows were presented, so each frame stands by
    // itself. It holds colour indices; palette changes are not recorded.
    std::memcpy(f.data(), inner_->videoMemory(), f.size());
    ++count_;
    if (first_.size() < kKeptFirstFrames) {
      first_.push_back(f);
    } else {
      last_.push_back(f);
      if (last_.size() > kKeptLastFrames) last_.pop_front();
    }
  }
  void dacWrite(int firstIndex, const uint8_t* rgb, int n) override {
    inner_->dacWrite(firstIndex, rgb, n);
  }
  void dacRead(int firstIndex, uint8_t* rgb, int n) override {
    inner_->dacRead(firstIndex, rgb, n);
  }
  void waitRetraceStart() override { inner_->waitRetraceStart(); }
  void waitRetraceEnd() override { inner_->waitRetraceEnd(); }
  void setKeyboardHandler(pc::KeyboardHandler handler) override {
    inner_->setKeyboardHandler(handler);
  }
  int biosKeyPeek() override { return inner_->biosKeyPeek(); }
  int biosKeyRead() override { return inner_->biosKeyRead(); }
  bool mouseReset() override { return inner_->mouseReset(); }
  void mouseSetRatio(int mickeysPerPixel) override { inner_->mouseSetRatio(mickeysPerPixel); }
  void mouseSetPosition(int x, int y) override { inner_->mouseSetPosition(x, y); }
  int mouseButtons() override { return inner_->mouseButtons(); }
  void mouseMotion(int& dx, int& dy) override { inner_->mouseMotion(dx, dy); }
  void pumpEvents() override { inner_->pumpEvents(); }
  void consoleWrite(std::string_view text) override { inner_->consoleWrite(text); }
  int consoleReadKey() override { return inner_->consoleReadKey(); }
  void sleepMs(int ms) override { inner_->sleepMs(ms); }
  void childRunning(bool running) override { inner_->childRunning(running); }

 private:
  std::unique_ptr<pc::Backend> inner_;
  std::size_t count_ = 0;
  std::vector<Frame> first_;
  std::deque<Frame> last_;
};

// The backend of the running test; the registry owns it.
RecordingBackend* recording = nullptr;

// Expects bare line feeds: a text that already has CR LF would get a second CR.
std::string WithCrLf(const std::string& text) {
  std::string bytes;
  for (char ch : text) {
    if (ch == '\n') bytes += '\r';
    bytes += ch;
  }
  return bytes;
}

}  // namespace

// "press Esc" becomes "down Esc", "wait 2", "up Esc", so the key is held for a while between its
// two events. Other lines pass unchanged.
std::string HoldPresses(const std::string& input) {
  std::istringstream lines(input);
  std::string out;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("press ", 0) == 0) {
      const std::string key = line.substr(6);
      out += "down " + key + "\nwait 2\nup " + key + "\n";
    } else {
      out += line + "\n";
    }
  }
  return out;
}

void ScreenFixture::SetUp() {
  std::random_device rd;
  root_ = fs::temp_directory_path() /
          ("tarnix-screens-" + std::to_string(rd()) + "-" + std::to_string(rd()));
  fs::create_directories(root_);
  drives_.clear();
}

void ScreenFixture::TearDown() {
  screenlibResetForTest();
  resetScriptForTest();
  resetValuesForTest();
  pc::dos::reset();
  std::error_code ec;
  // With the error code, a failed removal is ignored instead of throwing out of TearDown.
  fs::remove_all(root_, ec);
}

fs::path ScreenFixture::Host(char drive) const {
  return root_ / std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(drive))));
}

// The relative path must not begin with a slash, or joining it would drop the temporary root.
// Binary mode keeps the CR LF of the script as written.
void ScreenFixture::WriteHostFile(char drive, const std::string& relative,
                                  const std::string& bytes) const {
  const fs::path path = Host(drive) / relative;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A missing file gives nullopt, an empty one an empty string.
std::optional<std::string> ScreenFixture::ReadHostFile(char drive,
                                                       const std::string& relative) const {
  std::ifstream in(Host(drive) / relative, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void ScreenFixture::Start(const std::string& script, const std::string& input) {
  machine::MachineConfig config;
  config.cdDrive = 'R';
  config.windowsDirectory.clear();
  // The CD holds more than its limit, so it reports no room, as a CD drive does.
  std::vector<DriveSetup> drives{{'R', uint64_t{1}, true}, {'C', std::nullopt, false}};
  // An entry replaces the default of the same letter: C: with 600 MB takes the place of the C:
  // without a limit, while D: is appended. Letters are compared as written, so a lower-case c
  // would not replace C.
  for (const DriveSetup& extra : drives_) {
    bool replaced = false;
    for (DriveSetup& d : drives) {
      if (d.letter == extra.letter) {
        d = extra;
        replaced = true;
      }
    }
    if (!replaced) drives.push_back(extra);
  }
  for (const DriveSetup& d : drives) {
    fs::create_directories(Host(d.letter));
    machine::DriveConfig& drive = config.drive(d.letter);
    drive.hostRoot = Host(d.letter).string();
    drive.sizeLimitBytes = d.sizeLimitBytes;
    drive.readOnly = d.readOnly;
  }

  WriteHostFile('R', "DATA/FONT0001.FNT", FontBytes());
  WriteHostFile('R', "SCRIPT.TXT", WithCrLf(script));
  pc::dos::init(config);

  auto parsed = pc::parseInputScript(HoldPresses(input), "input");
  // A bad input line ends Start but not the test that called it, because ASSERT_TRUE returns from
  // this function only.
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  pc::HeadlessOptions options;
  options.script = std::move(*parsed);
  options.captureDirectory = root_.string();
  auto backend = std::make_unique<RecordingBackend>(pc::makeHeadlessBackend(options));
  // Taken before the move below, which leaves backend null.
  recording = backend.get();
  pc::installBackend(std::move(backend));

  screenlibResetForTest();
  resetScriptForTest();
  resetValuesForTest();
  LoadScript("R:\\SCRIPT.TXT", scriptLines, 0);
  ParseVariables();
  ParseInstallTypes();
  CountPageBreaks();

  background_ = ImageBytes(320, 200, kBackgroundColour);
  pointer_ = PointerBytes();
  palette_ = PaletteBytes();
  // The globals point into the member strings, which must stay alive and unchanged while a screen
  // draws.
  backgroundImage = reinterpret_cast<uint8_t*>(background_.data());
  pointerImage = reinterpret_cast<uint8_t*>(pointer_.data());
  activeColour = kActiveColour;
  passiveColour = kPassiveColour;
  warningColour = kWarningColour;
  textColour = kTextColour;
  midx = 160;
  midy = 100;

  dosSetLoadDirectory("R:\\DATA");
  workMemAlloc(65536);
  kbdInstall();
  fontInit();
  gfxSetMode(kGfxMode13h, 1);
  fontLoad(1, 1);
  fontSet(1);
  palSet(reinterpret_cast<const uint8_t*>(palette_.data()));
  mousePointer = pointerImage;
  // mouseInit returns 0 when it finds a mouse; "nomouse" in the input leaves mousePresent at 0.
  mousePresent = mouseInit(4) == 0;
  mouseShow();
}

std::size_t ScreenFixture::FrameCount() const {
  return recording ? recording->count() : 0;
}

// Asking for a frame that is not kept fails the test but still returns a blank one, so the caller
// can go on comparing.
const Frame& ScreenFixture::FrameAt(std::size_t number) const {
  const Frame* f = recording ? recording->frame(number) : nullptr;
  if (!f) {
    ADD_FAILURE() << "frame " << number << " of " << FrameCount() << " is not kept";
    static const Frame kEmpty{};
    return kEmpty;
  }
  return *f;
}

const Frame& ScreenFixture::LastFrame() const {
  return FrameAt(FrameCount());
}

const uint8_t* ScreenFixture::Screen() const {
  return pc::backend().videoMemory();
}

std::vector<DrawnWord> ScreenFixture::Words(const Frame& frame, int y, uint8_t colour) {
  return WordsOnRow([&](int px, int py) { return frame[static_cast<std::size_t>(py * 320 + px)]; },
                    y, colour);
}

// Two labels read as "C:|E:", while a single blank stays inside its word, as in "Needs 500MB".
std::string ScreenFixture::Text(const Frame& frame, int y, uint8_t colour) {
  std::string joined;
  for (const DrawnWord& w : Words(frame, y, colour)) {
    if (!joined.empty()) joined += '|';
    joined += w.text;
  }
  return joined;
}

// The pointer image is one pixel, so the first hit is its hot spot; {-1, -1} means the frame shows
// none.
std::pair<int, int> ScreenFixture::PointerIn(const Frame& frame) {
  for (int i = 0; i < 320 * 200; ++i) {
    if (frame[static_cast<std::size_t>(i)] == kPointerColour) return {i % 320, i / 320};
  }
  return {-1, -1};
}

// Compares whole words, so part of a line does not match. Frames no longer kept are skipped
// without the failure FrameAt would report, and a text shown only in those is not found.
bool ScreenFixture::AnyFrameShows(int y, uint8_t colour, const std::string& text) const {
  for (std::size_t n = 1; n <= FrameCount(); ++n) {
    const Frame* f = recording->frame(n);
    if (!f) continue;
    for (const DrawnWord& w : Words(*f, y, colour)) {
      if (w.text == text) return true;
    }
  }
  return false;
}

}  // namespace screen_test
