// The text viewer: what a box shows of a file, scrolling to either end, cutting wide lines, the
// three buttons and the keys that move between them, and files beyond the line table.

#include "screens/text_viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "screen_fixture.h"
#include "screenlib/mouse.h"
#include "script/script.h"

namespace {

using screen_test::kTextColour;
using screen_test::ScreenFixture;

// A box of 10 rows (fontHeight 10) and 180 pixels; rows are drawn from y 33 on, 10 apart.
std::string Keys(int boxXEnd = 200, int boxYEnd = 120) {
  return "BoxXStart=20\nBoxXEnd  =" + std::to_string(boxXEnd) +
         "\nBoxYStart=20\nBoxYEnd  =" + std::to_string(boxYEnd) +
         "\nDownXPos =20\nDownYPos =160\nUpXPos   =100\nUpYPos   =160\n"
         "ExitX    =200\nExitY    =160\n";
}

int RowY(int i) {
  return 20 + 13 + i * 10;
}

// Lines "L0001" to "L<count>", each ended with CR LF.
std::string NumberedLines(int count) {
  std::string text;
  char line[16];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(line, sizeof line, "L%04d\r\n", i);
    text += line;
  }
  return text;
}

class ViewerTest : public ScreenFixture {
 protected:
  void StartWithFile(const std::string& fileBytes, const std::string& input,
                     const std::string& keys = Keys()) {
    WriteHostFile('R', "README.TXT", fileBytes);
    Start(keys, input);
  }
  // The line shown on row i of the last frame.
  std::string scriptRow(int i) const { return Text(LastFrame(), RowY(i), kTextColour); }
};

TEST_F(ViewerTest, ShortFileShowsWholeAndDoesNotScroll) {
  StartWithFile(NumberedLines(3),
                "wait 2\npress Down\nwait 2\npress PgDn\nwait 2\npress Up\nwait 2\npress Esc\n");
  ViewTextFile("R:\\README.TXT");
  EXPECT_EQ(scriptRow(0), "L0001");
  EXPECT_EQ(scriptRow(1), "L0002");
  EXPECT_EQ(scriptRow(2), "L0003");
  EXPECT_EQ(scriptRow(3), "");
}

struct ScrollCase {
  const char* name;
  const char* input;
  const char* firstRow;
  const char* lastRow;
};

TEST_F(ViewerTest, ScrollingStopsAtEitherEnd) {
  // 30 lines in 10 rows: the first line shown goes from L0001 to L0021 and no further.
  const ScrollCase cases[] = {
      {"nothing pressed", "wait 3\npress Esc\n", "L0001", "L0010"},
      {"Down held to the end", "wait 2\ndown Down\nwait 40\nup Down\nwait 2\npress Esc\n", "L0021",
       "L0030"},
      {"Page Down held to the end", "wait 2\ndown PgDn\nwait 40\nup PgDn\nwait 2\npress Esc\n",
       "L0021", "L0030"},
      {"down and back up past the start",
       "wait 2\ndown Down\nwait 40\nup Down\nwait 2\ndown Up\nwait 40\nup Up\nwait 2\npress Esc\n",
       "L0001", "L0010"},
      {"Page Up at the start", "wait 2\ndown PgUp\nwait 5\nup PgUp\nwait 2\npress Esc\n", "L0001",
       "L0010"},
      {"holding Enter on LineDown", "wait 3\ndown Enter\nwait 40\nup Enter\nwait 2\npress Esc\n",
       "L0021", "L0030"},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    StartWithFile(NumberedLines(30), c.input);
    ViewTextFile("R:\\README.TXT");
    EXPECT_EQ(scriptRow(0), c.firstRow);
    EXPECT_EQ(scriptRow(9), c.lastRow);
    EXPECT_EQ(Text(LastFrame(), RowY(10), kTextColour), "");
  }
}

TEST_F(ViewerTest, OneLineMovesPerFrameWhileAKeyIsHeld) {
  StartWithFile(NumberedLines(30), "wait 2\ndown Down\nwait 12\nup Down\nwait 2\npress Esc\n");
  ViewTextFile("R:\\README.TXT");
  // Between two consecutive frames the text moves by one line at most.
  int previous = 1;
  for (std::size_t n = 1; n <= FrameCount(); ++n) {
    const std::string first = Text(FrameAt(n), RowY(0), kTextColour);
    ASSERT_EQ(first.size(), 5u) << "frame " << n;
    const int line = std::stoi(first.substr(1));
    EXPECT_LE(line - previous, 1) << "frame " << n;
    previous = line;
  }
  EXPECT_GT(previous, 1);
}

