// The install-path screen: the drives offered and where their labels stand, the keys that move
// between them, clicking a drive to edit the path on it, update mode's rule, and what the
// screen does with a type, a path variable or a path that is not what the script promises.

#include "screens/install_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screen_fixture.h"
#include "screenlib/mouse.h"
#include "script/script.h"
#include "script/values.h"

namespace {

using screen_test::DriveSetup;
using screen_test::kActiveColour;
using screen_test::kPassiveColour;
using screen_test::kTextColour;
using screen_test::kWarningColour;
using screen_test::ScreenFixture;

constexpr uint64_t kMiB = 1024 * 1024;

// fontHeight 10: Line1 on row 56, Line2 on 69, Line3 on 81, Line4 on 98, the drives (or Line6)
// on 111, Line5 on 128; the path is edited at (40, 150); EXIT stands at (150, 180).
constexpr int kLine1Y = 56;
constexpr int kLine2Y = 69;
constexpr int kLine3Y = 81;
constexpr int kLine4Y = 98;
constexpr int kDrivesY = 111;
constexpr int kLine5Y = 128;
constexpr int kPathY = 150;

// The type needs 500 MB and is titled Complete, the values that the %s of Line2 and Line1 take.
// Both parameters go in as they are, so a line break in one would start another script line.
std::string Script(const std::string& path = "c:\\games", const std::string& line1 = "Install %s") {
  return "#set type=full\n#set path=" + path +
         "\n#type full ^Complete ^full.lst ^500\n"
         "Line1=" +
         line1 +
         "\nLine2=Needs %s\nLine3=Drive %c has %sMB\nLine4=Choose a drive\n"
         "Line5=Edit the path\nLine6=No room\n"
         "PathX    =40\nPathY    =150\nmaxpixels=200\nExitX    =150\nExitY    =180\n"
         "#dialog path_InCorrect\n30\nBad name\n#B OK 1\n#enddialog\n";
}

// Drives has to run before Start, which builds the machine from that list.
class InstallPathTest : public ScreenFixture {
 protected:
  // Drives C:, D:, E: ... with these sizes; C: always gets one, so the host's free space never
  // decides what is offered.
  void Drives(const std::vector<std::pair<char, uint64_t>>& sizes) {
    for (const auto& [letter, bytes] : sizes) AddDrive(DriveSetup{letter, bytes, false});
  }
  // Reads one colour at a time, left to right. Neighbouring labels stay separate words: C: at 145
  // has its colon at 151 and the next label starts at 160, a gap of 9, neither the font's step of
  // 6 nor the 12 of a blank.
  std::vector<screen_test::DrawnWord> DriveLabels(uint8_t colour) const {
    return Words(LastFrame(), kDrivesY, colour);
  }
};

// Labels stand 15 pixels apart with their left edges centred on 160: 160 - 15 * (3 - 1) / 2 = 145.
// G: has less than the 500 MB needed, so it is not offered.
TEST_F(InstallPathTest, ThreeDrivesStandCentredOnMidx) {
  Drives({{'C', 600 * kMiB}, {'E', 600 * kMiB}, {'F', 600 * kMiB}, {'G', 100 * kMiB}});
  Start(Script(), "wait 3\npress Esc\n");
  ChooseInstallPath("type", "path");
  // The pointer starts on C:, so C: is drawn active and its line tells its room.
  using W = screen_test::DrawnWord;
  EXPECT_EQ(DriveLabels(kActiveColour), (std::vector<W>{{145, "C:"}}));
  EXPECT_EQ(DriveLabels(kPassiveColour), (std::vector<W>{{160, "E:"}, {175, "F:"}}));
  EXPECT_EQ(Text(LastFrame(), kLine1Y, kPassiveColour), "Install Complete");
  EXPECT_EQ(Text(LastFrame(), kLine2Y, kPassiveColour), "Needs 500MB");
  EXPECT_EQ(Text(LastFrame(), kLine3Y, kPassiveColour), "Drive C has 600MB");
  EXPECT_EQ(Text(LastFrame(), kLine4Y, kTextColour), "Choose a drive");
  EXPECT_EQ(Text(LastFrame(), 180, kPassiveColour), "EXIT");
}

// Left finds no drive to go to, so the pointer ends on EXIT, and Enter there leaves the path as it
// was. EXIT is four glyphs of 6 pixels, which puts its centre 12 right of 150.
TEST_F(InstallPathTest, NoDriveWithRoomLeavesOnlyExit) {
  Drives({{'C', 100 * kMiB}});
  Start(Script(), "wait 3\npress Left\nwait 2\npress Enter\n");
  ChooseInstallPath("type", "path");
  EXPECT_EQ(Text(LastFrame(), kDrivesY, kWarningColour), "No room");
  EXPECT_EQ(Text(LastFrame(), 180, kActiveColour), "EXIT");
  // EXIT's anchor is its centre.
  EXPECT_EQ(PointerIn(LastFrame()), std::make_pair(150 + 12, 185));
  EXPECT_EQ(GetVariable("path"), std::string("c:\\games"));
}

struct KeyCase {
  const char* keys;
  int x;
  int y;
};

// Left and Right stop at the ends instead of wrapping, with EXIT behind the last drive. Down goes
// from C: straight to EXIT, while Up from EXIT lands on the last drive, not on the one left
// before.
TEST_F(InstallPathTest, ArrowKeysMoveThePointerBetweenDrivesAndExit) {
  // Anchors: C: (147, 116), E: (162, 116), F: (177, 116), EXIT (162, 185).
  const KeyCase cases[] = {
      {"", 147, 116},
      {"Right", 162, 116},
      {"Right Right", 177, 116},
      {"Right Right Right", 162, 185},
      {"Right Right Right Right", 162, 185},
      {"Left", 147, 116},
      {"Down", 162, 185},
      {"Down Up", 177, 116},
      {"Down Left Left", 162, 116},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.keys);
    // Each case needs a fresh fixture: SetUp empties the drive list, which would otherwise carry
    // over, and TearDown clears what the previous screen left behind.
    TearDown();
    SetUp();
    Drives({{'C', 600 * kMiB}, {'E', 600 * kMiB}, {'F', 600 * kMiB}});
    std::string input = "wait 2\n";
    std::string keys = c.keys;
    for (std::size_t at = 0; at < keys.size();) {
      // find gives npos behind the last key, which min turns into the end of the text. For "Down
      // Up" the ends are 4 and 7, and at then becomes 8, past the size of 7, which ends the loop.
      const std::size_t end = std::min(keys.find(' ', at), keys.size());
      input += "press " + keys.substr(at, end - at) + "\nwait 2\n";
      at = end + 1;
    }
    Start(Script(), input + "press Esc\n");
    ChooseInstallPath("type", "path");
    EXPECT_EQ(mouseX, c.x);
    EXPECT_EQ(mouseY, c.y);
  }
}

