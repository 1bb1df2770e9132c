// Menus at the edges of what a script can ask for: settings far beyond the screen, and a menu
// longer than the installer's tables or the screen's height.

#include <gtest/gtest.h>

#include <string>

#include "menu_fixture.h"

namespace {

using menu_e2e::MenuRun;

constexpr int kQuitNowCode = 1;

std::string Settings() {
  return e2e::readFile(e2e::sourceDir() / "tests" / "e2e" / "menu" / "settings.txt");
}

// settings.txt with the value of one setting replaced.
std::string SettingsWith(const std::string& key, const std::string& value) {
  std::string settings = Settings();
  const std::size_t at = settings.find(key);
  EXPECT_NE(at, std::string::npos) << key;
  if (at == std::string::npos) return settings;
  const std::size_t end = settings.find('\n', at);
  settings.replace(at, end - at, key + value);
  return settings;
}

constexpr const char* kLeaveMenu =
    "#menu main\n"
    "Leave at once^:QUIT_NOW\n"
    "#endmenu\n";

TEST(MenuLimitsE2e, FarCentreIsHeldOnTheScreenAndTheMenuStillAnswers) {
  for (const char* midx : {"600000000", "536870912", "-600000000"}) {
    SCOPED_TRACE(midx);
    MenuRun run(kLeaveMenu);
    run.m.writeScript(SettingsWith("midx     =", midx) + kLeaveMenu);
    // The pointer starts on the first item; Enter there must reach it.
    const auto r = run.run("press Enter\nwait 10\n");
    EXPECT_EQ(r.exitCode, kQuitNowCode) << r.console << r.errors;
  }
}

TEST(MenuLimitsE2e, SettingsThatNameNoColourOrFontStopAtStartWithTheLine) {
  struct Case {
    const char* key;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"Active   =", "300", "Active   =300 is outside 0 to 255"},
      {"Text     =", "-2", "Text     =-2 is outside 0 to 255"},
      {"Font     =", "12345", "Font     =12345 is outside 0 to 9999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MenuRun run(kLeaveMenu);
    run.m.writeScript(SettingsWith(c.key, c.value) + kLeaveMenu);
    const auto r = run.run("press Enter\nwait 10\n");
    EXPECT_EQ(r.exitCode, 255) << r.console << r.errors;
    EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
  }
}

// A sub-menu of 24 choices and a trailing Back, more than the tables and the screen hold.
std::string LongMenus() {
  std::string menus =
      "#set choice=none\n"
      "#menu main\n"
      "Long menu^:MENU long\n"
      "Leave at once^:QUIT_NOW\n"
      "#endmenu\n"
      "#menu long\n";
  for (int i = 1; i <= 24; ++i) {
    menus += "Choice " + std::to_string(i) + "^:SET choice " + std::to_string(i) + "\n";
  }
  menus += "Back^:RETURN\n#endmenu\n";
  return menus;
}

TEST(MenuLimitsE2e, LongMenuKeepsItsBackOnTheScreen) {
  MenuRun run(LongMenus());
  std::string input = "press Enter\nwait 10\n";
  // Down as far as the menu goes: its last row.
  for (int i = 0; i < 30; ++i) input += "press Down\nwait 3\n";
  input += "snap last\npress Enter\nwait 10\n";
  // Back in the main menu: one Down to the item that ends the run.
  input += "press Down\nwait 3\npress Enter\nwait 10\n";
  const auto r = run.run(input);
  EXPECT_EQ(r.exitCode, kQuitNowCode) << r.console << r.errors;

  // The last row is drawn, highlighted, with the pointer on it, all inside the frame.
  const e2e::Image last = run.capture("last");
  const menu_e2e::Font font;
  const auto [x, y] = menu_e2e::PointerAt(last);
  EXPECT_EQ(x, menu_e2e::kMidX);
  const int row = y - font.height() / 2;
  ASSERT_GE(row, 0);
  EXPECT_LE(row + font.height(), last.height);
  const int width = font.textWidth("Back");
  const menu_e2e::Rect back{menu_e2e::kMidX - width / 2, row, menu_e2e::kMidX - width / 2 + width,
                            row + font.height()};
  EXPECT_GT(menu_e2e::CountColour(last, menu_e2e::Rgb(menu_e2e::kActive), back), 0);
}

TEST(MenuLimitsE2e, LongMenuRowsAllStandOnTheScreen) {
  constexpr int kShownRows = 20;
  MenuRun run(LongMenus());
  // The pointer starts on the first row; the keyboard then walks it over every row.
  std::string input = "press Enter\nwait 10\nsnap row0\n";
  for (int i = 1; i < kShownRows; ++i) {
    input += "press Down\nwait 3\nsnap row" + std::to_string(i) + "\n";
  }
  const auto r = run.run(input + menu_e2e::kEmergency);
  menu_e2e::ExpectEndedByEmergencyKeys(r);
  const menu_e2e::Font font;
  int previousRow = -font.height();
  for (int i = 0; i < kShownRows; ++i) {
    SCOPED_TRACE(i);
    const e2e::Image frame = run.capture("row" + std::to_string(i));
    const auto [x, y] = menu_e2e::PointerAt(frame);
    ASSERT_EQ(x, menu_e2e::kMidX) << "the pointer is on the screen";
    const int row = y - font.height() / 2;
    ASSERT_GE(row, 0);
    ASSERT_LE(row + font.height(), frame.height);
    // Rows may come closer than the script's spacing, never onto each other.
    EXPECT_GE(row - previousRow, font.height());
    previousRow = row;
    const menu_e2e::Rect box{100, row, 220, row + font.height()};
    EXPECT_GT(menu_e2e::CountColour(frame, menu_e2e::Rgb(menu_e2e::kActive), box), 0);
  }
}

}  // namespace
