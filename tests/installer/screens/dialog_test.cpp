// Dialog blocks: reading a block's lines, the layout of text and buttons, the colour a plain line
// inherits, the keys and clicks that end a dialog, and the limits of the button table.

#include "screens/dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen_fixture.h"
#include "screenlib/gfx.h"
#include "screenlib/kbd.h"
#include "screenlib/mouse.h"
#include "screens/screen_routines.h"
#include "script/script.h"

namespace {

using screen_test::kActiveColour;
using screen_test::kBackgroundColour;
using screen_test::kPassiveColour;
using screen_test::ScreenFixture;

constexpr char kHeader[] = "#dialog test\n";
// Presents a few frames of the dialog, then leaves it.
constexpr char kLookThenEsc[] = "wait 10\npress Esc\n";

// The body follows the header line directly, so its first line is the block's top and the text and
// buttons start on its second.
std::string Block(const std::string& body) {
  return std::string(kHeader) + body;
}

// --- Reading the lines of a block.

TEST(DialogLines, ButtonLines) {
  // A missing or unreadable code comes out as 0, the value ShowDialog also gives for Esc.
  struct Case {
    const char* row;
    const char* label;
    int code;
  };
  const Case cases[] = {
      {"#B Yes 1\n", "Yes", 1},
      {"#b No 2\n", "No", 2},
      {"#B Continuing 4\n", "Continuin", 4},  // labels hold 9 characters
      {"#B Lonely\n", "Lonely", 0},           // no blank after the label
      {"#B Yes x\n", "Yes", 0},               // a non-digit code
      {"#B Yes \n", "Yes", 0},                // the line ends after the blank
      {"#B Two 12\n", "Two", 1},              // one digit only
      {"#B\n", "", 0},
      {"#BxOdd 3\n", "Odd", 3},  // the third column is not read
  };
  for (const Case& c : cases) {
    // Stops the test on a wrong kind, since the parser's result means something for a button row
    // alone.
    ASSERT_EQ(classifyDialogLine(c.row), DialogLineKind::kButton) << c.row;
    const DialogButton b = parseButtonLine(c.row);
    EXPECT_EQ(b.label.view(), c.label) << c.row;
    EXPECT_EQ(b.code, c.code) << c.row;
  }
}

// The number stands in columns 3 to 5 and the text starts at column 7, counted from 0. The line
// end stays in the text, so "#C 007 " still yields a text of one character, while "#C 015" with
// its line end is seven characters long and yields none.
TEST(DialogLines, ColouredLines) {
  struct Case {
    const char* row;
    int colour;
    const char* text;
  };
  const Case cases[] = {
      {"#C 015 Ready\n", 15, "Ready\n"},
      {"#c 200 Go on\n", 200, "Go on\n"},
      {"#C 007 \n", 7, "\n"},
      {"#C 015\n", 15, ""},  // shorter than eight characters: an empty text in its colour
      {"#C 04\n", 4, ""},
      {"#C\n", 0, ""},
      {"#C 1x5 Mixed\n", 1, "Mixed\n"},  // reading stops at the first non-digit
  };
  for (const Case& c : cases) {
    ASSERT_EQ(classifyDialogLine(c.row), DialogLineKind::kColoured) << c.row;
    const ColouredLine line = parseColouredLine(c.row);
    EXPECT_EQ(line.colour, c.colour) << c.row;
    EXPECT_STREQ(line.text, c.text) << c.row;
  }
  EXPECT_EQ(classifyDialogLine("Plain text\n"), DialogLineKind::kPlain);
  // The marker counts at the start of the line alone.
  EXPECT_EQ(classifyDialogLine("B #C\n"), DialogLineKind::kPlain);
  EXPECT_EQ(classifyDialogLine("\n"), DialogLineKind::kPlain);
}

// --- Blocks in the script.

class DialogTest : public ScreenFixture {};

// The first block's name begins with the wanted one and has to be passed over; the last check
// tries the opposite, a header that is a beginning of a real one.
TEST_F(DialogTest, BlockIsFoundByItsWholeHeaderIgnoringCase) {
  Start(
      "#dialog testing\n1\n#enddialog\n"
      "#DIALOG Test\n  -7x\nOne\n#B OK 1\n#ENDDIALOG\n",
      "");
  const DialogBlock block = findDialogBlock(kHeader);
  ASSERT_TRUE(block.found);
  // Leading blanks are skipped and reading stops at the x.
  EXPECT_EQ(block.top, -7);
  // Rows count from 0 through the whole script: the header is row 3 and the top row 4, so the
  // content is rows 5 and 6. endRow is exclusive and here names the closing line.
  EXPECT_EQ(block.firstRow, 5);
  EXPECT_EQ(block.endRow, 7);
  EXPECT_FALSE(findDialogBlock("#dialog tes\n").found);
}

TEST_F(DialogTest, BlockWithoutItsClosingLineEndsWithTheScript) {
  // The other block's closing line stands before the wanted header, so it must not be taken as the
  // end of this one.
  Start("#dialog other\n5\nA\n#enddialog\n#dialog test\n40\nOne\n#B OK 1\n", "");
  const DialogBlock block = findDialogBlock(kHeader);
  ASSERT_TRUE(block.found);
  EXPECT_EQ(block.top, 40);
  EXPECT_EQ(block.firstRow, 6);
  EXPECT_EQ(block.endRow, scriptLines.count);
}

TEST_F(DialogTest, HeaderOnTheLastLineHasNoTopAndNoContent) {
  Start("#dialog test\n", "");
  const DialogBlock block = findDialogBlock(kHeader);
  ASSERT_TRUE(block.found);
  EXPECT_EQ(block.top, 0);
  // An empty range, so a loop from firstRow to endRow does nothing.
  EXPECT_EQ(block.firstRow, block.endRow);
}

// Twelve lines are offered. The count of 10 shows the limit, and B9 in the last place shows that
// the first ten are kept in their order.
TEST_F(DialogTest, OnlyTheFirstTenButtonLinesCount) {
  std::string body = "60\n";
  for (int i = 0; i < 12; ++i)
    body += "#B B" + std::to_string(i) + " " + std::to_string(i % 10) + "\n";
  Start(Block(body + "#enddialog\n"), "");
  std::array<DialogButton, kMaxDialogButtons> buttons;
  ASSERT_EQ(collectDialogButtons(findDialogBlock(kHeader), buttons), 10);
  EXPECT_EQ(buttons[9].label.view(), "B9");
}

// --- Layout.

struct Drawn {
  // The top row of the text; x is its left edge.
  int y;
  uint8_t colour;
  int x;
  const char* text;
};

struct LayoutCase {
  const char* name;
  const char* body;  // after the header
  std::vector<Drawn> expected;
};

// Lines are 12 rows apart, fontHeight plus 2. In the cases with buttons the first line stands at
// top + 2 - fontHeight, 60 + 2 - 10 = 52, and without buttons at the top itself, 60. Buttons share
// the row after the last text line, with centres 320 / (n + 1) apart: 80 for three. A label has no
// line end, so OK starts at 160 - 6 = 154, but "One" with its line end at 160 - 12 = 148.
TEST_F(DialogTest, LayoutOfTextAndButtons) {
  // fontHeight is 10 and every character (a line end too) 6 pixels wide, so a centred text of n
  // characters starts at 160 - 3n.
  const LayoutCase cases[] = {
      {"one button is centred on midx",
       "60\nReady?\n#B OK 1\n#enddialog\n",
       {{52, kActiveColour, 139, "Ready?"}, {64, kActiveColour, 154, "OK"}}},
      {"three buttons centre on 80, 160 and 240",
       "60\nSure?\n#B Yes 1\n#B No 2\n#B Can 3\n#enddialog\n",
       {{64, kActiveColour, 71, "Yes"},
        {64, kPassiveColour, 154, "No"},
        {64, kPassiveColour, 231, "Can"}}},
      {"two lines and a button from top 60",
       "60\nOne\nTwo\n#B OK 1\n#enddialog\n",
       {{52, kActiveColour, 148, "One"},
        {64, kActiveColour, 148, "Two"},
        {76, kActiveColour, 154, "OK"}}},
      {"two lines without buttons from top 60",
       "60\nOne\nTwo\n#enddialog\n",
       {{60, 99, 148, "One"}, {72, 99, 148, "Two"}}},
      {"a plain line takes the colour of the coloured line above it",
       "60\n#C 042 Ready\nGo\n#B OK 1\n#enddialog\n",
       {{52, 42, 142, "Ready"}, {64, 42, 151, "Go"}, {76, kActiveColour, 154, "OK"}}},
      {"button lines take no room between text lines",
       "60\nA\n#B OK 1\nB\n#enddialog\n",
       {{52, kActiveColour, 154, "A"},
        {64, kActiveColour, 154, "B"},
        {76, kActiveColour, 154, "OK"}}},
      {"a label longer than nine characters is cut",
       "60\n#B Continuing 1\n#enddialog\n",
       {{52, kActiveColour, 133, "Continuin"}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // googletest sets the fixture up once for the whole test, so each case ends the previous
    // machine and starts its own. This order keeps the calls paired with the SetUp before and the
    // TearDown after the test body.
    TearDown();
    SetUp();
    Start(Block(c.body), kLookThenEsc);
    // Differs from the colours the buttons use, so a line drawn in 99 shows that nothing has
    // changed the caller's colour.
    drawColour = 99;  // the caller's colour
    EXPECT_EQ(ShowDialog(kHeader), 0);
    for (const Drawn& d : c.expected) {
      bool found = false;
      // Words are looked up by row and colour, so a text in the wrong colour or on another row
      // counts as not found; x is compared once the text matches.
      for (const auto& w : Words(LastFrame(), d.y, d.colour)) {
        if (w.text == d.text) {
          EXPECT_EQ(w.x, d.x) << d.text;
          found = true;
        }
      }
      EXPECT_TRUE(found) << d.text << " at y " << d.y << " in colour " << int(d.colour)
                         << "; row has " << Text(LastFrame(), d.y, d.colour);
    }
  }
}

TEST_F(DialogTest, PlainLineTakesTheCallersColourThenTheLastButtonsColour) {
  Start(Block("60\nHello\n#B A 1\n#B B 2\n#enddialog\n"),
        "wait 3\npress Right\nwait 3\npress Esc\n");
  drawColour = 99;
  EXPECT_EQ(ShowDialog(kHeader), 0);
  // First frame: whatever colour the caller left; then the colour of the last button drawn in
  // the frame before: B, passive while the pointer is on A and active once it is on B.
  EXPECT_EQ(Text(FrameAt(1), 52, 99), "Hello");
  EXPECT_EQ(Text(FrameAt(2), 52, kPassiveColour), "Hello");
  EXPECT_EQ(Text(LastFrame(), 52, kActiveColour), "Hello");
  // Confirms that the pointer did reach B, on which the colour of the line above depends.
  EXPECT_EQ(Text(LastFrame(), 64, kActiveColour), "B");
}

TEST_F(DialogTest, FirstFrameMovesThePointerOntoTheFirstButton) {
  Start(Block("60\n#B Yes 1\n#B No 2\n#enddialog\n"), kLookThenEsc);
  // Starts away from both buttons, so that a pointer left alone would be noticed.
  MovePointerTo(10, 10);
  EXPECT_EQ(ShowDialog(kHeader), 0);
  // Yes is centred on 320 / 3 = 106 on row 52; the pointer goes to its centre at once.
  EXPECT_EQ(PointerIn(FrameAt(1)), std::make_pair(106, 52 + 5));
}

TEST_F(DialogTest, OnReturnTheFrameHoldsTheBackgroundAndThePointerIsBack) {
  Start(Block("60\nText\n#B OK 1\n#enddialog\n"), "wait 3\npress Enter\n");
  // The dialog puts the pointer on its first button, so this place has to be remembered and
  // restored.
  MovePointerTo(17, 23);
  EXPECT_EQ(ShowDialog(kHeader), 1);
  EXPECT_EQ(mouseX, 17);
  EXPECT_EQ(mouseY, 23);
  // Checks the frame being drawn into, not the last one presented, which still shows the dialog.
  for (int i = 0; i < 320 * 200; ++i) ASSERT_EQ(gfxFrame[i], kBackgroundColour) << "pixel " << i;
  // The Enter that ended the dialog must not count as held for whatever reads the keys next.
  for (uint8_t held : kbdKeyState) EXPECT_EQ(held, 0);
  EXPECT_EQ(mouseButtons, 0);
}

// --- Ending a dialog.

struct ResultCase {
  const char* name;
  const char* input;
  int result;
};

TEST_F(DialogTest, KeysAndClicksGiveTheButtonsCode) {
  // Four buttons centred on 64, 128, 192 and 256, on row 64 (labels 10 rows high).
  const char* body = "60\nChoose\n#B Yes 1\n#B No 2\n#B Help 3\n#B Back 4\n#enddialog\n";
  // The centres are 320 / 5 = 64 apart, and y 69 is the middle of the labels. The click at x 160
  // falls between No, which covers 122 to 133, and Help, which covers 180 to 203. Right is pressed
  // five times where three steps reach the last button; wrapping round would end on the second. In
  // the last case Esc is down when the click comes, and the result is 0, not Help's 3.
  const ResultCase cases[] = {
      {"Enter alone picks the first button", "wait 2\npress Enter\n", 1},
      {"Space alone picks the first button", "wait 2\npress Space\n", 1},
      {"Right then Enter picks the second", "wait 2\npress Right\nwait 2\npress Enter\n", 2},
      {"Right on the last button stays there",
       "wait 2\npress Right\nwait 2\npress Right\nwait 2\npress Right\nwait 2\npress Right\nwait "
       "2\n"
       "press Right\nwait 2\npress Enter\n",
       4},
      {"Left on the first button stays there", "wait 2\npress Left\nwait 2\npress Enter\n", 1},
      {"Right, Right, Left picks the second",
       "wait 2\npress Right\nwait 2\npress Right\nwait 2\npress Left\nwait 2\npress Enter\n", 2},
      {"Esc leaves with 0", "wait 2\npress Esc\n", 0},
      {"a click on the third button", "wait 2\nmouse 192 69\nwait 2\nclick\n", 3},
      {"a right-button click", "wait 2\nmouse 128 69\nwait 2\nclick right\n", 2},
      {"a click beside the buttons does nothing",
       "wait 2\nmouse 160 69\nwait 2\nclick\nwait 2\nmouse 128 69\nwait 2\nclick\n", 2},
      {"Esc held while a button is clicked",
       "wait 2\nmouse 192 69\nwait 2\ndown Esc\nclick\nwait 2\nup Esc\n", 0},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Start(Block(body), c.input);
    EXPECT_EQ(ShowDialog(kHeader), c.result);
  }
}

// The caller cannot tell such a button from Esc, so a button whose choice matters needs a code
// other than 0.
TEST_F(DialogTest, ClickOnAButtonWithCodeZeroEndsLikeEsc) {
  Start(Block("60\n#B Back 0\n#enddialog\n"), "wait 2\npress Enter\n");
  EXPECT_EQ(ShowDialog(kHeader), 0);
}

TEST_F(DialogTest, EleventhButtonIsNeverReached) {
  std::string body = "60\n";
  // Buttons 1 to 11; the tenth has code 7 and the eleventh code 9.
  for (int i = 1; i <= 11; ++i) {
    // Nine buttons share code 1, so a result of 7 can come from the tenth alone and 9 from the
    // eleventh alone.
    body += "#B b" + std::to_string(i) + " " + std::to_string(i == 10 ? 7 : i == 11 ? 9 : 1) + "\n";
  }
  std::string input = "wait 2\n";
  // Twelve presses are more than the ten steps that would lead to an eleventh button.
  for (int i = 0; i < 12; ++i) input += "press Right\nwait 2\n";
  input += "press Enter\n";
  Start(Block(body + "#enddialog\n"), input);
  EXPECT_EQ(ShowDialog(kHeader), 7);
  // Ten buttons share the row: step 320 / 11 = 29.
  const auto words = Words(LastFrame(), 52, kPassiveColour);
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words.front().text, "b1");
  // The label is two characters, 12 pixels wide, so it starts 6 to the left of its centre.
  EXPECT_EQ(words.front().x, 29 - 6);
  // The button under the pointer is drawn in the active colour, so both colours have to be
  // searched.
  for (uint8_t colour : {kPassiveColour, kActiveColour}) {
    for (const auto& w : Words(LastFrame(), 52, colour)) EXPECT_NE(w.text, "b11");
  }
}

// The block has no code to give, so Esc is put last in the input to end the dialog with 0.
TEST_F(DialogTest, BlockWithoutButtonsIsLeftWithEsc) {
  Start(Block("60\nJust text\n#enddialog\n"), "wait 2\npress Enter\nwait 2\npress Esc\n");
  EXPECT_EQ(ShowDialog(kHeader), 0);
}

TEST_F(DialogTest, MissingBlockReturnsMinusOneWithoutAFrame) {
  Start(Block("60\n#B OK 1\n#enddialog\n"), "");
  MovePointerTo(40, 50);
  // -1 keeps a missing block apart from 0 for Esc. The pointer and the screen stay untouched, as
  // the checks below show.
  EXPECT_EQ(ShowDialog("#dialog nothere\n"), -1);
  EXPECT_EQ(FrameCount(), 0u);
  EXPECT_EQ(mouseX, 40);
  EXPECT_EQ(mouseY, 50);
}

// Each script holds one block, so the code 5 comes back when the function asks for exactly that
// header; another header would give -1.
TEST_F(DialogTest, FixedDialogsUseTheirHeaders) {
  struct Case {
    int (*show)();
    const char* header;
  };
  const Case cases[] = {
      {ShowErrorDialog, "#dialog error\n"},
      {ShowInformationDialog, "#dialog information\n"},
      {ShowQuitDialog, "#dialog quit\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    TearDown();
    SetUp();
    Start(std::string(c.header) + "60\n#B OK 5\n#enddialog\n", "wait 2\npress Enter\n");
    EXPECT_EQ(c.show(), 5);
  }
}

}  // namespace
