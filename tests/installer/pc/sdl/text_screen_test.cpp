/*
 * Writes bytes to a text screen and reads back its rows, cursor and rendered pixels. The plain
 * tests go through write() and compare rowText() and the cursor position, covering control
 * characters, wrapping, scrolling and clearing. The fixture tests pass the same kind of screen to
 * render() with a colour table and a pixel buffer, then count or sample pixels of one exact
 * colour. They locate a character by its cell, so the cell and picture constants of TextScreen tie
 * both halves together.
 */
#include "pc/sdl/text_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc::sdl {
namespace {

// One row to read back; trailing blanks are not part of the text, so an untouched row is expected
// as an empty string.
struct Expect {
  int row;
  std::string text;
};

struct Case {
  const char* name;
  std::string output;
  std::vector<Expect> rows;
  int cursorColumn, cursorRow;
};

TEST(SdlTextScreen, TeletypeOutput) {
  const std::string eighty(80, 'x');
  // In the backspace case "ab" leaves the cursor at column 2, one step back lets X replace b, and
  // four more steps stop at column 0, where Y replaces a: "YX", cursor 1. The tabs go from column
  // 1 to 8 and from 9 to 16, so c leaves the cursor at 17.
  const Case cases[] = {
      {"plain", "Hello", {{0, "Hello"}, {1, ""}}, 5, 0},
      {"line feed starts a new line", "one\ntwo", {{0, "one"}, {1, "two"}}, 3, 1},
      {"CR LF", "one\r\ntwo\r\n", {{0, "one"}, {1, "two"}, {2, ""}}, 0, 2},
      {"carriage return overwrites", "abcdef\rXY", {{0, "XYcdef"}}, 2, 0},
      {"bell is not shown", "\aPlease\a", {{0, "Please"}}, 6, 0},
      {"backspace steps back", "ab\bX\b\b\b\bY", {{0, "YX"}}, 1, 0},
      {"tab to the next multiple of 8", "a\tb\tc", {{0, "a       b       c"}}, 17, 0},
      {"a full line wraps", eighty + "y", {{0, eighty}, {1, "y"}}, 1, 1},
      {"exactly eighty leaves the cursor on the next line", eighty, {{0, eighty}, {1, ""}}, 0, 1},
      {"code page 437 bytes are characters", "\xC9\xCD\xBB", {{0, "\xC9\xCD\xBB"}}, 3, 0},
  };
  for (const Case& c : cases) {
    TextScreen screen;
    screen.write(c.output);
    for (const Expect& e : c.rows)
      EXPECT_EQ(screen.rowText(e.row), e.text) << c.name << " row " << e.row;
    EXPECT_EQ(screen.cursorColumn(), c.cursorColumn) << c.name;
    EXPECT_EQ(screen.cursorRow(), c.cursorRow) << c.name;
  }
}

TEST(SdlTextScreen, ScrollsUpAtTheBottom) {
  TextScreen screen;
  for (int i = 0; i < 30; ++i) screen.write("line " + std::to_string(i) + "\n");
  // 30 lines and the empty line after the last: the first six have scrolled away.
  EXPECT_EQ(screen.rowText(0), "line 6");
  EXPECT_EQ(screen.rowText(23), "line 29");
  EXPECT_EQ(screen.rowText(24), "");
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 0);
  // Wrapping on the last row scrolls too.
  screen.write(std::string(81, 'w'));
  // The first 80 characters fill row 24 and the wrap scrolls them up to row 23, leaving the 81st
  // alone on row 24.
  EXPECT_EQ(screen.rowText(23), std::string(80, 'w'));
  EXPECT_EQ(screen.rowText(24), "w");
  EXPECT_EQ(screen.rowText(0), "line 7");
}

