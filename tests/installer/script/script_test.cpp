// The installer script: loading, the lookups, variable substitution, the tables and their limits.

#include "script/script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "installer_fixture.h"
#include "screenlib/scr.h"

namespace {

using testing_support::InstallerFixture;

// The console of the installer is standard output; death tests read standard error.
void ConsoleToStderr() {
  // The flush comes before the redirect so that text still in the buffer goes to the real standard
  // output and not into the text a death test matches. The redirect is made inside the EXPECT_EXIT
  // statement, thus in the child process, and the test program's own output stays where it was.
  std::fflush(stdout);
  ::dup2(2, 1);
}

class ScriptTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new ScriptTest for each test, so the drive and the script tables start
  // empty every time and the directory is removed when the test ends.
  InstallerFixture fx;
};

TEST_F(ScriptTest, LinesKeepTheirLineEndAndTabsBecomeBlanks) {
  // The carriage return ends a line and is stored as "\n". Three of them give a count of 3; the
  // text after the third is dropped, so row 3 stays empty.
  fx.writeBytes("s.txt", "a\tb\r\n\r\nlast\r\nlost after the last carriage return");
  EXPECT_EQ(LoadScript("s.txt", scriptLines, 0), 3);
  EXPECT_STREQ(scriptLines.rows[0].data(), "a b\n");
  EXPECT_STREQ(scriptLines.rows[1].data(), "\n");
  EXPECT_STREQ(scriptLines.rows[2].data(), "last\n");
  EXPECT_STREQ(scriptLines.rows[3].data(), "");
}

TEST_F(ScriptTest, CarriageReturnAsTheLastByteStillStoresItsLine) {
  // With no line feed after the last carriage return the line still counts, so the loader must not
  // wait for the pair.
  fx.writeBytes("s.txt", "one\r\ntwo\r");
  EXPECT_EQ(LoadScript("s.txt", scriptLines, 0), 2);
  EXPECT_STREQ(scriptLines.rows[1].data(), "two\n");
}

TEST_F(ScriptTest, ScrambledScriptIsDescrambledOnLoad) {
  std::string bytes = "#set path=C:\\TARNIX\r\n";
  // The scrambler needs its set-up and key before scrEncode, which works in place. The CR LF is
  // scrambled along with the text, so a loader that looked for line ends before descrambling would
  // not find this one. The last argument of LoadScript, 1, asks for descrambling.
  scrInit();
  ASSERT_EQ(scrSetKey("KORVADENT"), 1);
  scrEncode(reinterpret_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  fx.writeBytes("install.scr", bytes);
  ASSERT_EQ(LoadScript("install.scr", scriptLines, 1), 1);
  EXPECT_STREQ(scriptLines.rows[0].data(), "#set path=C:\\TARNIX\n");
}

TEST_F(ScriptTest, LineOf159CharactersStopsTheProgram) {
  // Line feeds alone do not end lines, so this file is one line too long.
  std::string text;
  // 20 times 11 characters make 220 without a carriage return, well past the limit. The expected
  // message goes on with the start of the text that was too long.
  for (int i = 0; i < 20; ++i) text += "0123456789\n";
  fx.writeBytes("lf.txt", text);
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        LoadScript("lf.txt", scriptLines, 0);
      },
      ::testing::ExitedWithCode(255), "This line is about to exceed 160 chars\n0123456789\n");
}

TEST_F(ScriptTest, MissingFileStopsWith255) {
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        LoadScript("nothere.scr", scriptLines, 1);
      },
      ::testing::ExitedWithCode(255), "\n\aERROR: Unable to open nothere.scr\n");
}

TEST_F(ScriptTest, ScriptOfMoreThan2000LinesStopsNamingFileLineAndLimit) {
  std::string text;
  // One line more than the table holds. writeLines adds the carriage returns without which these
  // would not be 2001 separate lines. The first load ends a child process, so the same file can be
  // loaded again below with the other overflow rule.
  for (int i = 0; i < 2001; ++i) text += "x\n";
  fx.writeLines("long.scr", text);
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        LoadScript("long.scr", scriptLines, 0);
      },
      ::testing::ExitedWithCode(255), "long.scr: line 2001: more than 2000 lines");
  // The viewer's files keep the first 2,000 lines instead.
  EXPECT_EQ(LoadScript("long.scr", viewerLines, 0, LineOverflow::kKeepFirst), 2000);
}

