/*
 * Plays short input scripts through the headless backend and checks what the program would see:
 * scan codes, BIOS key words, console characters, mouse state, captured screens and exit codes. A
 * script moves on at delivery points. A presented frame lets time pass, and a poll only delivers
 * what is already due, unless it is repeated without a frame in between, when it waits for one.
 * Scan codes go to the installed handler, which collects them in a global list, or to the BIOS
 * buffer when there is no handler. Tests that end the process or install a global backend do so in
 * a child process, so the parent's state stays as it was.
 */
#include "pc/headless.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "pc/png.h"
#include "pc/vga_palette.h"
#include "temp_tree.h"

namespace pc {
namespace {

// What the installed keyboard handler received.
std::vector<uint8_t> g_keys;
// The handler gets nothing but the code, so it has no way to reach the fixture and must store into
// a global.
void recordKey(uint8_t code) {
  g_keys.push_back(code);
}

class HeadlessTest : public ::testing::Test {
 protected:
  // A script that does not parse fails the test but still yields a backend with an empty script,
  // because ASSERT cannot be used in a function that returns a value. Clearing the key list here
  // keeps codes of an earlier test out of this one.
  std::unique_ptr<Backend> make(const std::string& script) {
    auto parsed = parseInputScript(script, "test");
    EXPECT_TRUE(parsed) << parsed.error().message;
    HeadlessOptions options;
    options.script = parsed ? *parsed : InputScript{};
    options.captureDirectory = tree.path("captures");
    g_keys.clear();
    return makeHeadlessBackend(options);
  }
  // Runs frames and returns what the handler got in each of them.
  std::vector<std::vector<uint8_t>> frames(Backend& pc, int count) {
    std::vector<std::vector<uint8_t>> out;
    for (int i = 0; i < count; ++i) {
      // Cleared before the frame, so codes delivered by polls made before this call are not
      // counted as the first frame's.
      g_keys.clear();
      pc.presentVideo(0, kScreenHeight);
      out.push_back(g_keys);
    }
    return out;
  }

