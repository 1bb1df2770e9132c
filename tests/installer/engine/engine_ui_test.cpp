// The engine on its own interface: what an installation run reports to the user interface, and
// a quit confirmed there stopping the run. A recording interface stands in for the screens.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/install_files.h"
#include "engine/ui.h"
#include "engine_fixture.h"
#include "fixture_archive.h"

namespace {

namespace fs = std::filesystem;

// Records each call as a word; answers every question with "no" unless told to quit after a
// given number of copy frames.
class RecordingUi final : public EngineUi {
 public:
  // Counts from 1; 0 means never quit. It is compared with the size of frames, which expand and
  // unchanged frames also add to, so in a run that mixes them it is not a count of copy frames
  // alone.
  int quitAtCopyFrame = 0;
  std::vector<std::string> calls;
  std::vector<InstallProgress> frames;

  int showDialog(const char* header) override {
    calls.push_back(std::string("dialog ") + header);
    return 0;
  }
  void askPassword(const char*, char*, int) override { calls.push_back("password"); }
  void waitForRelease() override { calls.push_back("release"); }
  void showWaitMessage(const char* text, bool) override {
    calls.push_back(std::string("wait ") + text);
  }
  void startProgress() override { calls.push_back("startProgress"); }
  void startFile() override { calls.push_back("startFile"); }
  void startCopy() override { calls.push_back("startCopy"); }
  bool showCopyFrame(const InstallProgress& p) override {
    calls.push_back("copy");
    // Stored before the comparison, so that a setting of 1 quits on the very first frame.
    frames.push_back(p);
    return quitAtCopyFrame > 0 && static_cast<int>(frames.size()) == quitAtCopyFrame;
  }
  void startExpandFrame() override { calls.push_back("startExpand"); }
  bool finishExpandFrame(const InstallProgress& p) override {
    calls.push_back("expand");
    frames.push_back(p);
    return false;
  }
  void showUnchangedFrame(const InstallProgress& p) override {
    calls.push_back("unchanged");
    frames.push_back(p);
  }
};

class EngineUiTest : public fixture::EngineTest {
 protected:
  // The base SetUp ends in Restart, which installs the real screens, so the recorder has to be set
  // after it. A test here that calls Restart must set it again.
  void SetUp() override {
    EngineTest::SetUp();
    LoadScript(fixture::EngineScript());
    setEngineUi(ui);
  }
  // A member, so each test starts with empty records and the recorder outlives the fixture's
  // TearDown.
  RecordingUi ui;
};

// 600000 bytes are copied in blocks of at most 262144: two full ones and a last one of 75712,
// hence three copy frames after a single startFile and startCopy.
TEST_F(EngineUiTest, APlainFileReportsOneFrameABlockWithTheRunsNumbers) {
  WriteFile(cd() / "BIG.DAT", fixture::MakeBytes(600000, 1));
  WriteLines(cd() / "FULL.LST", "BIG.DAT\n");
  // A confirmed quit leaves this at 0, so each test sets it before its run and does not rely on
  // what the last one left.
  continueFlag = 1;
  ASSERT_EQ(InstallFiles("installtype", "installpath"), 1);

  // The dialog header arrives as the whole script line, with its line end.
  const std::vector<std::string> expected = {
      "release",   "startProgress", "dialog #dialog scanningDialog1\n",
      "startFile", "startCopy",     "copy",
      "copy",      "copy",          "release",
      "release"};
  EXPECT_EQ(ui.calls, expected);
  ASSERT_EQ(ui.frames.size(), 3u);
  // Running totals, not block sizes. With a single file in the list, the bytes of the file and of
  // the whole run stay equal.
  const uint32_t blocks[] = {262144, 524288, 600000};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ui.frames[i].fileBytes, blocks[i]) << i;
    EXPECT_EQ(ui.frames[i].installedBytes, blocks[i]) << i;
    EXPECT_EQ(ui.frames[i].fileSize, 600000u);
    EXPECT_EQ(ui.frames[i].currentName.view(), "BIG.DAT");
  }
  // Whole kilobytes, rounded down: 600000 >> 10 is 585.
  EXPECT_EQ(ui.frames[0].totalKB, 600000u >> 10);
}

TEST_F(EngineUiTest, AQuitConfirmedDuringACopyEndsTheRunAfterThatBlock) {
  WriteFile(cd() / "BIG.DAT", fixture::MakeBytes(600000, 1));
  WriteFile(cd() / "NEXT.DAT", fixture::MakeBytes(10, 2));
  WriteLines(cd() / "FULL.LST", "BIG.DAT\nNEXT.DAT\n");
  ui.quitAtCopyFrame = 1;
  continueFlag = 1;
  // InstallFiles returns 1 after a quit as well; only continueFlag tells the two endings apart.
  ASSERT_EQ(InstallFiles("installtype", "installpath"), 1);
  EXPECT_EQ(continueFlag, 0);
  EXPECT_EQ(ui.frames.size(), 1u);
  // The block in hand is written in full before the run ends, and the partial file stays on the
  // disk. NEXT.DAT, second in the list, is never created.
  EXPECT_EQ(fs::file_size(c() / "GAME" / "BIG.DAT"), 262144u);
  EXPECT_FALSE(fs::exists(c() / "GAME" / "NEXT.DAT"));
}

}  // namespace