TEST_F(ScriptTest, SettingsAreFoundByTheirExactKeyIgnoringCase) {
  // The lookup runs from the top through dialog bodies as well, so the first "Active   =" wins
  // over the later 11. The blanks before "=" belong to the key: "midy=100" does not answer to
  // "midy     =". The value keeps its leading blank as text, while the number reader skips it.
  fx.loadScript(
      "#dialog intro\n"
      "Active   =in a dialog body, but first\n"
      "#enddialog\n"
      "MIDX     = 160\n"
      "Active   =11\n"
      "midy=100\n");
  EXPECT_STREQ(GetNameFromScript("midx     ="), " 160");
  EXPECT_EQ(getNumberFromScript("midx     =", kScreenX), 160);
  EXPECT_STREQ(GetNameFromScript("Active   ="), "in a dialog body, but first");
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        GetNameFromScript("midy     =");
      },
      ::testing::ExitedWithCode(255), "GetNameFromScript,ERROR: midy     = could not be found.\n");
}

// Every numeric setting with the range its reader holds it to.
struct NumericSetting {
  // The key as it stands in the script, blanks and "=" included. The match is exact apart from
  // case, so padding and spelling, "Seperator=" too, must stay as they are.
  const char* key;
  // Both ends belong to the range.
  NumberRange range;
};
// Positions use kScreenX and kScreenY, which end at 319 and 199. Lengths and box edges use the
// Edge ranges, which go one further, to 320 and 200, since a box may end just past the last pixel.
const NumericSetting kNumericSettings[] = {
    {"midx     =", kScreenX},      {"midy     =", kScreenY},       {"Active   =", kPaletteIndex},
    {"Install1 =", kPaletteIndex}, {"Install2 =", kPaletteIndex},  {"Passive  =", kPaletteIndex},
    {"Warning  =", kPaletteIndex}, {"Text     =", kPaletteIndex},  {"Font     =", kFontNumber},
    {"SpacingY =", kScreenYEdge},  {"NamePos  =", kScreenY},       {"StartX   =", kScreenX},
    {"StartY   =", kScreenY},      {"Length   =", kScreenXEdge},   {"Hight    =", kScreenYEdge},
    {"DownXPos =", kScreenX},      {"DownYPos =", kScreenY},       {"UpXPos   =", kScreenX},
    {"UpYPos   =", kScreenY},      {"ExitX    =", kScreenX},       {"ExitY    =", kScreenY},
    {"BoxXStart=", kScreenXEdge},  {"BoxXEnd  =", kScreenXEdge},   {"BoxYStart=", kScreenYEdge},
    {"BoxYEnd  =", kScreenYEdge},  {"PathX    =", kScreenX},       {"PathY    =", kScreenY},
    {"maxpixels=", kScreenXEdge},  {"Seperator=", kCharacterCode},
};

TEST_F(ScriptTest, NumericSettingsInsideTheirRangeAreReadAsTheyStand) {
  for (const NumericSetting& setting : kNumericSettings) {
    SCOPED_TRACE(setting.key);
    const int lowest = setting.range.lowest;
    const int highest = setting.range.highest;
    // The third value also has a blank before it and words after it, which the reader must pass
    // over: for 0 to 319 the text is " 159 and more" and the result 159.
    const std::string values[] = {std::to_string(lowest), std::to_string(highest),
                                  ' ' + std::to_string((lowest + highest) / 2) + " and more"};
    const int expected[] = {lowest, highest, (lowest + highest) / 2};
    for (int i = 0; i < 3; ++i) {
      // The script is loaded anew for each value, so the lookup finds this value in the first row
      // and not one from an earlier round.
      fx.loadScript(std::string(setting.key) + values[i] + "\n");
      EXPECT_EQ(getNumberFromScript(setting.key, setting.range), expected[i]) << values[i];
    }
  }
}

TEST_F(ScriptTest, PlacesAndSizesBeyondTheScreenAreHeldAtItsEdge) {
  struct Case {
    const char* key;
    NumberRange range;
    const char* text;
    int expected;
  };
  // Each value lies outside its range and comes back as the nearer end without stopping the
  // program. 99999999999999 does not fit a 32-bit int, yet must give 199, so the digits may not
  // wrap round on the way.
  const Case cases[] = {
      {"midx     =", kScreenX, "600000000", 319}, {"midx     =", kScreenX, "320", 319},
      {"midx     =", kScreenX, "-1", 0},          {"midy     =", kScreenY, "99999999999999", 199},
      {"midy     =", kScreenY, "-600000000", 0},  {"SpacingY =", kScreenYEdge, "201", 200},
      {"SpacingY =", kScreenYEdge, "-3", 0},      {"Length   =", kScreenXEdge, "100000", 320},
      {"Hight    =", kScreenYEdge, "-6", 0},      {"BoxXEnd  =", kScreenXEdge, "321", 320},
      {"BoxYEnd  =", kScreenYEdge, "2000", 200},  {"ExitY    =", kScreenY, "200", 199},
      {"maxpixels=", kScreenXEdge, "-120", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + c.text);
    fx.loadScript(std::string(c.key) + c.text + "\n");
    EXPECT_EQ(getNumberFromScript(c.key, c.range), c.expected);
  }
}

