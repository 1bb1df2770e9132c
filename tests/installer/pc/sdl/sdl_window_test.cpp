// The window on SDL's dummy video driver (or whatever SDL_VIDEODRIVER names): input arrives as
// SDL events pushed into the queue, exactly where the host's would be.
#include "pc/sdl/sdl_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pc/input_script.h"
#include "pc/png.h"
#include "pc/sdl/sdl_backend.h"
#include "pc/sdl/window_module.h"

namespace pc::sdl {
namespace {

// The handler receives nothing but the byte, so what it records has to live in a global; both
// fixtures empty it before each test.
std::vector<int> gScanBytes;
void recordScanByte(uint8_t b) {
  gScanBytes.push_back(b);
}

// Pushing an event does not change SDL's own keyboard state, so the modifiers in force must be
// given in mod, even after the modifier key itself has been pushed. A result of 1 means queued; 0
// would mean that an event filter dropped it.
void pushKey(SDL_Scancode code, bool down, uint16_t mod = KMOD_NONE, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = code;
  e.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Both events are queued before the window looks, so the press and release arrive in one batch.
// That is the case in which the release has to be held back.
void pushTap(SDL_Scancode code, uint16_t mod = KMOD_NONE) {
  pushKey(code, true, mod);
  pushKey(code, false, mod);
}

// The coordinates are those of the window, not of the 320x200 picture.
void pushMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void pushButton(uint8_t button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void pushQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// The last argument of setenv is 0, so a driver already named in the environment is kept and the
// same tests can run on a real display. On failure the result is null and the reason has been
// reported; the caller must check before using it.
std::unique_ptr<SdlBackend> openWindow(SdlOptions options = {}) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  std::string error;
  auto backend = SdlBackend::open(programWindowHost(), options, &error);
  EXPECT_TRUE(backend) << error;
  return backend;
}

// Gives each test a newly opened window without a script; the pointer closes it when the test
// ends.
class SdlWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    gScanBytes.clear();
    pc_ = openWindow();
    // A fatal failure in SetUp keeps gtest from running the test body, so the bodies may use pc_
    // unchecked.
    ASSERT_TRUE(pc_);
  }
  // Reads one palette entry back in the DAC's own six-bit components, 0 to 63.
  std::array<uint8_t, 3> dacEntry(int i) {
    std::array<uint8_t, 3> rgb{};
    pc_->dacRead(i, rgb.data(), 1);
    return rgb;
  }
  std::unique_ptr<SdlBackend> pc_;
};

TEST_F(SdlWindow, StartsInTextModeWithTheTextPalette) {
  EXPECT_EQ(pc_->getVideoMode(), kModeText);
  EXPECT_EQ(dacEntry(7), (std::array<uint8_t, 3>{42, 42, 42}));
  EXPECT_TRUE(pc_->showingText());
}

// Setting the mode that is already active must still clear the memory and reload the palette, so
// the test dirties pixel 100 and entry 1 first. Entry 32 differs between the two palettes, (0, 0,
// 63) against (21, 0, 0), and so shows which one is loaded.
TEST_F(SdlWindow, SettingAModeClearsTheScreenAndLoadsItsPalette) {
  pc_->setVideoMode(kModeGraphics);
  pc_->videoMemory()[100] = 9;
  const uint8_t red[3] = {63, 0, 0};
  pc_->dacWrite(1, red, 1);
  pc_->setVideoMode(kModeGraphics);
  EXPECT_EQ(pc_->getVideoMode(), kModeGraphics);
  EXPECT_EQ(pc_->videoMemory()[100], 0);
  EXPECT_EQ(dacEntry(1), (std::array<uint8_t, 3>{0, 0, 42}));
  EXPECT_EQ(dacEntry(32), (std::array<uint8_t, 3>{0, 0, 63}));

  // Text written while graphics are shown must not turn up once text mode is set.
  pc_->consoleWrite("left over");
  pc_->setVideoMode(kModeText);
  EXPECT_EQ(pc_->getVideoMode(), kModeText);
  EXPECT_EQ(pc_->textScreen().rowText(0), "");
  EXPECT_EQ(dacEntry(32), (std::array<uint8_t, 3>{21, 0, 0})) << "the text palette again";

  pc_->setVideoMode(0x12);  // not a mode of this machine
  EXPECT_EQ(pc_->getVideoMode(), kModeText);
}

// Two entries written from index 255 land in 255 and 0, and 0xFF keeps its low six bits, 63.
TEST_F(SdlWindow, DacIndexWrapsAndComponentsAreSixBit) {
  const uint8_t two[6] = {0xFF, 1, 2, 3, 4, 5};
  pc_->dacWrite(255, two, 2);
  EXPECT_EQ(dacEntry(255), (std::array<uint8_t, 3>{63, 1, 2}));
  EXPECT_EQ(dacEntry(0), (std::array<uint8_t, 3>{3, 4, 5}));
  uint8_t back[6] = {};
  pc_->dacRead(255, back, 2);
  EXPECT_EQ(back[3], 3);
  // A count of zero and a null source both leave the palette as it was.
  pc_->dacWrite(0, two, 0);
  pc_->dacWrite(0, nullptr, 1);
  EXPECT_EQ(dacEntry(0), (std::array<uint8_t, 3>{3, 4, 5}));
}

TEST_F(SdlWindow, PresentShowsThePictureThroughTheDac) {
  pc_->setVideoMode(kModeGraphics);
  pc_->videoMemory()[0] = 4;  // red in the default palette
  pc_->videoMemory()[kScreenBytes - 1] = 15;
  pc_->presentVideo(0, kScreenHeight);
  ASSERT_FALSE(pc_->showingText());
  ASSERT_EQ(pc_->shownPixels().size(), static_cast<std::size_t>(kScreenBytes));
  // Shown pixels are opaque ARGB with the six-bit components stretched to eight: 42 becomes 42 *
  // 255 / 63 = 170, or 0xAA, and 63 becomes 0xFF.
  EXPECT_EQ(pc_->shownPixels()[0], 0xFFAA0000u);
  EXPECT_EQ(pc_->shownPixels()[kScreenBytes - 1], 0xFFFFFFFFu);
  EXPECT_EQ(pc_->shownPixels()[1], 0xFF000000u);
}

// Palette fades write the DAC and wait for the retrace without presenting, so the retrace itself
// has to notice the change and redraw.
TEST_F(SdlWindow, ADacWriteIsSeenAtTheNextRetraceWithoutAPresent) {
  pc_->setVideoMode(kModeGraphics);
  pc_->videoMemory()[0] = 4;
  pc_->presentVideo(0, kScreenHeight);
  const uint8_t green[3] = {0, 63, 0};
  pc_->dacWrite(4, green, 1);
  pc_->waitRetraceStart();
  EXPECT_EQ(pc_->shownPixels()[0], 0xFF00FF00u);
}

// The count rises when the window really redraws. Four presents of the same memory leave it alone,
// and a single changed pixel adds exactly one.
TEST_F(SdlWindow, AnUnchangedFrameIsNotDrawnAgain) {
  pc_->setVideoMode(kModeGraphics);
  pc_->videoMemory()[5] = 3;
  pc_->presentVideo(0, kScreenHeight);
  const uint64_t drawn = pc_->refreshCount();
  for (int i = 0; i < 4; ++i) pc_->presentVideo(0, kScreenHeight);
  EXPECT_EQ(pc_->refreshCount(), drawn);
  pc_->videoMemory()[5] = 4;
  pc_->presentVideo(0, kScreenHeight);
  EXPECT_EQ(pc_->refreshCount(), drawn + 1);
}

TEST_F(SdlWindow, TextModeShowsTheConsole) {
  pc_->consoleWrite("Please insert the original cdrom\r\n");
  pc_->waitRetraceStart();
  EXPECT_TRUE(pc_->showingText());
  EXPECT_EQ(pc_->textScreen().rowText(0), "Please insert the original cdrom");
  // The shown buffer changes size with the mode, so an index valid for the graphics picture need
  // not mean the same pixel here.
  EXPECT_EQ(pc_->shownPixels().size(),
            static_cast<std::size_t>(TextScreen::kPixelWidth * TextScreen::kPixelHeight));
}

// The video mode stays graphics throughout; what is shown switches to text while the child runs.
// childIdle takes the host's events out of the queue but throws the keys away, so none are left
// for the program afterwards.
TEST_F(SdlWindow, AChildRunsOnTheTextScreen) {
  pc_->setVideoMode(kModeGraphics);
  pc_->presentVideo(0, kScreenHeight);
  ASSERT_FALSE(pc_->showingText());
  pc_->childRunning(true);
  EXPECT_TRUE(pc_->showingText());
  pushTap(SDL_SCANCODE_A);
  pc_->childIdle();
  EXPECT_EQ(pc_->biosKeyPeek(), 0) << "keys typed while the child runs are not the program's";
  pc_->childRunning(false);
  // The picture is back after the next retrace, with no new present from the program.
  pc_->waitRetraceStart();
  EXPECT_FALSE(pc_->showingText());
}

TEST_F(SdlWindow, KeysGoToTheInstalledHandlerAsScanCodes) {
  pc_->setKeyboardHandler(recordScanByte);
  pushTap(SDL_SCANCODE_UP);
  pushTap(SDL_SCANCODE_KP_8);
  pushKey(SDL_SCANCODE_A, true);
  pushKey(SDL_SCANCODE_A, true, KMOD_NONE, true);  // the host's key repeat
  pushKey(SDL_SCANCODE_A, false);
  // Each break is held for its minimum time and blocks the keys behind it, so three keys need
  // three holds in a row. A single pump would deliver the first make and stop there.
  pc_->sleepMs(200);
  // The host's repeat comes through as a second make, 0x1E 0x1E, as a held PC key would send it.
  // Keypad 8 has no 0xE0, unlike the grey Up.
  EXPECT_EQ(gScanBytes, (std::vector<int>{0xE0, 0x48, 0xE0, 0xC8, 0x48, 0xC8, 0x1E, 0x1E, 0x9E}));
  EXPECT_EQ(pc_->biosKeyPeek(), 0) << "the BIOS sees no keys while the handler is installed";
}

TEST_F(SdlWindow, AQuickTapStaysDownForAFrame) {
  pc_->setKeyboardHandler(recordScanByte);
  pushTap(SDL_SCANCODE_RETURN);  // press and release in the same batch of host events
  pushTap(SDL_SCANCODE_SPACE);
  pc_->pumpEvents();
  EXPECT_EQ(gScanBytes, (std::vector<int>{0x1C})) << "the release waits, and what came after it";
  // During these retraces Enter's break goes out and Space's make follows at once. Space's own
  // hold starts then, so its break needs the sleep further down.
  pc_->waitRetraceStart();
  pc_->waitRetraceStart();
  pc_->waitRetraceStart();
  EXPECT_EQ(gScanBytes, (std::vector<int>{0x1C, 0x9C, 0x39}));
  pc_->sleepMs(50);
  EXPECT_EQ(gScanBytes, (std::vector<int>{0x1C, 0x9C, 0x39, 0xB9}));
}

// A BIOS key is the scan code in the high byte and the character in the low one: Shift+A is 0x1E
// with 0x41, Enter 0x1C with 0x0D. Shift alone puts nothing in the buffer. Peek leaves the key
// there and gives 0 when there is none.
TEST_F(SdlWindow, WithoutAHandlerKeysGoToTheBiosBuffer) {
  pushKey(SDL_SCANCODE_LSHIFT, true);
  pushTap(SDL_SCANCODE_A, KMOD_LSHIFT);
  pushKey(SDL_SCANCODE_LSHIFT, false);
  pushTap(SDL_SCANCODE_RETURN);
  EXPECT_EQ(pc_->biosKeyPeek(), 0x1E41);
  EXPECT_EQ(pc_->biosKeyRead(), 0x1E41);
  // Enter is queued behind A's held-back break, so this read has to wait until it arrives.
  EXPECT_EQ(pc_->biosKeyRead(), 0x1C0D);
  EXPECT_EQ(pc_->biosKeyPeek(), 0);
}

TEST_F(SdlWindow, ConsoleReadKeyReturnsTheCharacter) {
  pushTap(SDL_SCANCODE_X);
  EXPECT_EQ(pc_->consoleReadKey(), 'x');
  pushTap(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(pc_->consoleReadKey(), 27);
  // Even with the program's own handler in place a prompt gets its key.
  pc_->sleepMs(50);  // the Esc release, held back for its minimum time, goes to the BIOS first
  pc_->setKeyboardHandler(recordScanByte);
  pushTap(SDL_SCANCODE_Y);
  // During the prompt the key reaches both sides: the reader gets the character and the handler
  // gets the make, 0x15. The break comes after the prompt and goes to the handler alone.
  EXPECT_EQ(pc_->consoleReadKey(), 'y');
  EXPECT_EQ(gScanBytes, (std::vector<int>{0x15}));
  pc_->sleepMs(50);
  EXPECT_EQ(gScanBytes, (std::vector<int>{0x15, 0x95}));
  EXPECT_EQ(pc_->biosKeyPeek(), 0) << "outside the prompt the handler alone has the keys";
}

// The modifiers are passed on as ordinary keys, since the window cannot know at that moment that a
// shortcut will follow. The shortcut key is swallowed whole, repeats and release included;
// otherwise the program would see a break, 0x9C, for an Enter that never went down.
TEST_F(SdlWindow, WindowShortcutsAreNotPassedOn) {
  pc_->setKeyboardHandler(recordScanByte);
  pushKey(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
  pushTap(SDL_SCANCODE_F6, KMOD_LCTRL);
  pushKey(SDL_SCANCODE_LCTRL, false);
  pushKey(SDL_SCANCODE_LALT, true, KMOD_LALT);
  pushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT);
  pushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT, true);
  pushKey(SDL_SCANCODE_LALT, false);
  pushKey(SDL_SCANCODE_RETURN, false);  // Enter let go after Alt: still the shortcut's
  pc_->sleepMs(150);
  EXPECT_EQ(gScanBytes, (std::vector<int>{0x1D, 0x9D, 0x38, 0xB8}));
  EXPECT_EQ(pc_->scaleMode(), ScaleMode::kInteger);
  // The same shortcut again switches back, which shows that the swallowed release left nothing
  // behind.
  pushKey(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
  pushTap(SDL_SCANCODE_F6, KMOD_LCTRL);
  pushKey(SDL_SCANCODE_LCTRL, false);
  pc_->pumpEvents();
  EXPECT_EQ(pc_->scaleMode(), ScaleMode::kAspect);
}

// Opens its own window because the directory is an option given at opening. The process number in
// its name keeps test processes running side by side apart.
TEST(SdlWindowScreenshot, CtrlF5SavesThePictureAndThenTheTextScreen) {
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("tarnix-shots-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  SdlOptions options;
  options.screenshotDir = dir.string();
  auto pc = openWindow(options);
  ASSERT_TRUE(pc);
  pc->setVideoMode(kModeGraphics);
  pc->presentVideo(0, kScreenHeight);
  pushTap(SDL_SCANCODE_F5, KMOD_LCTRL);
  pc->pumpEvents();
  // file_size throws if the file is missing, which fails the test as well.
  EXPECT_GT(std::filesystem::file_size(dir / "tarnix-0001.png"), 0u);
  pc->setVideoMode(kModeText);
  pc->consoleWrite("Quit...\n");
  pushTap(SDL_SCANCODE_F5, KMOD_LCTRL);
  pc->pumpEvents();
  // The number is 0002 because the picture holds 0001, although the extensions differ.
  std::ifstream text(dir / "tarnix-0002.txt");
  std::string first;
  std::getline(text, first);
  EXPECT_EQ(first, "Quit...");
  std::filesystem::remove_all(dir);
}

TEST_F(SdlWindow, ThePointerFollowsTheHostMouse) {
  ASSERT_TRUE(pc_->mouseReset());
  pc_->setVideoMode(kModeGraphics);
  pc_->mouseSetRatio(4);
  pc_->mouseSetPosition(160, 100);
  const Rect r = pc_->pictureRect();
  ASSERT_GT(r.w, 0);
  int dx = 0, dy = 0;
  // Empties whatever motion is pending, so that the next call reports the pushed move alone.
  pc_->mouseMotion(dx, dy);
  // The host pointer over picture pixel (10, 20), wherever the window has put the picture.
  pushMotion(r.x + (10 * r.w + r.w / 2) / kScreenWidth, r.y + (20 * r.h + r.h / 2) / kScreenHeight);
  pc_->mouseMotion(dx, dy);
  // Repeats the program's arithmetic: motion comes in units of a quarter pixel, added to a
  // position of 640, 400. Comparing whole pixels leaves the fraction free.
  long long accX = 160 * 4 + dx, accY = 100 * 4 + dy;
  EXPECT_EQ(accX / 4, 10);
  EXPECT_EQ(accY / 4, 20);
  pc_->mouseMotion(dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
}

TEST_F(SdlWindow, MouseButtonsAndAShortClick) {
  ASSERT_TRUE(pc_->mouseReset());
  pushButton(SDL_BUTTON_LEFT, true);
  pushButton(SDL_BUTTON_LEFT, false);
  // The click was over before the first poll, so it is reported once and then gone. A button still
  // held, like the right one below, is reported at each poll.
  EXPECT_EQ(pc_->mouseButtons(), 1);
  EXPECT_EQ(pc_->mouseButtons(), 0);
  pushButton(SDL_BUTTON_RIGHT, true);
  EXPECT_EQ(pc_->mouseButtons(), 2);
  pushButton(SDL_BUTTON_MIDDLE, true);
  // The middle button has no bit of its own here; the right one's 2 stays alone.
  EXPECT_EQ(pc_->mouseButtons(), 2);
}

TEST_F(SdlWindow, TightPollingLoopsAreSlowedButFrameLoopsAreNot) {
  pc_->setVideoMode(kModeGraphics);
  for (int frame = 0; frame < 5; ++frame) {
    pc_->presentVideo(0, kScreenHeight);
    pc_->mouseButtons();
    int dx, dy;
    pc_->mouseMotion(dx, dy);
    pc_->biosKeyPeek();
  }
  EXPECT_EQ(pc_->throttledPolls(), 0u);
  // Starts the count of free polls afresh. Without it, polls left over from the last frame would
  // count too and the exact number expected below would be too high.
  pc_->waitRetraceStart();
  for (int i = 0; i < 100; ++i) pc_->pumpEvents();
  // The first kFreePolls of the hundred cost nothing, and each later one is slowed.
  EXPECT_EQ(pc_->throttledPolls(), 100u - IdleThrottle::kFreePolls);
}

// sleepMs must keep handling events: the break falls due in the middle of the sleep, and no other
// call is made that could deliver it.
TEST_F(SdlWindow, KeysArriveDuringASleep) {
  pc_->setKeyboardHandler(recordScanByte);
  pushTap(SDL_SCANCODE_SPACE);
  pc_->sleepMs(60);
  EXPECT_EQ(gScanBytes, (std::vector<int>{0x39, 0xB9}));
}

// Writes to stderr because that is the stream a death test matches its pattern against.
StopHook gHookMessage = [] { std::fputs("stop hook ran\n", stderr); };

TEST(SdlWindowDeathTest, ClosingTheWindowStopsThroughTheStopHook) {
  // In this style the child starts the test program anew instead of going on from a fork, so the
  // window and SDL are set up entirely inside the statement.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto pc = openWindow();
        setStopHook(gHookMessage);
        pushQuit();
        pc->pumpEvents();
        std::fputs("still running\n", stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "stop hook ran");
}

// The quit is remembered, not acted on, while the child runs; the second childIdle shows that a
// pending quit does not stop it either. The stop comes with childRunning(false), as the order of
// the two messages in the pattern proves.
TEST(SdlWindowDeathTest, ClosingWhileAChildRunsWaitsForTheChild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto pc = openWindow();
        setStopHook(gHookMessage);
        pc->childRunning(true);
        pushQuit();
        pc->childIdle();
        pc->childIdle();
        std::fputs("child went on\n", stderr);
        pc->childRunning(false);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "child went on\nstop hook ran");
}

// --- Driven by an input script.

std::unique_ptr<SdlBackend> openScripted(const std::string& text,
                                         const std::string& captures = "") {
  SdlOptions options;
  // A script that does not parse is reported as a failure, and the window then opens with an empty
  // one, which avoids using a missing value.
  auto script = parseInputScript(text, "in.txt");
  EXPECT_TRUE(script) << script.error().message;
  options.script = script ? *script : InputScript{};
  if (!captures.empty()) options.captureDirectory = captures;
  return openWindow(options);
}

// Named after the test's process: a death test's child, which runs the test again up to its
// statement and then ends without cleaning up, takes its parent's directory, which the parent
// removes.
std::filesystem::path freshDirectory(const std::string& name) {
  // gtest sets this flag just in the process it starts for a death test; there the parent's number
  // is needed to arrive at the same name.
  const bool deathTestChild = !GTEST_FLAG_GET(internal_run_death_test).empty();
  const pid_t owner = deathTestChild ? getppid() : getpid();
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(owner));
  // Clears what an earlier run left and does not create the directory: a test that needs it to
  // exist must do so itself.
  std::filesystem::remove_all(dir);
  return dir;
}

// A file that cannot be opened reads as an empty string.
std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Opens no window, because each test brings its own script and the script is fixed at opening.
class SdlScripted : public ::testing::Test {
 protected:
  void SetUp() override { gScanBytes.clear(); }
};

// Each present is a delivery point with a frame. The first takes Enter's make; one frame later
// Enter is let go and Up goes down in the same step. Up's break follows a frame after that. The
// host's A is queued before all of it and must not show up anywhere.
TEST_F(SdlScripted, TheScriptsKeysReachTheHandlerOnTheirFramesAndTheHostsDoNot) {
  auto pc = openScripted("press Enter\npress Up\n");
  ASSERT_TRUE(pc);
  EXPECT_TRUE(pc->scripted());
  pc->setKeyboardHandler(recordScanByte);
  pushTap(SDL_SCANCODE_A);
  pc->presentVideo(0, kScreenHeight);
  EXPECT_EQ(gScanBytes, (std::vector<int>{0x1C}));
  pc->presentVideo(0, kScreenHeight);
  EXPECT_EQ(gScanBytes, (std::vector<int>{0x1C, 0x9C, 0xE0, 0x48}));
  pc->waitRetraceStart();
  pc->sleepMs(60);
  EXPECT_EQ(gScanBytes, (std::vector<int>{0x1C, 0x9C, 0xE0, 0x48, 0xE0, 0xC8}))
      << "the host's A goes nowhere";
}

TEST_F(SdlScripted, WithoutAHandlerTheScriptsKeysFillTheBiosBuffer) {
  auto pc = openScripted("type Hi\n");
  ASSERT_TRUE(pc);
  // The read lets the script advance until a key arrives, so no present is needed. 0x23 is the
  // scan code of H and 0x48 the capital letter, so the script's Shift has been applied.
  EXPECT_EQ(pc->biosKeyRead(), 0x2348);
  EXPECT_EQ(pc->biosKeyRead(), 0x1769);
  EXPECT_EQ(pc->biosKeyPeek(), 0);
}

TEST_F(SdlScripted, APauseLetsTheFramesOfItsTimePassAsHeadless) {
  auto pc = openScripted("wait 7\npress Enter\n");
  ASSERT_TRUE(pc);
  pc->setKeyboardHandler(recordScanByte);
  pc->sleepMs(100);  // seven frames: the first takes the wait, six of its seven pass
  EXPECT_TRUE(gScanBytes.empty());
  // Supplies the seventh frame of the wait, so Enter goes down here and not during the sleep.
  pc->pumpEvents();
  EXPECT_EQ(gScanBytes, (std::vector<int>{0x1C}));
}

TEST_F(SdlScripted, ATextModeKeyReadTakesTheScriptsNextKey) {
  auto pc = openScripted("wait 1000\ntype y\npress Esc\n");
  ASSERT_TRUE(pc);
  // A key read in text mode skips the wait instead of sitting through 1000 frames, and takes the
  // release along with the key.
  EXPECT_EQ(pc->consoleReadKey(), 'y');
  EXPECT_EQ(pc->consoleReadKey(), 27);
}

TEST_F(SdlScripted, ThePointerAndButtonsAreTheScripts) {
  auto pc = openScripted("mouse 10 20\nwait 1\nclick right\n");
  ASSERT_TRUE(pc);
  ASSERT_TRUE(pc->mouseReset());  // the first delivery point: the move falls due
  pc->setVideoMode(kModeGraphics);
  pc->mouseSetRatio(4);
  // The program puts its pointer somewhere before it has seen the move: the move stays.
  pc->mouseSetPosition(160, 100);
  const Rect r = pc->pictureRect();
  // The host's move and press are put in the queue just to show that a scripted window ignores
  // them.
  pushMotion(r.x + r.w / 2, r.y + r.h / 4);
  pushButton(SDL_BUTTON_LEFT, true);
  int dx = 0, dy = 0;
  pc->mouseMotion(dx, dy);
  // The script's move is measured from where the program put its pointer, 160, 100: -150 and -80
  // pixels at four units each, so -600 and -320.
  EXPECT_EQ(dx, (10 - 160) * 4);
  EXPECT_EQ(dy, (20 - 100) * 4);
  pc->mouseMotion(dx, dy);
  EXPECT_EQ(dx, 0) << "the host's pointer moves nothing";
  EXPECT_EQ(dy, 0);
  EXPECT_EQ(pc->mouseButtons(), 0) << "the host's button is not the program's";
  EXPECT_EQ(pc->mouseButtons(), 2) << "a frame passed in the loop: the click is down";
  EXPECT_EQ(pc->mouseButtons(), 0);
  // Now that the move is seen, the program's own placing stands.
  pc->mouseSetPosition(50, 60);
  pc->mouseMotion(dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
}

TEST_F(SdlScripted, NoMouseMeansNoDriver) {
  auto pc = openScripted("nomouse\nclick\n");
  ASSERT_TRUE(pc);
  EXPECT_FALSE(pc->mouseReset());
  // The script's click still takes its frames; three polls go past both its press and its release.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pc->mouseButtons(), 0) << i;
}

// The first snap falls due at the first present, so the memory must be filled before it. The
// window creates the capture directory, and the expected picture is written there afterwards.
TEST_F(SdlScripted, SnapsAreTheHeadlessCaptures) {
  const std::filesystem::path dir = freshDirectory("tarnix-snaps");
  auto pc = openScripted("snap picture\nwait 1\nsnap text\n", dir.string());
  ASSERT_TRUE(pc);
  pc->setVideoMode(kModeGraphics);
  // 7 has no factor in common with 256, so the bytes run through all 256 values and the whole
  // palette takes part in the comparison.
  for (int i = 0; i < kScreenBytes; ++i) pc->videoMemory()[i] = static_cast<uint8_t>(i * 7);
  pc->presentVideo(0, kScreenHeight);
  // The capture is the screen through the DAC at 320 x 200, whatever size the window has.
  uint8_t dac[768];
  pc->dacRead(0, dac, 256);
  ASSERT_TRUE(writePng((dir / "expected.png").string(), pc->videoMemory(), dac));
  EXPECT_EQ(fileBytes(dir / "picture.png"), fileBytes(dir / "expected.png"));
  pc->setVideoMode(kModeText);
  pc->consoleWrite("Insert the CD\r\nand press a key   \r\n");
  pc->waitRetraceStart();
  // The capture has one line for each of the 25 rows: two with text and 23 empty. Trailing spaces
  // are dropped.
  EXPECT_EQ(fileBytes(dir / "text.txt"),
            "Insert the CD\nand press a key\n" + std::string(23, '\n'));
  std::filesystem::remove_all(dir);
}

TEST(SdlScriptedDeathTest, AUsedUpScriptEndsTheRunThroughTheStopHook) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto pc = openScripted("press Esc\n");
        setStopHook(gHookMessage);
        for (int i = 0; i < 5 * kPollsAfterScript; ++i) pc->pumpEvents();
        std::fputs("still running\n", stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(kExitScriptExhausted), "stop hook ran");
}

TEST(SdlScriptedDeathTest, ACaptureThatCannotBeWrittenEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path dir = freshDirectory("tarnix-snap-fail");
  std::filesystem::create_directories(dir);
  // A regular file stands where a directory would be needed, so creating the path below it must
  // fail whatever the user's rights. The child runs these lines again and makes its own copy.
  std::ofstream(dir / "file") << "not a directory";
  EXPECT_EXIT(
      {
        auto pc = openScripted("snap x\n", (dir / "file" / "below").string());
        setStopHook(gHookMessage);
        pc->pumpEvents();
        std::fputs("still running\n", stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(kExitCaptureFailed), "stop hook ran\nsnap x: cannot create");
  std::filesystem::remove_all(dir);
}

// The window as the program opens it: through the module the build lays beside the program.
std::unique_ptr<Backend> openTheModule(SdlOpenFailure* failure) {
  // One candidate path, set by the build, so the test loads the module that was built with it.
  return openWindowModule({TARNIX_TEST_SDL_MODULE}, failure);
}

TEST(SdlBackendFactory, TakesTheInputScriptFromTheEnvironment) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  const std::filesystem::path dir = freshDirectory("tarnix-input");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "good.txt") << "wait 5\nsnap menu\n";
  std::ofstream(dir / "bad.txt") << "wait 5\npress Sideways\n";
  struct Case {
    const char* input;  // nullptr: unset
    bool opens;
    bool scripted;
    std::string error;
  };
  const Case cases[] = {
      {nullptr, true, false, ""},
      {"", true, false, ""},
      {"good.txt", true, true, ""},
      {"bad.txt", false, false, "bad.txt:2: unknown key 'Sideways'"},
      {"missing.txt", false, false, "TARNIX_INPUT: cannot read"},
  };
  for (const Case& c : cases) {
    const std::string path = c.input && *c.input ? (dir / c.input).string() : "";
    c.input ? setenv("TARNIX_INPUT", c.input && *c.input ? path.c_str() : "", 1)
            : unsetenv("TARNIX_INPUT");
    SdlOpenFailure failure;
    std::unique_ptr<Backend> pc = openTheModule(&failure);
    EXPECT_EQ(pc != nullptr, c.opens) << (c.input ? c.input : "unset") << ": " << failure.reason;
    if (pc) {
      // scripted() is not part of the Backend interface; the cast relies on the module having made
      // an SdlBackend.
      EXPECT_EQ(static_cast<SdlBackend*>(pc.get())->scripted(), c.scripted);
    }
    if (!c.error.empty()) {
      EXPECT_EQ(failure.kind, SdlOpenFailure::Kind::kInputScript);
      // Searches within the reason, because the full text also contains the directory.
      EXPECT_NE(failure.reason.find(c.error), std::string::npos) << failure.reason;
    }
  }
  unsetenv("TARNIX_INPUT");
  std::filesystem::remove_all(dir);
}

TEST(SdlBackendFactory, OpensThroughTheInterface) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  SdlOpenFailure failure;
  std::unique_ptr<Backend> pc = openTheModule(&failure);
  ASSERT_TRUE(pc) << failure.reason;
  EXPECT_EQ(pc->getVideoMode(), kModeText);
}

// Sets environment variables for one scope and puts the old values back.
class ScopedEnvironment {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // The old value is copied before setenv can invalidate the pointer.
    saved_.push_back({name, old != nullptr, old ? old : ""});
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      it->had ? setenv(it->name.c_str(), it->value.c_str(), 1) : unsetenv(it->name.c_str());
    }
  }

 private:
  struct Saved {
    std::string name;
    // Tells a variable that was unset from one that was empty; the two are restored differently.
    bool had;
    std::string value;
  };
  std::vector<Saved> saved_;
};

