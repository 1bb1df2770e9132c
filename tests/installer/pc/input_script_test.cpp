// The input script: key names and the lines of a script, as both backends play them.

#include "pc/input_script.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

// Names match in either case, a single character names the key that carries it, and 0x with hex
// digits gives a scan code directly. A key that yields no character, or one given by its code, has
// character 0.
TEST(KeyNames, NamesCharactersAndScanCodes) {
  struct Case {
    const char* name;
    uint8_t scanCode;
    bool extended;
    bool shifted;
    int character;
  };
  // A letter names its key whatever its case, so A gives 'a' without Shift. A sign such as !
  // shares its key with 1 and differs only in the shifted flag and the character.
  const Case cases[] = {
      {"Esc", 0x01, false, false, 27},    {"ENTER", 0x1C, false, false, 13},
      {"space", 0x39, false, false, ' '}, {"Backspace", 0x0E, false, false, 8},
      {"Tab", 0x0F, false, false, 9},     {"Up", 0x48, true, false, 0},
      {"Down", 0x50, true, false, 0},     {"Left", 0x4B, true, false, 0},
      {"Right", 0x4D, true, false, 0},    {"PgUp", 0x49, true, false, 0},
      {"PgDn", 0x51, true, false, 0},     {"Home", 0x47, true, false, 0},
      {"End", 0x4F, true, false, 0},      {"Del", 0x53, true, false, 0},
      {"LShift", 0x2A, false, false, 0},  {"RShift", 0x36, false, false, 0},
      {"Ctrl", 0x1D, false, false, 0},    {"Alt", 0x38, false, false, 0},
      {"F1", 0x3B, false, false, 0},      {"f10", 0x44, false, false, 0},
      {"a", 0x1E, false, false, 'a'},     {"A", 0x1E, false, false, 'a'},
      {"q", 0x10, false, false, 'q'},     {"m", 0x32, false, false, 'm'},
      {"1", 0x02, false, false, '1'},     {"0", 0x0B, false, false, '0'},
      {"-", 0x0C, false, false, '-'},     {"/", 0x35, false, false, '/'},
      {"\\", 0x2B, false, false, '\\'},   {"!", 0x02, false, true, '!'},
      {":", 0x27, false, true, ':'},      {"?", 0x35, false, true, '?'},
      {"0x1c", 0x1C, false, false, 0},    {"0X7F", 0x7F, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto key = parseKeyName(c.name);
    ASSERT_TRUE(key) << key.error().message;
    EXPECT_EQ(key->scanCode, c.scanCode);
    EXPECT_EQ(key->extended, c.extended);
    EXPECT_EQ(key->shifted, c.shifted);
    EXPECT_EQ(key->character, c.character);
  }
  // A scan code must lie in 0x01 to 0x7F, because bit 7 marks a release: 0x80 is refused while
  // 0X7F above is accepted.
  for (const char* bad : {"F11", "Escape", "0x80", "0x00", "0xzz", "", "é"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseKeyName(bad));
  }
}

TEST(InputScriptParse, BadLinesNameFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"wait\n", "in.txt:1: wait needs a number of frames"},
      {"# comment\n\nwait x\n", "in.txt:3: bad number of frames 'x'"},
      {"wait -1\n", "in.txt:1: bad number of frames '-1'"},
      {"wait 1 2\n", "in.txt:1: wait needs a number of frames"},
      {"press Foo\n", "in.txt:1: unknown key 'Foo'"},
      {"press\n", "in.txt:1: press needs a key"},
      {"down !\n", "in.txt:1: '!' needs Shift: use press, or hold LShift"},
      {"type\n", "in.txt:1: type needs a text"},
      {"type caf\xc3\xa9\n", "in.txt:1: cannot type '\xc3'"},
      {"mouse 10\n", "in.txt:1: mouse needs X and Y"},
      {"mouse a b\n", "in.txt:1: bad position 'a b'"},
      {"click middle\n", "in.txt:1: click takes left or right, not 'middle'"},
      {"snap ../escape\n",
       "in.txt:1: bad capture name '../escape' (letters, digits, _ - and ., not starting with .)"},
      {"snap\n", "in.txt:1: snap needs a name"},
      {"wait 1\nnomouse\n", "in.txt:2: nomouse must be the first command"},
      {"jump 3\n", "in.txt:1: unknown command 'jump'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The second argument only labels the messages; the text comes from the first.
    const auto script = parseInputScript(c.text, "in.txt");
    ASSERT_FALSE(script);
    EXPECT_EQ(script.error().message, c.message);
  }
}

TEST(InputScriptParse, CommentsAndOddCharacters) {
  const auto script = parseInputScript(
      "nomouse\n  # indented comment\nwait 2 # two frames\npress # \ntype  a#b  \r\nclick # c\n",
      "in.txt");
  ASSERT_TRUE(script) << script.error().message;
  EXPECT_TRUE(script->noMouse);
  ASSERT_FALSE(script->steps.empty());
  // The nomouse command sets a flag and adds no step, so the wait comes first.
  EXPECT_EQ(script->steps[0].kind, InputStep::Kind::kWait);
  EXPECT_EQ(script->steps[0].frames, 2);
  // press # is Shift+3; type takes its text as written, # included.
  EXPECT_EQ(script->steps[1].bytes, (std::vector<uint8_t>{0x2A, 0x04}));
  // Shift and the key travel in one step, which also carries the character for console reads.
  EXPECT_EQ(script->steps[1].consoleChar, '#');
  // One step for the wait, three for the press, four for each character typed and three for the
  // click, 19 in all. The text counts as the three characters a#b, so the blanks around it and the
  // carriage return are dropped.
  EXPECT_EQ(script->steps.size(), 1u + 3u + 3 * 4u + 3u);
}

}  // namespace
}  // namespace pc