TEST_F(ScriptTest, ColoursFontsAndCharactersOutsideTheirRangeStopNamingTheLine) {
  struct Case {
    const char* key;
    NumberRange range;
    const char* text;
    const char* message;
  };
  // These ranges are not clamped: a value outside them ends the program with 255. A separator of
  // 317 must be refused before it is narrowed to a byte, where it would turn into 61.
  const Case cases[] = {
      {"Active   =", kPaletteIndex, "256",
       "script.txt: line 2: Active   =256 is outside 0 to 255\n"},
      {"Passive  =", kPaletteIndex, "-1", "script.txt: line 2: Passive  =-1 is outside 0 to 255\n"},
      {"Text     =", kPaletteIndex, "600000000",
       "script.txt: line 2: Text     =600000000 is outside 0 to 255\n"},
      {"Font     =", kFontNumber, "10000",
       "script.txt: line 2: Font     =10000 is outside 0 to 9999\n"},
      {"Seperator=", kCharacterCode, "317",
       "script.txt: line 2: Seperator=317 is outside 0 to 255\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fx.loadScript(std::string("#set x=1\n") + c.key + c.text + "\n");
    EXPECT_EXIT(
        {
          ConsoleToStderr();
          getNumberFromScript(c.key, c.range);
        },
        ::testing::ExitedWithCode(255), c.message);
  }
}

TEST_F(ScriptTest, ParseDecimalReadsLikeTheRunTimeLibrary) {
  struct Case {
    const char* text;
    int value;
  };
  // Blanks and a sign are accepted in front, reading stops at the first character that is not a
  // digit, and text without digits gives 0. A leading zero does not mean octal: "015" is 15, not
  // 13.
  const Case cases[] = {{"  42\n", 42}, {"-7x", -7}, {"+3", 3}, {"abc", 0}, {"", 0}, {"015", 15}};
  for (const auto& c : cases) EXPECT_EQ(parseDecimal(c.text), c.value) << c.text;
}

TEST_F(ScriptTest, VariableReferencesAreSubstituted) {
  // Rows 0 to 4 are definitions and rows 5 to 9 the lines to expand. {type} gives the title of the
  // install type it names, so "full" becomes "Complete". Blanks next to the name and the value are
  // kept, which is why " spaced " must be asked for with them.
  fx.loadScript(
      "#set path=C:\\TARNIX\n"
      "#set type=full\n"
      "#set  spaced = yes \n"
      "#set noequals\n"
      "#type full +Complete +full.lst +42\n"
      "{path}\n"
      "{type} into {path}\n"
      "{nosuch} stays\n"
      "{ spaced } and { open\n"
      "{noequals}|\n");
  struct Case {
    int row;
    const char* expected;
  };
  // An unknown name loses just its opening brace, and so does a brace that is never closed. A
  // variable set without "=" is known and empty, so its whole reference disappears.
  const Case cases[] = {
      {5, "C:\\TARNIX\n"},
      {6, "Complete into C:\\TARNIX\n"},
      {7, "nosuch} stays\n"},
      {8, " yes  and  open\n"},
      {9, "|\n"},
  };
  for (const auto& c : cases) EXPECT_STREQ(GetName(c.row, 0), c.expected) << "row " << c.row;
  EXPECT_STREQ(GetVariable(" spaced "), " yes ");
  // GetVariable answers "" for an empty variable and for an unknown one alike; GetName has to tell
  // the two apart, as rows 7 and 9 show.
  EXPECT_STREQ(GetVariable("NOEQUALS"), "");
  EXPECT_STREQ(GetVariable("unknown"), "");
}

TEST_F(ScriptTest, GetNameCutsAtTheCaretOfAMenuItem) {
  fx.loadScript("Quit^x:QUIT\nno caret here\n");
  EXPECT_STREQ(GetName(0, 1), "Quit");
  EXPECT_STREQ(GetName(0, 0), "Quit^x:QUIT\n");
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        GetName(1, 1);
      },
      ::testing::ExitedWithCode(1), "GetName, ERROR: Line #2 is missing the \\^ sign:\nno caret");
}

TEST_F(ScriptTest, LongSubstitutionsAreCutAtTheResultSize) {
  // Three values of 79 characters would make 237; the result stops at 159, and the line end is cut
  // off with the rest.
  const std::string value(79, 'v');
  fx.loadScript("#set v=" + value + "\n{v}{v}{v}\n");
  EXPECT_EQ(std::string(GetName(1, 0)), std::string(159, 'v'));
}