TEST(SdlBackendFactory, AVideoDriverThatIsNotThereIsAClearError) {
  ScopedEnvironment env;
  env.set("SDL_VIDEODRIVER", "no-such-driver");
  SdlOpenFailure failure;
  std::unique_ptr<Backend> pc = openTheModule(&failure);
  EXPECT_FALSE(pc);
  // Asked for by name, so not the want of a display but of that driver.
  EXPECT_EQ(failure.kind, SdlOpenFailure::Kind::kWindow);
  EXPECT_NE(failure.reason.find("no-such-driver"), std::string::npos) << failure.reason;
}

TEST(SdlBackendFactory, WithoutADisplayNoInvisibleWindowIsOpened) {
  ScopedEnvironment env;
  // Earlier tests in the same process may have set the dummy driver, which would open a window
  // without any display.
  env.set("SDL_VIDEODRIVER", nullptr);
  env.set("DISPLAY", nullptr);
  env.set("WAYLAND_DISPLAY", nullptr);
  SdlOpenFailure failure;
  std::unique_ptr<Backend> pc = openTheModule(&failure);
  // SDL may still find a display by other means. That is accepted and the test skipped, unless the
  // driver found is one that shows nothing.
  if (pc) {
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    ASSERT_NE(driver, "offscreen") << "a window nobody can see was opened";
    ASSERT_NE(driver, "dummy") << "a window nobody can see was opened";
    GTEST_SKIP() << "this machine has a display without DISPLAY or WAYLAND_DISPLAY: " << driver;
  }
  EXPECT_EQ(failure.kind, SdlOpenFailure::Kind::kNoDisplay) << failure.reason;
  EXPECT_FALSE(failure.reason.empty());
}