TEST_F(ViewerTest, WideLinesKeepAtLeastTwentyCharacters) {
  Start("", "");
  // Measured with the test font: 6 pixels a character, a line end included.
  struct Case {
    int lineCharacters;  // before the line end
    int boxWidth;
    int shown;
  };
  const Case cases[] = {
      {10, 100, 11},  // 66 pixels with its line end: shown whole
      {16, 100, 17},  // 102 pixels, but shorter than 20 characters: never cut
      {40, 100, 20},  // 16 would fit, but no cut keeps fewer than 20
      {40, 200, 33},  // 198 < 200
      {49, 301, 50},  // 300 < 301: whole
      {49, 300, 49},  // 300 is not narrower than 300: cut
      {19, 10, 20},   // 20 characters with its line end: whole
      {20, 10, 20},   // cut to 20 however narrow the box
      {0, 5, 1},      // an empty line is its line end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lineCharacters << " characters in " << c.boxWidth);
    std::string line(static_cast<std::size_t>(c.lineCharacters), 'x');
    line += '\n';
    EXPECT_EQ(viewerLineCharacters(line.c_str(), c.boxWidth), c.shown);
  }
}

TEST_F(ViewerTest, WideLineIsCutAtTwentyCharactersInANarrowBox) {
  StartWithFile("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\r\nshort\r\n", "wait 3\npress Esc\n",
                Keys(120));  // 100 pixels: 16 characters would fit
  ViewTextFile("R:\\README.TXT");
  EXPECT_EQ(scriptRow(0), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(scriptRow(1), "short");
}

TEST_F(ViewerTest, RightMovesThePointerThroughTheThreeButtons) {
  // LineDown is 48 pixels wide at (20, 160); LineUp at 100 and EXIT at 200.
  struct Case {
    int rights;
    int x;
    int y;
  };
  const Case cases[] = {{0, 44, 165}, {1, 105, 165}, {2, 205, 165}, {3, 205, 165}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rights);
    TearDown();
    SetUp();
    std::string input = "wait 2\n";
    for (int i = 0; i < c.rights; ++i) input += "press Right\nwait 2\n";
    StartWithFile(NumberedLines(3), input + "press Esc\n");
    ViewTextFile("R:\\README.TXT");
    EXPECT_EQ(mouseX, c.x);
    EXPECT_EQ(mouseY, c.y);
    EXPECT_EQ(PointerIn(LastFrame()), std::make_pair(c.x, c.y));
  }
}

TEST_F(ViewerTest, LeftFromTheButtonUnderThePointer) {
  // Hovering EXIT selects it, so Left goes on to LineUp.
  StartWithFile(NumberedLines(3), "wait 2\nmouse 210 165\nwait 3\npress Left\nwait 2\npress Esc\n");
  ViewTextFile("R:\\README.TXT");
  EXPECT_EQ(mouseX, 105);
  EXPECT_EQ(mouseY, 165);
}

TEST_F(ViewerTest, ExitIsLeftByClickOrKeyboard) {
  const char* inputs[] = {
      "wait 2\nmouse 210 165\nwait 2\nclick\n",
      "wait 2\npress Right\nwait 2\npress Right\nwait 2\npress Enter\n",
      "wait 2\npress Esc\n",
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    TearDown();
    SetUp();
    StartWithFile(NumberedLines(30), input);
    ViewTextFile("R:\\README.TXT");
    // Back from the viewer: the text had not moved.
    EXPECT_EQ(scriptRow(0), "L0001");
  }
}

TEST_F(ViewerTest, EmptyFileShowsAnEmptyBox) {
  StartWithFile("", "wait 2\npress Down\nwait 2\npress Esc\n");
  ViewTextFile("R:\\README.TXT");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(scriptRow(i), "") << i;
  EXPECT_EQ(Text(LastFrame(), 160, screen_test::kActiveColour), "LineDown");
}

TEST_F(ViewerTest, BoxLowerThanOneLineShowsNothing) {
  StartWithFile(NumberedLines(5), "wait 2\npress Esc\n", Keys(200, 29));
  ViewTextFile("R:\\README.TXT");
  EXPECT_EQ(scriptRow(0), "");
}

TEST_F(ViewerTest, FileBeyondTheTableShowsItsFirstLines) {
  StartWithFile(NumberedLines(kLineRows + 5),
                "wait 2\ndown PgDn\nwait 2100\nup PgDn\nwait 2\npress Esc\n");
  ViewTextFile("R:\\README.TXT");
  EXPECT_EQ(viewerLines.count, kLineRows);
  EXPECT_EQ(scriptRow(0), "L1991");
  EXPECT_EQ(scriptRow(9), "L2000");
}

TEST_F(ViewerTest, MissingFileStopsTheProgram) {
  Start(Keys(), "");
  EXPECT_EXIT(ViewTextFile("R:\\NOTHERE.TXT"), ::testing::ExitedWithCode(255), "");
}

}  // namespace
