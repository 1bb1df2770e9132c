// The one-line text entry: the name rule, megabytes as text, what each key does to the text and
// the cursor, the tidying on Enter, and the entry on the screen (masking, blinking, the saved
// frame, the width limit, the dialog for a name that is too long).

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screen_fixture.h"
#include "screenlib/gfx.h"
#include "screens/install_path.h"

namespace {

using screen_test::kActiveColour;
using screen_test::kBackgroundColour;
using screen_test::ScreenFixture;

// The result is true when the rule is broken. Counting starts at the fourth character, past "c:\",
// and begins again after each backslash: twelve characters of free text leave nine to count and
// break the rule, eleven leave eight and pass.
TEST(CheckPathNames, RunsOfMoreThanEightWithoutABackslashBreakTheRule) {
  struct Case {
    const char* text;
    bool breaks;
  };
  const Case cases[] = {
      {"c:\\games", false},
      {"c:\\12345678", false},
      {"c:\\123456789", true},
      {"c:\\installdir", true},
      {"c:\\12345678.txt", true},  // a name with its extension counts as a whole
      {"c:\\game.txt", false},
      {"c:\\a\\12345678\\b", false},
      {"c:\\a\\123456789\\b", true},
      {"123456789012", true},  // free text: counted from the fourth character as well
      {"12345678901", false},
      {"abc", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckPathNames(c.text), c.breaks) << c.text;
}

// Kilobytes are divided by 1024 and rounded down, so 2047 gives 1. Less than one megabyte gives an
// empty text, not "0". The largest 32-bit value gives 4194303, the longest text the function has
// to hold.
TEST(FormatMegabytes, WholeMegabytesInGroupsOfThree) {
  struct Case {
    uint32_t kilobytes;
    const char* text;
  };
  const Case cases[] = {
      {0, ""},
      {1023, ""},
      {1024, "1"},
      {2047, "1"},
      {1024 * 999, "999"},
      {1024 * 1000, "1.000"},
      {1024 * 1234, "1.234"},
      {1024u * 1234567u, "1.234.567"},
      {0xFFFFFFFFu, "4.194.303"},
  };
  for (const Case& c : cases) EXPECT_STREQ(FormatMegabytes(c.kilobytes), c.text) << c.kilobytes;
}

TEST(InsertChar, MovesTheRestOnePlaceRight) {
  struct Case {
    const char* before;
    int position;
    const char* after;
  };
  const Case cases[] = {{"bc", 0, "abc"}, {"ac", 1, "abc"}, {"ab", 2, "abc"}, {"", 0, "a"}};
  for (const Case& c : cases) {
    char text[8] = {};
    std::strcpy(text, c.before);
    // The character to insert is read from the expected text at the same place. A position equal
    // to the length appends.
    InsertChar(text, c.position, c.after[c.position]);
    EXPECT_STREQ(text, c.after) << c.before << " at " << c.position;
  }
}

// Keys as kbdGetKey gives them.
constexpr int32_t Char(char c, int scan) {
  return (scan << 8) | static_cast<unsigned char>(c);
}
constexpr int32_t kDot = Char('.', 0x34);
constexpr int32_t kBackslash = Char('\\', 0x2B);
constexpr int32_t kLetterA = Char('a', 0x1E);
constexpr int32_t kCapitalA = Char('A', 0x1E);
constexpr int32_t kSlash = Char('/', 0x35);
constexpr int32_t kTilde = Char('~', 0x29);

TEST(EntryKey, EachKeyOnTextAndCursor) {
  struct Case {
    const char* name;
    const char* text;
    int cursor;
    // The leftmost place the cursor may take: 3 for a path, which protects "c:\", and 0 for free
    // text.
    int lowest;
    int32_t key;
    // False when the text already fills its field. It stops characters from being added but not
    // the cursor from moving.
    bool room;
    const char* textAfter;
    int cursorAfter;
  };
  // Two rules are easy to mix up. A dot is judged by the last name of the text, wherever the
  // cursor is: in "c:\a.b\cd" the last name has no dot, so one is accepted inside "a.b". A
  // backslash is judged by the character just before the cursor, and at position 0 there is none
  // to object. Home goes to the lowest place or to the end of the text, whichever comes first, so
  // "c:" gives 2.
  const Case cases[] = {
      {"Left", "c:\\games", 5, 3, kEntryKeyLeft, true, "c:\\games", 4},
      {"Left stops at the fourth character", "c:\\games", 3, 3, kEntryKeyLeft, true, "c:\\games",
       3},
      {"Left in free text goes to 0", "ab", 1, 0, kEntryKeyLeft, true, "ab", 0},
      {"Right", "c:\\games", 3, 3, kEntryKeyRight, true, "c:\\games", 4},
      {"Right stops at the end", "c:\\games", 8, 3, kEntryKeyRight, true, "c:\\games", 8},
      {"Home in path mode", "c:\\games", 8, 3, kEntryKeyHome, true, "c:\\games", 3},
      {"Home on a path shorter than its drive part", "c:", 2, 3, kEntryKeyHome, true, "c:", 2},
      {"End", "c:\\games", 4, 3, kEntryKeyEnd, true, "c:\\games", 8},
      {"Backspace", "c:\\games", 8, 3, kEntryKeyBackspace, true, "c:\\game", 7},
      {"Backspace never removes the drive part", "c:\\games", 3, 3, kEntryKeyBackspace, true,
       "c:\\games", 3},
      {"Backspace at the start of free text", "ab", 0, 0, kEntryKeyBackspace, true, "ab", 0},
      {"Delete", "c:\\games", 3, 3, kEntryKeyDelete, true, "c:\\ames", 3},
      {"Delete at the end", "c:\\games", 8, 3, kEntryKeyDelete, true, "c:\\games", 8},
      {"no key", "c:\\games", 4, 3, 0, true, "c:\\games", 4},
      {"a letter is inserted at the cursor", "c:\\ames", 3, 3, Char('g', 0x22), true, "c:\\games",
       4},
      {"a letter at the end", "c:\\game", 7, 3, Char('s', 0x1F), true, "c:\\games", 8},
      {"a digit", "ab", 2, 0, Char('7', 0x08), true, "ab7", 3},
      {"a tilde", "ab", 2, 0, kTilde, true, "ab~", 3},
      {"a capital letter is ignored", "ab", 2, 0, kCapitalA, true, "ab", 2},
      {"a slash is ignored", "ab", 2, 0, kSlash, true, "ab", 2},
      {"a space is ignored", "ab", 2, 0, Char(' ', 0x39), true, "ab", 2},
      {"a dot at the end of a name", "c:\\games\\new", 12, 3, kDot, true, "c:\\games\\new.", 13},
      {"a second dot in the last name is ignored", "c:\\games\\new.x", 14, 3, kDot, true,
       "c:\\games\\new.x", 14},
      {"a dot again after a further backslash", "c:\\games\\new.x\\", 15, 3, kDot, true,
       "c:\\games\\new.x\\.", 16},
      {"a dot anywhere is judged by the last name", "c:\\a.b\\cd", 4, 3, kDot, true, "c:\\a..b\\cd",
       5},
      {"a backslash after a backslash is ignored", "c:\\games\\", 9, 3, kBackslash, true,
       "c:\\games\\", 9},
      {"a backslash after a letter", "c:\\games", 8, 3, kBackslash, true, "c:\\games\\", 9},
      {"a backslash at the very start", "ab", 0, 0, kBackslash, true, "\\ab", 1},
      {"no room: nothing is added", "ab", 2, 0, kLetterA, false, "ab", 2},
      {"no room: the cursor still moves", "ab", 2, 0, kEntryKeyLeft, false, "ab", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char text[32] = {};
    std::strcpy(text, c.text);
    // A new cursor for each case, since entryKey moves it in place.
    EntryCursor cursor{c.cursor, c.lowest};
    entryKey(text, sizeof text, cursor, c.key, c.room);
    EXPECT_STREQ(text, c.textAfter);
    EXPECT_EQ(cursor.position, c.cursorAfter);
  }
}

// Four bytes hold three characters and the closing zero. Room is given as true, so the refusal
// comes from the buffer size and not from the field's width.
TEST(EntryKey, AFullBufferTakesNoMoreCharacters) {
  char text[4] = "abc";
  EntryCursor cursor{3, 0};
  entryKey(text, sizeof text, cursor, kLetterA, true);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(cursor.position, 3);
}

// Backslashes, "." and ".." add no directory of their own, so a path made of nothing else after
// the drive is still the root. A real name makes it something else, with or without a backslash
// after it.
TEST(EntryNamesDriveRoot, OnlyWhatComesOutAtTheRoot) {
  struct Case {
    const char* text;
    bool root;
  };
  const Case cases[] = {
      {"c:\\", true},     {"c:\\\\", true},       {"c:\\.", true},      {"c:\\..\\.", true},
      {"c:", true},       {"c:\\g", false},       {"c:\\games", false}, {"c:\\.\\games", false},
      {"c:\\a.b", false}, {"c:\\games\\", false},
  };
  for (const Case& c : cases) EXPECT_EQ(entryNamesDriveRoot(c.text), c.root) << c.text;
}

// Runs of dots or backslashes shrink to one, and a backslash at the end is dropped if the text is
// then longer than three characters: "c:\games\\" becomes "c:\games\" and then "c:\games". The
// length limit keeps "c:\" whole, and for the same reason "ab\" keeps its backslash while "abc\"
// loses it.
TEST(TidyEntryText, WhatEnterMakesOfTheEntry) {
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"c:\\games\\", "c:\\games"},
      {"c:\\games\\\\", "c:\\games"},
      {"c:\\", "c:\\"},
      {"c:\\\\", "c:\\"},
      {"c:\\a..b", "c:\\a.b"},
      {"c:\\a...b", "c:\\a.b"},
      {"c:\\a\\\\b", "c:\\a\\b"},
      {"c:\\a\\\\\\b", "c:\\a\\b"},
      {"..ab", ".ab"},
      {"abc\\", "abc"},
      {"ab\\", "ab\\"},
      {"c:\\games", "c:\\games"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char text[32] = {};
    std::strcpy(text, c.before);
    tidyEntryText(text);
    EXPECT_STREQ(text, c.after) << c.before;
  }
}

// --- The entry on the screen, at (40, 100) with room up to x 280 unless a test says otherwise.

class EditTextTest : public ScreenFixture {
 protected:
  static constexpr int32_t kX = 40;
  static constexpr int32_t kY = 100;
  // The block shown for a refused path. Its line has a colour of its own, 33, by which the tests
  // find it in the frames.
  const char* kScript = "#dialog path_InCorrect\n30\n#C 033 Bad name\n#B OK 1\n#enddialog\n";

  // The text is both the starting value and the result. The entry returns 0 for Enter and 1 for
  // Esc.
  int Edit(char* text, int capacity, EditMode mode, int32_t xLimit = 280) {
    return EditText(kX, kY, xLimit, text, capacity, mode);
  }
  // Looks at the entry's own row and in its colour, so a dialog drawn elsewhere does not mix in.
  std::string Shown(const screen_test::Frame& frame) const {
    return Text(frame, kY, kActiveColour);
  }
};

TEST_F(EditTextTest, EnterStoresTheTidiedText) {
  // The typed text is four characters long, so its last backslash is tidied away.
  Start(kScript, "wait 2\ntype abc\\\nwait 2\npress Enter\n");
  char text[80] = "";
  EXPECT_EQ(Edit(text, sizeof text, EditMode::kFreeText), 0);
  EXPECT_STREQ(text, "abc");
}

TEST_F(EditTextTest, EscLeavesTheTextAsItWas) {
  Start(kScript, "wait 2\ntype xyz\nwait 2\npress Esc\n");
  char text[80] = "old";
  EXPECT_EQ(Edit(text, sizeof text, EditMode::kFreeText), 1);
  // The typed xyz must not reach the caller's buffer, since Esc gives the entry up.
  EXPECT_STREQ(text, "old");
}

TEST_F(EditTextTest, PathModeKeepsTheDrivePart) {
  // Home stops at place 3, where Backspace and Left have nothing they may do, so the z goes in
  // right after "c:\".
  Start(kScript,
        "wait 2\npress Home\nwait 2\npress Backspace\nwait 2\npress Left\nwait 2\ntype z\n"
        "wait 2\npress Enter\n");
  char text[80] = "c:\\games";
  EXPECT_EQ(Edit(text, sizeof text, EditMode::kPath), 0);
  EXPECT_STREQ(text, "c:\\zgames");
}

TEST_F(EditTextTest, CapitalsAreIgnored) {
  Start(kScript, "wait 2\ntype aBc\nwait 2\npress Enter\n");
  char text[80] = "";
  EXPECT_EQ(Edit(text, sizeof text, EditMode::kFreeText), 0);
  // The B is dropped, not turned into a small letter.
  EXPECT_STREQ(text, "ac");
}

TEST_F(EditTextTest, TooLongANameShowsTheDialogAndEditingGoesOn) {
  // The first Enter is refused because "installdir" has ten characters, and it opens the dialog.
  // The second Enter presses the dialog's OK. Two Backspaces leave the eight of "installd", which
  // the third Enter can store.
  Start(
      kScript,
      "wait 2\npress Enter\nwait 5\npress Enter\nwait 5\npress Backspace\nwait 2\npress Backspace\n"
      "wait 2\npress Enter\n");
  char text[80] = "c:\\installdir";
  EXPECT_EQ(Edit(text, sizeof text, EditMode::kPath), 0);
  EXPECT_STREQ(text, "c:\\installd");
  // The dialog's line, centred on row 30 + 2 - 10.
  EXPECT_TRUE(AnyFrameShows(22, 33, "Bad name"));
}

TEST_F(EditTextTest, ADriveRootShowsTheDialogAndEditingGoesOn) {
  // Enter on the bare root opens the dialog and the next Enter closes it. The typed name then goes
  // on at the end of the text, so the cursor must have survived the dialog.
  Start(kScript,
        "wait 2\npress Enter\nwait 5\npress Enter\nwait 5\ntype games\nwait 2\npress Enter\n");
  char text[80] = "c:\\";
  EXPECT_EQ(Edit(text, sizeof text, EditMode::kPath), 0);
  EXPECT_STREQ(text, "c:\\games");
  EXPECT_TRUE(AnyFrameShows(22, 33, "Bad name"));
}

TEST_F(EditTextTest, FreeTextModeTakesWhatLooksLikeARoot) {
  Start(kScript, "wait 2\npress Enter\n");
  char text[80] = "c:\\";
  EXPECT_EQ(Edit(text, sizeof text, EditMode::kFreeText), 0);
  // Free text need not be a path, so a root is accepted at once; tidying leaves it alone as it is
  // three characters long.
  EXPECT_STREQ(text, "c:\\");
  EXPECT_FALSE(AnyFrameShows(22, 33, "Bad name"));
}

TEST_F(EditTextTest, TextGrowsWhileItIsNarrowerThanTheField) {
  // 20 pixels of room: characters are added while the text is narrower than that, so the fourth
  // makes it 24 wide and the fifth is refused.
  Start(kScript, "wait 2\ntype abcdef\nwait 2\npress Enter\n");
  char text[80] = "";
  // The limit is a screen column, not a width: 40 + 20 = 60. Before the four accepted letters the
  // text is 0, 6, 12 and 18 pixels wide, all below 20; before the fifth it is 24.
  EXPECT_EQ(Edit(text, sizeof text, EditMode::kFreeText, kX + 20), 0);
  EXPECT_STREQ(text, "abcd");
}

TEST_F(EditTextTest, SmallBufferIsNeverOverrun) {
  Start(kScript, "wait 2\ntype abcdefgh\nwait 2\npress Enter\n");
  // The text starts as "xx". The question marks lie inside the six bytes and may be overwritten;
  // the two # lie outside and act as a guard.
  char buffer[8] = {'x', 'x', '\0', '?', '?', '?', '#', '#'};
  // A buffer of six bytes holds five characters; the two bytes after it stay as they were.
  EXPECT_EQ(Edit(buffer, 6, EditMode::kFreeText), 0);
  EXPECT_STREQ(buffer, "xxabc");
  EXPECT_EQ(buffer[6], '#');
  EXPECT_EQ(buffer[7], '#');
}

TEST_F(EditTextTest, SecretModeShowsOneMaskPerCharacter) {
  Start(kScript, "wait 2\ntype pass\nwait 3\npress Enter\n");
  char text[80] = "";
  EXPECT_EQ(Edit(text, sizeof text, EditMode::kSecret), 0);
  // The mask is a matter of drawing; the caller gets the characters themselves.
  EXPECT_STREQ(text, "pass");
  EXPECT_EQ(Shown(LastFrame()), "****");
  // Every frame is checked, because a letter shown for a single frame would already give the text
  // away. Frames count from 1, and those with no text yet pass as well.
  for (std::size_t n = 1; n <= FrameCount(); ++n) {
    const std::string shown = Shown(FrameAt(n));
    EXPECT_EQ(shown.find_first_not_of('*'), std::string::npos) << "frame " << n << ": " << shown;
  }
}

TEST_F(EditTextTest, FreeTextModeShowsTheText) {
  Start(kScript, "wait 2\ntype pass\nwait 3\npress Enter\n");
  char text[80] = "";
  EXPECT_EQ(Edit(text, sizeof text, EditMode::kFreeText), 0);
  // The same input as in the secret test, so the mode alone makes the difference.
  EXPECT_EQ(Shown(LastFrame()), "pass");
}

TEST_F(EditTextTest, CursorShowsForSeventyOneFramesThenBlinksEverySeventy) {
  // Waits past frame 142, where the second visible period begins.
  Start(kScript, "wait 150\npress Esc\n");
  char text[80] = "ab";
  EXPECT_EQ(Edit(text, sizeof text, EditMode::kFreeText), 1);
  // After "ab" the cursor is the column just left of x + 12, from row y down fontHeight rows.
  auto cursorIn = [&](std::size_t n) {
    // Two characters are 12 pixels wide, which puts the cursor in column 40 + 12 - 1 = 51. Row 103
    // lies inside its height of 10 rows.
    return FrameAt(n)[(kY + 3) * 320 + kX + 11] == kActiveColour;
  };
  // The visible periods are sampled at their edges: frames 1 to 71 show the cursor, 72 to 141 do
  // not, and 142 shows it again.
  for (std::size_t n : {1u, 71u, 142u}) EXPECT_TRUE(cursorIn(n)) << "frame " << n;
  for (std::size_t n : {72u, 141u}) EXPECT_FALSE(cursorIn(n)) << "frame " << n;
}

TEST_F(EditTextTest, EachFrameStartsFromTheSavedPicture) {
  Start(kScript, "wait 2\ntype ab\nwait 2\npress Backspace\nwait 3\npress Enter\n");
  // Something the calling screen drew before the entry began.
  std::memset(gfxFrame, kBackgroundColour, 320 * 200);
  // One pixel far from the entry. It has to be set before the call, because the entry saves the
  // picture when it begins.
  gfxFrame[5 * 320 + 7] = 77;
  char text[80] = "";
  EXPECT_EQ(Edit(text, sizeof text, EditMode::kFreeText), 0);
  EXPECT_STREQ(text, "a");
  for (std::size_t n = 1; n <= FrameCount(); ++n) EXPECT_EQ(FrameAt(n)[5 * 320 + 7], 77) << n;
  // The removed character is gone from the picture, not drawn over.
  EXPECT_EQ(Shown(LastFrame()), "a");
}

TEST_F(EditTextTest, NoPointerIsDrawnWhileEditing) {
  // The mouse is moved onto the entry itself, where a pointer would cover the text.
  Start(kScript, "wait 2\nmouse 60 105\nwait 3\ntype a\nwait 2\npress Enter\n");
  std::memset(gfxFrame, kBackgroundColour, 320 * 200);
  char text[80] = "";
  EXPECT_EQ(Edit(text, sizeof text, EditMode::kFreeText), 0);
  for (std::size_t n = 1; n <= FrameCount(); ++n) {
    // PointerIn gives (-1, -1) for a frame in which it finds no pointer.
    EXPECT_EQ(PointerIn(FrameAt(n)), std::make_pair(-1, -1)) << "frame " << n;
  }
}

}  // namespace