// x 172 lies inside the D: label, which covers 168 to 178. The first Esc drops the edit and the
// second leaves the screen.
TEST_F(InstallPathTest, ClickingADriveEditsThePathOnItAndEscGoesBack) {
  Drives({{'C', 600 * kMiB}, {'D', 600 * kMiB}});
  // Two drives: C: at 153, D: at 168.
  Start(Script(), "wait 2\nmouse 172 116\nwait 2\nclick\nwait 5\npress Esc\nwait 5\npress Esc\n");
  ChooseInstallPath("type", "path");
  // The entry is gone from the last frame, so the earlier frames are searched for it.
  EXPECT_TRUE(AnyFrameShows(kPathY, kActiveColour, "d:\\games"));
  EXPECT_TRUE(AnyFrameShows(kLine5Y, kTextColour, "Edit the path"));
  EXPECT_EQ(GetVariable("path"), std::string("c:\\games"));
  // Back on the drive row, with the pointer still on D:.
  EXPECT_EQ(Text(LastFrame(), kDrivesY, kActiveColour), "D:");
  EXPECT_EQ(Text(LastFrame(), kDrivesY, kPassiveColour), "C:");
  EXPECT_EQ(Text(LastFrame(), kLine3Y, kPassiveColour), "Drive D has 600MB");
}

// The typed text follows d:\games and ends in a backslash, which is dropped before the path is
// stored. Accepting the path also ends the screen, so the input needs no Esc.
TEST_F(InstallPathTest, EnterInTheEntryStoresTheEditedPath) {
  Drives({{'C', 600 * kMiB}, {'D', 600 * kMiB}});
  Start(Script(),
        "wait 2\nmouse 172 116\nwait 2\nclick\nwait 5\ntype \\new\\\nwait 2\npress Enter\n");
  ChooseInstallPath("type", "path");
  EXPECT_EQ(GetVariable("path"), std::string("d:\\games\\new"));
}

TEST_F(InstallPathTest, KeyboardAloneWithoutAMouse) {
  Drives({{'C', 600 * kMiB}, {'D', 600 * kMiB}});
  Start(Script(),
        "nomouse\nwait 2\npress Right\nwait 2\npress Enter\nwait 5\npress End\nwait 2\n"
        "type 2\nwait 2\npress Enter\n");
  ASSERT_EQ(mousePresent, 0);
  ChooseInstallPath("type", "path");
  EXPECT_EQ(GetVariable("path"), std::string("d:\\games2"));
}