  testing_tree::TempTree tree;
};

using Bytes = std::vector<uint8_t>;

TEST_F(HeadlessTest, GreyKeysComeWithTheirPrefixAndReleasesSetBit7) {
  auto pc = make("press Up\npress a\nwait 2\ndown Del\nup Del\n");
  pc->setKeyboardHandler(recordKey);
  const auto got = frames(*pc, 6);
  // Frame 2 holds both the release of Up and the press of a, since a press lasts one frame and the
  // next command starts in the frame of the release. The wait of 2 begins in frame 3, so Del
  // follows in frame 5. A down directly followed by an up takes no time, and both arrive in that
  // same frame.
  EXPECT_EQ(got, (std::vector<Bytes>{
                     {0xE0, 0x48}, {0xE0, 0xC8, 0x1E}, {0x9E}, {}, {0xE0, 0x53, 0xE0, 0xD3}, {}}));
}

TEST_F(HeadlessTest, TypeUsesShiftWhereNeeded) {
  auto pc = make("type Hi!\n");
  pc->setKeyboardHandler(recordKey);
  const auto got = frames(*pc, 6);
  // Shift goes down before its key and comes up after it, within the same frames. Unlike press,
  // type leaves a frame for each release: i goes down in frame 3, after H was let go in frame 2.
  EXPECT_EQ(got, (std::vector<Bytes>{
                     {0x2A, 0x23}, {0xA3, 0xAA}, {0x17}, {0x97}, {0x2A, 0x02}, {0x82, 0xAA}}));
}

TEST_F(HeadlessTest, WithoutAHandlerKeysGoToTheBiosBuffer) {
  auto pc = make("type aB\npress Enter\npress Left\n");
  // A word has the scan code in its high byte and the character in its low byte: 0x1E61 is scan
  // code 0x1E with 'a'. No frame is presented here, so the blocking read itself has to move the
  // script on past the releases.
  EXPECT_EQ(pc->biosKeyRead(), 0x1E61);
  EXPECT_EQ(pc->biosKeyRead(), 0x3042);
  EXPECT_EQ(pc->biosKeyRead(), 0x1C0D);
  EXPECT_EQ(pc->biosKeyRead(), 0x4B00);
  // The releases leave no words behind, so the buffer is empty and a peek gives 0.
  EXPECT_EQ(pc->biosKeyPeek(), 0);
}

TEST_F(HeadlessTest, WaitHoldsTheScriptForFrames) {
  auto pc = make("wait 3\npress Esc\n");
  pc->setKeyboardHandler(recordKey);
  // Polls between frames are delivery points too, but they do not make time pass (a first poll
  // of the buttons or the key buffer after a frame neither).
  int dx, dy;
  for (int i = 0; i < 10; ++i) pc->mouseMotion(dx, dy);
  pc->mouseButtons();
  pc->biosKeyPeek();
  EXPECT_TRUE(g_keys.empty());
  const auto got = frames(*pc, 4);
  // The polls above started the wait at frame 0, so Esc goes down in the third frame and up in the
  // fourth. Had a poll taken time, it would come earlier.
  EXPECT_EQ(got, (std::vector<Bytes>{{}, {}, {0x01}, {0x81}}));
}

TEST_F(HeadlessTest, LoopsWaitingForInputLetTimePass) {
  // A program that spins until a held key or button is let go sees it let go.
  auto pc = make("press Enter\nwait 5\nclick\nwait 5\npress a\n");
  pc->setKeyboardHandler(recordKey);
  pc->presentVideo(0, 1);
  ASSERT_EQ(g_keys, (Bytes{0x1C}));
  int spins = 0;
  // The limit of 100 keeps a key that is never released from hanging the test.
  while (g_keys.size() < 2 && spins < 100) {
    pc->pumpEvents();
    ++spins;
  }
  EXPECT_EQ(g_keys, (Bytes{0x1C, 0x9C}));
  // Unlike a first poll of the buttons, the first pumpEvents after a frame already waits for the
  // next one.
  EXPECT_EQ(spins, 1);
  // The first poll after a frame takes no time; each further one waits a frame.
  spins = 0;
  while (pc->mouseButtons() == 0 && spins < 100) ++spins;
  // The wait began in the frame that released Enter. The first poll sees that frame and the next
  // five wait a frame each, so the sixth poll finds the button down after five empty ones.
  EXPECT_EQ(spins, 5);
  spins = 0;
  while (pc->mouseButtons() != 0 && spins < 100) ++spins;
  EXPECT_EQ(spins, 0);  // held for the one frame the next poll waits
  // With the handler gone, the a that is still to come goes to the BIOS buffer, where the peek
  // below can find it.
  pc->setKeyboardHandler(nullptr);
  spins = 0;
  while (pc->biosKeyPeek() == 0 && spins < 100) ++spins;
  EXPECT_EQ(spins, 5);
  EXPECT_EQ(pc->biosKeyRead(), 0x1E61);
}

TEST_F(HeadlessTest, ConsoleKeyReadsTakeScriptKeys) {
  auto pc = make("wait 5\npress Enter\ntype yN\ndown Esc\n");
  // The read blocks through the wait of 5 frames and then returns the character, not the scan
  // code.
  EXPECT_EQ(pc->consoleReadKey(), 13);
  EXPECT_EQ(pc->consoleReadKey(), 'y');
  EXPECT_EQ(pc->consoleReadKey(), 'N');
  EXPECT_EQ(pc->consoleReadKey(), 27);
}

TEST_F(HeadlessTest, TheEndOfStandardInputCountsAsEsc) {
  auto pc = make("");
  // The child returns the key as its exit code, and replacing standard input there leaves the
  // parent's alone. With an empty script the read falls through to standard input, which ends at
  // once.
  EXPECT_EXIT(
      {
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        std::_Exit(pc->consoleReadKey());
      },
      ::testing::ExitedWithCode(27), "");
}

TEST_F(HeadlessTest, MouseMotionBringsTheProgramsPointerToTheScriptsPosition) {
  auto pc = make("mouse 110 90\nwait 1\nmouse 500 -5\nwait 1\nmouse 0 0\n");
  ASSERT_TRUE(pc->mouseReset());
  pc->mouseSetRatio(2);
  pc->mouseSetPosition(100, 100);  // a move asked for and not yet seen stays asked for
  int dx = 0, dy = 0;
  pc->mouseMotion(dx, dy);
  // The motion is the distance from the program's pointer to the script's position times the
  // ratio: (110 - 100) * 2 = 20 and (90 - 100) * 2 = -20.
  EXPECT_EQ(dx, 20);
  EXPECT_EQ(dy, -20);
  pc->mouseMotion(dx, dy);
  // Reading the motion uses it up, so a second read without a new move gives zero.
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  pc->presentVideo(0, 1);
  pc->mouseMotion(dx, dy);  // clamped to the screen
  // X 500 is clamped to 320, one past the last column, and Y -5 to 0, which gives 420 and -180.
  EXPECT_EQ(dx, (320 - 110) * 2);
  EXPECT_EQ(dy, (0 - 90) * 2);
  // The program moves its pointer itself: the next motion starts from there.
  pc->mouseSetPosition(50, 50);
  pc->presentVideo(0, 1);
  pc->mouseMotion(dx, dy);
  EXPECT_EQ(dx, -100);
  EXPECT_EQ(dy, -100);
}

TEST_F(HeadlessTest, ClicksHoldTheButtonForOneFrame) {
  auto pc = make("click\nclick right\n");
  ASSERT_TRUE(pc->mouseReset());
  std::vector<int> buttons;
  for (int i = 0; i < 4; ++i) {
    buttons.push_back(pc->mouseButtons());
    pc->presentVideo(0, 1);
  }
  // Left is bit 0 and right is bit 1. The second click begins in the frame that ends the first, so
  // no empty poll lies between them.
  EXPECT_EQ(buttons, (std::vector<int>{1, 2, 0, 0}));
}

TEST_F(HeadlessTest, NoMouseMakesTheDriverAbsent) {
  // A click in the script is still accepted without a mouse.
  EXPECT_FALSE(make("nomouse\nclick\n")->mouseReset());
  EXPECT_TRUE(make("click\n")->mouseReset());
}

TEST_F(HeadlessTest, SnapCapturesTheVisibleScreenThroughTheDac) {
  auto pc = make("snap frame\n");
  pc->setVideoMode(kModeGraphics);
  uint8_t* video = pc->videoMemory();
  for (int i = 0; i < kScreenBytes; ++i) video[i] = static_cast<uint8_t>(i % 4);
  // Four red, green, blue entries in the DAC's range of 0 to 63, one for each pixel value written
  // above.
  const uint8_t colours[] = {0, 0, 0, 63, 0, 0, 0, 32, 0, 1, 2, 63};
  pc->dacWrite(0, colours, 4);
  pc->presentVideo(0, kScreenHeight);
  const auto image = readPng(tree.path("captures/frame.png"));
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_EQ(image->width, 320);
  EXPECT_EQ(image->height, 200);
  // The same entries widened to 8 bits. They agree with v * 255 / 63 rounded down: 32 gives 129
  // and 1 gives 4.
  const uint8_t expected[] = {0, 0, 0, 255, 0, 0, 0, 129, 0, 4, 8, 255};
  // Eight pixels cover the four colours twice.
  for (int px = 0; px < 8; ++px) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(image->rgb[3 * px + c], expected[3 * (px % 4) + c]) << px << " " << c;
    }
  }
}