TEST(SdlTextScreen, ClearBlanksAndHomesTheCursor) {
  TextScreen screen;
  screen.write("text\nmore");
  screen.clear();
  EXPECT_EQ(screen.rowText(0), "");
  EXPECT_EQ(screen.rowText(1), "");
  EXPECT_EQ(screen.cursorColumn(), 0);
  EXPECT_EQ(screen.cursorRow(), 0);
  // Equality with a new screen also covers state that the checks above do not read.
  EXPECT_EQ(screen, TextScreen());
}

class SdlTextRender : public ::testing::Test {
 protected:
  void SetUp() override {
    dac_ = defaultTextDac();
    // Zero has no alpha, so it equals none of the opaque colours tested and a pixel that render()
    // skipped is counted as neither ink nor background.
    pixels_.assign(TextScreen::kPixelWidth * TextScreen::kPixelHeight, 0);
  }
  uint32_t at(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y * TextScreen::kPixelWidth + x)];
  }
  int inkIn(int column, int row, uint32_t ink) const {
    int n = 0;
    for (int y = 0; y < TextScreen::kCellHeight; ++y)
      for (int x = 0; x < TextScreen::kCellWidth; ++x)
        n += at(column * TextScreen::kCellWidth + x, row * TextScreen::kCellHeight + y) == ink;
    return n;
  }
  Dac dac_;
  std::vector<uint32_t> pixels_;
};

TEST_F(SdlTextRender, LightGreyOnBlackThroughTheDac) {
  TextScreen screen;
  screen.write("A\n");
  screen.render(dac_, false, pixels_.data());
  const uint32_t grey = 0xFFAAAAAAu, black = 0xFF000000u;
  EXPECT_GT(inkIn(0, 0, grey), 10) << "the A has ink";
  EXPECT_EQ(inkIn(0, 0, grey) + inkIn(0, 0, black),
            TextScreen::kCellWidth * TextScreen::kCellHeight);
  EXPECT_EQ(inkIn(1, 0, grey), 0) << "a blank cell";
  EXPECT_EQ(inkIn(0, 1, grey), 0) << "the cursor is off";
  // A fade of the text palette darkens the text.
  dac_[7 * 3] = dac_[7 * 3 + 1] = dac_[7 * 3 + 2] = 21;
  // The component 21 becomes 21 * 255 / 63 = 85, or 0x55, just as 42 gave 0xAA before.
  screen.render(dac_, false, pixels_.data());
  EXPECT_EQ(inkIn(0, 0, grey), 0);
  EXPECT_GT(inkIn(0, 0, 0xFF555555u), 10);
}

TEST_F(SdlTextRender, CursorIsAnUnderlineWhereTheNextCharacterGoes) {
  TextScreen screen;
  screen.write("ab");
  screen.render(dac_, true, pixels_.data());
  EXPECT_EQ(inkIn(2, 0, 0xFFAAAAAAu), 2 * TextScreen::kCellWidth);
  for (int x = 0; x < TextScreen::kCellWidth; ++x) {
    EXPECT_EQ(at(2 * TextScreen::kCellWidth + x, 13), 0xFFAAAAAAu);
    EXPECT_EQ(at(2 * TextScreen::kCellWidth + x, 15), 0xFF000000u);
  }
}

TEST_F(SdlTextRender, BoxDrawingLinesJoinFromRowToRow) {
  TextScreen screen;
  screen.write("\xB3\r\n\xB3");  // a vertical line over two rows
  screen.render(dac_, false, pixels_.data());
  int column = -1;
  for (int x = 0; x < TextScreen::kCellWidth; ++x) {
    if (at(x, 0) == 0xFFAAAAAAu) column = x;
  }
  // Without any ink in the top pixel line, column is still -1 and must not be used as a coordinate
  // below.
  ASSERT_GE(column, 0);
  for (int y = 0; y < 2 * TextScreen::kCellHeight; ++y) EXPECT_EQ(at(column, y), 0xFFAAAAAAu) << y;
}

}  // namespace
}  // namespace pc::sdl