struct UpdateCase {
  const char* name;
  int update;
  uint64_t cBytes;
  uint64_t eBytes;
  const char* offered;  // drive labels left to right, "|" between them
};

// Update mode asks for 2048 KB and ignores the type's 500 MB, so the 2047 KB of E: in the first
// case are just too few. With the flag at 0 the same 2048 KB fall short.
TEST_F(InstallPathTest, UpdateModeOffersEveryDriveWith2048Kilobytes) {
  const UpdateCase cases[] = {
      {"update: 2048 KB is enough whatever the type needs", 1, 2048 * 1024, 2047 * 1024, "C:"},
      {"update: a drive with room for the type too", 1, 600 * kMiB, 2 * kMiB, "C:|E:"},
      {"install: 2048 KB is not enough for 500 MB", 0, 2048 * 1024, 600 * kMiB, "E:"},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Drives({{'C', c.cBytes}, {'E', c.eBytes}});
    Start(Script(), "nomouse\nwait 3\npress Esc\n");
    updateFlag = c.update;
    ChooseInstallPath("type", "path");
    std::vector<screen_test::DrawnWord> labels = DriveLabels(kActiveColour);
    for (const auto& w : DriveLabels(kPassiveColour)) labels.push_back(w);
    // The active label was read first wherever it stands, so sorting by x restores the order on
    // the screen.
    std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    std::string offered;
    for (const auto& w : labels) offered += (offered.empty() ? "" : "|") + w.text;
    EXPECT_EQ(offered, c.offered);
  }
}

// An unknown type gives an empty title and an empty size, and a drive of 1 MB is enough for it.
// The blank after Install draws nothing, so the text read back ends at the word.
TEST_F(InstallPathTest, TypeThatIsNotFoundHasNoTitleAndNeedsNoRoom) {
  Drives({{'C', 1 * kMiB}});
  Start(Script(), "wait 3\npress Esc\n");
  ChooseInstallPath("nosuch", "path");
  EXPECT_EQ(Text(LastFrame(), kLine1Y, kPassiveColour), "Install");
  EXPECT_EQ(Text(LastFrame(), kLine2Y, kPassiveColour), "Needs MB");
  EXPECT_EQ(Text(LastFrame(), kDrivesY, kActiveColour), "C:");
}

TEST_F(InstallPathTest, PathVariableThatIsNotFoundStoresNothing) {
  Drives({{'C', 600 * kMiB}});
  Start(Script(), "wait 2\nclick\nwait 5\ntype x\nwait 2\npress Enter\n");
  ChooseInstallPath("type", "nosuch");
  EXPECT_TRUE(AnyFrameShows(kPathY, kActiveColour, "c:\\"));
  EXPECT_EQ(findVariable("nosuch"), nullptr);
  EXPECT_EQ(GetVariable("path"), std::string("c:\\games"));
}

// The clicked drive replaces the letter the path has, and a missing backslash is put in behind it:
// c:games becomes d:\games. Upper case in the directory stays.
TEST_F(InstallPathTest, PathWithoutADriveIsPutOnTheClickedDrive) {
  struct Case {
    const char* path;
    const char* edited;
    const char* typed = "";  // a root alone is not taken
  };
  const Case cases[] = {{"games", "d:\\games"},
                        {"\\games", "d:\\games"},
                        {"c:games", "d:\\games"},
                        {"C:\\GAMES", "d:\\GAMES"},
                        {"", "d:\\games", "games"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TearDown();
    SetUp();
    Drives({{'C', 600 * kMiB}, {'D', 600 * kMiB}});
    Start(Script(c.path), "wait 2\nmouse 172 116\nwait 2\nclick\nwait 5\n" +
                              (*c.typed ? std::string("type ") + c.typed + "\nwait 2\n" : "") +
                              "press Enter\n");
    ChooseInstallPath("type", "path");
    EXPECT_EQ(GetVariable("path"), std::string(c.edited));
  }
}

// The first %s takes the title and %% becomes one percent sign; what follows, a second %s
// included, is copied. The final bar is a drawn character, not the separator Text puts between
// words.
TEST_F(InstallPathTest, StrayConversionsInALineFormatStandAsWritten) {
  Drives({{'C', 600 * kMiB}});
  Start(Script("c:\\games", "%s: 100%% %d %s %n %-10s|"), "wait 3\npress Esc\n");
  ChooseInstallPath("type", "path");
  EXPECT_EQ(Text(LastFrame(), kLine1Y, kPassiveColour), "Complete: 100% %d %s %n %-10s|");
}

}  // namespace