TEST_F(HeadlessTest, SnapInTextModeWritesTheTextScreen) {
  auto pc = make("snap text\n");
  ::testing::internal::CaptureStdout();
  // A line feed only moves down and a carriage return only goes to column 0, so both orders start
  // a new line. The tab after the six letters of Second fills up to column 8, hence two spaces in
  // the capture.
  pc->consoleWrite("Unable to create C:\\X\n\rSecond\tline\r\nthird");
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "Unable to create C:\\X\n\rSecond\tline\r\nthird");
  pc->pumpEvents();
  std::string expected = "Unable to create C:\\X\nSecond  line\nthird\n";
  // Rows 3 to 24 are blank and appear as empty lines, since trailing spaces are not written.
  for (int i = 3; i < 25; ++i) expected += "\n";
  EXPECT_EQ(tree.read("captures/text.txt"), expected);
}

TEST_F(HeadlessTest, SettingModeThirteenLoadsTheBiosPalette) {
  auto pc = make("");
  pc->setVideoMode(kModeGraphics);
  uint8_t dac[768];
  pc->dacRead(0, dac, 256);
  uint8_t bios[768];
  defaultVgaPalette(bios);
  EXPECT_EQ(std::vector<uint8_t>(dac, dac + 768), std::vector<uint8_t>(bios, bios + 768));
  // Spot checks of the BIOS colours: light blue, white, the first hue and the last black.
  const int checks[][4] = {{9, 21, 21, 63}, {15, 63, 63, 63}, {32, 0, 0, 63},
                           {40, 63, 0, 0},  {31, 63, 63, 63}, {255, 0, 0, 0}};
  // Each row is a palette index and its red, green and blue. These fixed values are needed because
  // the comparison above would also pass if both sides shared a mistake.
  for (const auto& c : checks) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(bios[3 * c[0]], c[1]);
    EXPECT_EQ(bios[3 * c[0] + 1], c[2]);
    EXPECT_EQ(bios[3 * c[0] + 2], c[3]);
  }
  EXPECT_EQ(pc->getVideoMode(), kModeGraphics);
}

