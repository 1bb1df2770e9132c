// The progress screen of an installation: the bar and percentage arithmetic, and the install
// text's pages turning with the bytes installed.

#include "screens/progress_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "screen_fixture.h"
#include "screenlib/gfx.h"
#include "screens/screen_routines.h"
#include "script/script.h"
#include "script/values.h"

namespace {

using screen_test::ScreenFixture;

// Installed bytes are cut to whole KB first: 1023 bytes of 1 KB count as nothing, while 51200
// bytes of 100 KB are 50 percent and fill 97 of the 195 pixels. A total of 0 KB counts as
// finished.
TEST(ProgressArithmetic, BarsAndPercentage) {
  struct Case {
    uint32_t fileBytes, fileSize, installedBytes, totalKB;
    uint32_t fileFill, totalFill, percent;
  };
  const Case cases[] = {
      {0, 1000, 0, 100, 0, 0, 0},
      {500, 1000, 51200, 100, 97, 97, 50},
      {1000, 1000, 102400, 100, 195, 195, 100},
      // Nothing to divide by: full.
      {0, 1, 0, 0, 195, 195, 100},
      {0, 0, 500, 0, 195, 195, 100},
      // Divisions truncate at every step.
      {3, 7, 1023, 1, 65, 0, 0},
  };
  for (const Case& c : cases) {
    // Reset first, so that the length set next is the one the functions below work with.
    resetProgressScreenForTest();
    progressGeometry.length = 195;
    EXPECT_EQ(fileFill(c.fileBytes, c.fileSize), c.fileFill) << c.fileBytes << "/" << c.fileSize;
    EXPECT_EQ(totalFill(c.installedBytes, c.totalKB), c.totalFill)
        << c.installedBytes << "/" << c.totalKB;
    EXPECT_EQ(percentComplete(c.installedBytes, c.totalKB), c.percent)
        << c.installedBytes << "/" << c.totalKB;
  }
}

class InstallTextTest : public ScreenFixture {};

// The expected picture is the same words drawn on row 129, 9 below namePos. The share is not
// capped at 100: 0xFFFFFFFF bytes are 4194303 whole KB, and 4194303 * 100 / 1 still fits 32 bits.
TEST_F(InstallTextTest, ThePercentageIsTheCompletedShareAndTheWordCompleteUnderTheName) {
  Start("#text InstallText\n20\n15\nFirst page\n#endtext\n", "wait 100\n");
  resetProgressScreenForTest();
  progressGeometry.length = 195;
  progressGeometry.namePos = 120;
  install1Colour = 201;
  struct Case {
    uint32_t installedBytes, totalKB;
    const char* text;
  };
  const Case cases[] = {
      {0, 100, "0% COMPLETE"},
      {7 * 1024, 100, "7% COMPLETE"},
      {51200, 100, "50% COMPLETE"},
      {0, 0, "100% COMPLETE"},
      {0xFFFFFFFFu, 1, "419430300% COMPLETE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::memset(gfxFrame, 0, kGfxFrameBytes);
    // Colour 0 would not show on the cleared frame, so the comparison holds only if drawPercentage
    // selects install1Colour itself.
    drawColour = 0;
    drawPercentage(c.installedBytes, c.totalKB);
    std::vector<uint8_t> drawn(gfxFrame, gfxFrame + kGfxFrameBytes);
    std::memset(gfxFrame, 0, kGfxFrameBytes);
    drawColour = 201;
    DrawCentredLine(129, c.text);
    const std::vector<uint8_t> expected(gfxFrame, gfxFrame + kGfxFrameBytes);
    // Two blank frames would compare equal, so the expected one must have pixels in it.
    EXPECT_GT(std::count(expected.begin(), expected.end(), 201), 0);
    EXPECT_EQ(drawn, expected);
  }
}

TEST_F(InstallTextTest, TheInstallTextTurnsItsPageOnceAPagesShareIsInstalled) {
  Start("#text InstallText\n20\n15\nFirst page\n<NEXT>\n20\n15\nSecond page\n#endtext\n",
        "wait 100\n");
  resetProgressScreenForTest();
  const uint32_t totalKB = 100;  // two pages: 50 KB each
  AdvanceInstallText(0, totalKB);
  EXPECT_EQ(installTextPages.firstPage, 0);
  EXPECT_EQ(installTextPages.pageStart, 0);
  AdvanceInstallText(50 * 1024, totalKB);
  EXPECT_EQ(installTextPages.pageStart, 0) << "exactly a share does not turn";
  // 51 KB is past the share of 50 KB, so the page turns and pageStart moves to the row of the
  // <NEXT> line.
  AdvanceInstallText(51 * 1024, totalKB);
  ASSERT_GT(installTextPages.pageStart, 0);
  EXPECT_TRUE(startsWithIgnoreCase(scriptLines.rows[installTextPages.pageStart].data(), "<NEXT>"));
  EXPECT_EQ(installTextPages.turnedAtBytes, 51u * 1024) << "the share counts from the turn";
  // The next call comes 60 KB after the turn, more than another share, so only the lack of a third
  // page keeps pageStart on this row.
  const int second = installTextPages.pageStart;
  // The last page stays once it is reached.
  AdvanceInstallText((51 + 60) * 1024, totalKB);
  EXPECT_EQ(installTextPages.pageStart, second);
  EXPECT_TRUE(startsWithIgnoreCase(scriptLines.rows[installTextPages.pageEnd].data(), "#endtext"));
}

// The new run counts from 0 again, below the 51 KB of the old turn, so that mark has to go along
// with the page. 50 KB is then exactly one share, which does not turn.
TEST_F(InstallTextTest, ARestartedRunBeginsAgainAtTheFirstPage) {
  Start("#text InstallText\n20\n15\nFirst page\n<NEXT>\n20\n15\nSecond page\n#endtext\n",
        "wait 100\n");
  resetProgressScreenForTest();
  AdvanceInstallText(0, 100);
  AdvanceInstallText(51 * 1024, 100);
  ASSERT_GT(installTextPages.pageStart, 0);
  restartInstallText();
  AdvanceInstallText(0, 100);
  EXPECT_EQ(installTextPages.pageStart, 0);
  // The share of the new run counts from its own start.
  AdvanceInstallText(50 * 1024, 100);
  EXPECT_EQ(installTextPages.pageStart, 0);
}

}  // namespace