// Values that are not recognised give the defaults, aspect scaling in a window, without an error.
// Each case sets or unsets both variables, so nothing carries over from the case before.
TEST(SdlOptions, FromTheEnvironment) {
  struct Case {
    const char* scale;
    const char* fullscreen;
    ScaleMode expectedScale;
    bool expectedFullscreen;
  };
  const Case cases[] = {
      {nullptr, nullptr, ScaleMode::kAspect, false},
      {"integer", "1", ScaleMode::kInteger, true},
      {"aspect", "0", ScaleMode::kAspect, false},
      {"bogus", "maybe", ScaleMode::kAspect, false},
  };
  for (const Case& c : cases) {
    c.scale ? setenv("TARNIX_SCALE", c.scale, 1) : unsetenv("TARNIX_SCALE");
    c.fullscreen ? setenv("TARNIX_FULLSCREEN", c.fullscreen, 1) : unsetenv("TARNIX_FULLSCREEN");
    const SdlOptions o = sdlOptionsFromEnvironment();
    EXPECT_EQ(o.scale, c.expectedScale) << (c.scale ? c.scale : "unset");
    EXPECT_EQ(o.fullscreen, c.expectedFullscreen) << (c.fullscreen ? c.fullscreen : "unset");
  }
  unsetenv("TARNIX_SCALE");
  unsetenv("TARNIX_FULLSCREEN");
}

}  // namespace
}  // namespace pc::sdl