// Writes to stderr because that is the stream the exit tests match.
void reportStop() {
  std::fputs("stop hook ran\n", stderr);
}

TEST_F(HeadlessTest, AnUsedUpScriptEndsTheProgramAfterAThousandPolls) {
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);  // the console line, where the check can see it
        installBackend(make("press Esc\n"));
        setStopHook(reportStop);
        backend().presentVideo(0, 1);  // Esc down
        backend().presentVideo(0, 1);  // Esc up: the script is used up
        for (int i = 0; i < kPollsAfterScript - 1; ++i) {
          // Two kinds of poll alternate to show that they count towards one shared limit.
          if (i % 2)
            backend().pumpEvents();
          else
            backend().waitRetraceStart();
        }
        std::fputs("survived 999\n", stderr);
        backend().mouseButtons();
        std::fputs("still running\n", stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(kExitScriptExhausted),
      "survived 999\nstop hook ran\ninput script exhausted\n$");
}

TEST_F(HeadlessTest, WithoutAScriptTheProgramEndsToo) {
  // An empty script is used up from the start. Twice the limit is plenty, and reaching the exit
  // with 0 fails the test.
  EXPECT_EXIT(
      {
        installBackend(make(""));
        for (int i = 0; i < 2 * kPollsAfterScript; ++i) backend().biosKeyPeek();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(kExitScriptExhausted), "");
}

TEST_F(HeadlessTest, ACaptureThatCannotBeWrittenStopsTheRun) {
  // A plain file in the place of the directory makes creating it fail, even for a user whom
  // permissions would not stop.
  tree.file("captures", "a file, not a directory");
  EXPECT_EXIT(
      {
        installBackend(make("snap x\n"));
        backend().pumpEvents();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(kExitCaptureFailed),
      "snap x: cannot create .*captures: Not a directory");
}

TEST(HeadlessOptionsTest, FromTheEnvironment) {
  testing_tree::TempTree tree;
  tree.file("in.txt", "wait 2\npress Space\n");
  tree.file("bad.txt", "wait 2\nhop\n");
  ::setenv("TARNIX_INPUT", tree.path("in.txt").c_str(), 1);
  ::setenv("TARNIX_CAPTURE", tree.path("snaps").c_str(), 1);
  auto options = headlessOptionsFromEnvironment();
  ASSERT_TRUE(options) << options.error().message;
  EXPECT_EQ(options->captureDirectory, tree.path("snaps"));
  // The wait is one step and the press is three.
  EXPECT_EQ(options->script.steps.size(), 4u);
  ::setenv("TARNIX_INPUT", tree.path("bad.txt").c_str(), 1);
  options = headlessOptionsFromEnvironment();
  ASSERT_FALSE(options);
  // The message gives the path as set in the environment and the line within the file, here the
  // second.
  EXPECT_EQ(options.error().message, tree.path("bad.txt") + ":2: unknown command 'hop'");
  ::setenv("TARNIX_INPUT", tree.path("none.txt").c_str(), 1);
  options = headlessOptionsFromEnvironment();
  ASSERT_FALSE(options);
  EXPECT_EQ(options.error().message,
            "TARNIX_INPUT: cannot read " + tree.path("none.txt") + ": No such file or directory");
  ::unsetenv("TARNIX_INPUT");
  ::unsetenv("TARNIX_CAPTURE");
  options = headlessOptionsFromEnvironment();
  ASSERT_TRUE(options);
  // With neither variable set there is no error: the script is empty and captures go to the
  // current directory.
  EXPECT_TRUE(options->script.steps.empty());
  EXPECT_EQ(options->captureDirectory, ".");
}

}  // namespace
}  // namespace pc