TEST_F(ScriptTest, VariablesKeepTheirFirstEntryAndSetVariableIgnoresUnknownNames) {
  // Both definitions take an entry, but names are compared without case and from the front, so
  // reading and setting reach the first one. Setting an unknown name adds nothing.
  fx.loadScript("#set path=one\n#set PATH=two\n");
  EXPECT_EQ(variableCount, 2);
  SetVariable("Path", "three");
  SetVariable("other", "x");
  EXPECT_STREQ(GetVariable("path"), "three");
  EXPECT_STREQ(variables[1].value.c_str(), "two");
  EXPECT_EQ(variableCount, 2);
}

TEST_F(ScriptTest, TablesOverTheirLimitStopNamingTheLine) {
  std::string vars;
  for (int i = 0; i < 101; ++i) vars += "#set v" + std::to_string(i) + "=x\n";
  fx.writeLines("vars.scr", vars);
  // LoadScript is called directly because fx.loadScript would also parse, and the fatal error
  // would then end the test program outside EXPECT_EXIT.
  LoadScript("vars.scr", scriptLines, 0);
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        ParseVariables();
      },
      ::testing::ExitedWithCode(255), "vars.scr: line 101: more than 100 variables");
  std::string types;
  for (int i = 0; i < 101; ++i) types += "#type t" + std::to_string(i) + " +T +t.lst +1\n";
  fx.writeLines("types.scr", types);
  LoadScript("types.scr", scriptLines, 0);
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        ParseInstallTypes();
      },
      ::testing::ExitedWithCode(255), "types.scr: line 101: more than 100 install types");
}

TEST_F(ScriptTest, InstallTypeFieldsFollowTheirIntroducers) {
  // The character before a field is skipped whatever it is, so "xMinimal" gives "Minimal". Fields
  // that are absent become empty or 0. The 90-character name is cut to 79, and the 24-digit size
  // must not keep the entry out of the table; its value is not checked.
  fx.loadScript(
      "#type full  +Complete  +full.lst  +42\n"
      "#type min xMinimal\n"
      "#type " +
      std::string(90, 'n') + " +T +l +123456789012345678901234\n");
  ASSERT_EQ(installTypeCount, 3);
  const InstallType* full = FindInstallType("FULL");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->title, "Complete");
  EXPECT_EQ(full->listFile, "full.lst");
  EXPECT_EQ(full->sizeMegabytes, 42);
  const InstallType* min = FindInstallType("min");
  ASSERT_NE(min, nullptr);
  EXPECT_EQ(min->title, "Minimal");
  EXPECT_EQ(min->listFile, "");
  EXPECT_EQ(min->sizeMegabytes, 0);
  EXPECT_EQ(installTypes[2].name.size(), 79u);
  EXPECT_EQ(FindInstallType("none"), nullptr);
}

TEST_F(ScriptTest, MenusAreFoundByPrefixWithTheirTopicAndItemCount) {
  fx.loadScript(
      "#menu mainhelp\n"
      "Help^:RETURN\n"
      "#endmenu\n"
      "#menu main helpTopic\n"
      "One^:SET a b\n"
      "Two^:RETURN\n"
      "#endmenu \n"
      "#endmenu\n"
      "#menu short x\n"
      "#endmenu\n"
      "#menu open\n"
      "item^:RETURN\n");
  struct Case {
    // Lines between the header and a line that is exactly "#endmenu". For "main helpTopic" these
    // are rows 4 to 6. The menu "open" has an item but no end, and its count is 0.
    const char* menu;
    int count;
    // The row after the header, even when that row is already the "#endmenu", as for "short".
    int first;
    const char* topic;
  };
  const Case cases[] = {
      // The header of mainhelp comes first; after its separator "h" the rest is a "topic".
      {"main", 1, 1, "elp"},
      // Too short to carry a topic; "#endmenu " with a blank does not end the menu.
      {"main helpTopic", 3, 4, ""},
      // A one-character topic (drawn as nothing).
      {"short", 0, 9, "x"},
      {"open", 0, 11, ""},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so a topic left from the case before cannot pass for an empty one.
    char topic[kTopicChars + 1] = {};
    int first = -1;
    EXPECT_EQ(GetMenuInfo(c.menu, &first, topic), c.count) << c.menu;
    EXPECT_EQ(first, c.first) << c.menu;
    EXPECT_STREQ(topic, c.topic) << c.menu;
  }
  EXPECT_EXIT(
      {
        ConsoleToStderr();
        int first = 0;
        char topic[kTopicChars + 1] = {};
        GetMenuInfo("absent", &first, topic);
      },
      ::testing::ExitedWithCode(255), "GetMenuInfo, ERROR: #menu absent could not be found.\n");
}

TEST_F(ScriptTest, PageBreaksAreCountedOverTheWholeScript) {
  // The marker counts in either case, with text after it, and outside a #text block, which makes 3
  // here.
  fx.loadScript("#text a\n1\n2\nx\n<NEXT>\n1\n2\ny\n<next> too\n#endtext\n<NEXT>\n");
  EXPECT_EQ(pageBreakCount, 3);
}

}  // namespace
