// The engine's pure pieces: names that must stay below the destination, path joining, list
// tokens, settings lines and the user name in a Windows 95 registry file.

#include <gtest/gtest.h>

#include <string>

#include "engine/destination_path.h"
#include "engine/list_lines.h"
#include "engine/settings_file.h"
#include "engine/shortcuts.h"

namespace {

TEST(LeavesDestination, RefusesEveryWayOut) {
  struct Case {
    const char* name;
    bool leaves;
  };
  // Parts are judged one by one and never resolved: "MAPS\\.." would only lead back to the
  // destination, yet it is refused. A single dot passes, two or more do not, and a colon is
  // refused wherever it stands.
  const Case cases[] = {
      {"", false},         {"MAPS\\", false},     {"MAPS\\LEVEL1", false},
      {".", false},        {".\\MAPS", false},    {"A.B", false},
      {"..", true},        {"..\\WINDOWS", true}, {"MAPS\\..\\..\\X", true},
      {"MAPS\\..", true},  {"...", true},         {"MAPS/../X", true},
      {"\\WINDOWS", true}, {"/etc", true},        {"C:\\WINDOWS", true},
      {"C:FILE", true},    {"MAPS\\C:", true},
  };
  for (const Case& c : cases) EXPECT_EQ(leavesDestination(c.name), c.leaves) << c.name;
}

TEST(JoinDosPath, OneBackslashBetweenDirectoryAndName) {
  struct Case {
    const char* directory;
    const char* name;
    const char* joined;
  };
  // An empty name still gets the backslash after its directory, while an empty directory adds none
  // and so keeps the name relative.
  const Case cases[] = {
      {"C:\\GAME", "MAPS", "C:\\GAME\\MAPS"},
      {"C:\\", "MAPS", "C:\\MAPS"},
      {"C:\\GAME\\", "FILE.DAT", "C:\\GAME\\FILE.DAT"},
      {"C:\\GAME", "", "C:\\GAME\\"},
      {"", "FILE.DAT", "FILE.DAT"},
  };
  for (const Case& c : cases) {
    DosPathText out;
    EXPECT_TRUE(joinDosPath(out, c.directory, c.name));
    EXPECT_EQ(out.view(), c.joined) << c.directory << " + " << c.name;
  }
  DosPathText out;
  // 150 + 1 + 20 = 171 characters do not fit. The call reports that by returning false and leaves
  // the text filled to its limit, so callers must check the result and not the text.
  EXPECT_FALSE(joinDosPath(out, std::string(150, 'A'), std::string(20, 'B')));
  EXPECT_EQ(out.size(), static_cast<std::size_t>(kDosPathChars));
}

TEST(IsDriveRoot, OnlyABareRoot) {
  EXPECT_TRUE(isDriveRoot("C:\\"));
  EXPECT_FALSE(isDriveRoot("C:"));
  EXPECT_FALSE(isDriveRoot("C:\\G"));
  // Right length and a closing backslash, but no colon in second place.
  EXPECT_FALSE(isDriveRoot("CC\\"));
}

TEST(ListTokens, TokensEndAtSpacesAndTheBodyDropsOnlyALineEnd) {
  struct Case {
    const char* line;
    const char* first;
    const char* second;
    const char* third;
  };
  // A run of spaces after a token is skipped whole, so four spaces give no empty tokens. A space
  // at the start of the line does give an empty first token. CR is no line end here and stays in
  // the token.
  const Case cases[] = {
      {"*.TXT DOCS\\\n", "*.TXT", "DOCS\\", ""},
      {"*.TXT    DOCS\\   extra\n", "*.TXT", "DOCS\\", "extra"},
      {"README\n", "README", "", ""},
      // Without a line end (the last line of a file) nothing is dropped.
      {"README", "README", "", ""},
      {"*.TXT DOCS", "*.TXT", "DOCS", ""},
      {"README\r", "README\r", "", ""},
      {" lead\n", "", "lead", ""},
      {"\n", "", "", ""},
  };
  for (const Case& c : cases) {
    std::string_view rest = lineBody(c.line);
    // Each call moves rest past the token it returns; once rest is used up, further calls return
    // empty text.
    EXPECT_EQ(takeToken(rest), c.first) << c.line;
    EXPECT_EQ(takeToken(rest), c.second) << c.line;
    EXPECT_EQ(takeToken(rest), c.third) << c.line;
  }
  EXPECT_EQ(lineBody(""), "");
}

TEST(ParseSettingsLine, NamesValuesAndSkippedLines) {
  struct Case {
    const char* line;
    char separator;
    bool variable;
    const char* name;
    const char* value;
  };
  // Separators and spaces at the start of a value are dropped, so "sourcepath= = d:\\" yields
  // "d:\\". A line starting with [TARNIX] in either case is skipped even if it holds a separator,
  // while [other]=1 counts as a variable. A last line without a line end keeps its final
  // character.
  const Case cases[] = {
      {"installpath=C:\\GAME\n", '=', true, "installpath", "C:\\GAME"},
      {"sourcepath= = d:\\\n", '=', true, "sourcepath", "d:\\"},
      {"name:value\n", ':', true, "name", "value"},
      {"empty=\n", '=', true, "empty", ""},
      {"[TARNIX]\n", '=', false, "", ""},
      {"[Tarnix]x=1\n", '=', false, "", ""},
      {"[other]=1\n", '=', true, "[other]", "1"},
      {"a\n", '=', false, "", ""},
      {"no separator\n", '=', false, "", ""},
      {"x=1", '=', true, "x", "1"},
      {"xy=", '=', true, "xy", ""},
      {"sourcepath=d:\\", '=', true, "sourcepath", "d:\\"},
  };
  for (const Case& c : cases) {
    std::string_view name, value;
    // Stops at the first mismatch, because name and value are compared only for a line reported as
    // a variable.
    ASSERT_EQ(parseSettingsLine(c.line, c.separator, name, value), c.variable) << c.line;
    if (!c.variable) continue;
    EXPECT_EQ(name, c.name) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
  }
}

// Lays out one registry value: two length bytes, each followed by a zero, then the name and the
// data. The length byte is given separately from the data so that a case can make them disagree.
std::string Registry(const std::string& before, uint8_t lengthByte, const std::string& after) {
  std::string bytes = before;
  bytes += static_cast<char>(12);  // name length
  bytes += '\0';
  bytes += static_cast<char>(lengthByte);
  bytes += '\0';
  bytes += "Current User";
  bytes += after;
  return bytes;
}

TEST(FindCurrentUser, ReadsTheNameAfterTheValueName) {
  struct Case {
    std::string registry;
    std::string user;
  };
  // The length byte decides where the name ends: 6 cuts "PLAYERjunk" to "PLAYER", and 0 gives an
  // empty name although data follows. The value name must match in case, so "current user" is not
  // found.
  const Case cases[] = {
      {Registry("CREG\x01\x02", 6, "PLAYERjunk"), "PLAYER"},
      {Registry("", 6, "PLAYER"), "PLAYER"},
      // The file ends before the name does: what is there.
      {Registry("xx", 20, "PLAY"), "PLAY"},
      {Registry("xx", 0, "PLAYER"), ""},
      {"no such value here", ""},
      {"current user\x06PLAYER", ""},
      // Too close to the start for a length byte: the scan goes on to the next one.
      {"Current User" + Registry("", 3, "BOB"), "BOB"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(findCurrentUser(c.registry), c.user);
  // Length 255 with 300 bytes present shows that the cap of 159 characters decides here, not the
  // data. It also needs the length byte read as unsigned, since 255 in a signed char is -1.
  EXPECT_EQ(findCurrentUser(Registry("", 255, std::string(300, 'U'))).size(), 159u);
}

}  // namespace
