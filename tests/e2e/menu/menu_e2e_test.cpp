// The menu interpreter as the user meets it: the main menu and a sub-menu of a fixture script on
// the sample CD's art, driven by the mouse and the keyboard. Each case is one input script; what
// it checks is on the captured frames, in the exit code or on the console.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "menu_fixture.h"

namespace {

using menu_e2e::ActiveItems;
using menu_e2e::ExpectEndedByEmergencyKeys;
using menu_e2e::kEmergency;
using menu_e2e::kExhausted;
using menu_e2e::kMagic;
using menu_e2e::kMidX;
using menu_e2e::kMidY;
using menu_e2e::MenuLayout;
using menu_e2e::MenuRun;
using menu_e2e::PointerAt;
using menu_e2e::SameFrame;

constexpr const char* kMenus =
    "#set choice=none\n"
    "#menu main\n"
    "Options ({choice})^:MENU options\n"
    "Choose three^:SET choice three\n"
    "Misspelt command^:MENUE options\n"
    "Leave^:RETURN\n"
    "Leave setting^:SET_RETURN choice main\n"
    "Quit^:QUIT\n"
    "Quit at once^:QUIT_NOW\n"
    "#endmenu\n"
    "#menu options OptionsTopic\n"
    "Back^:RETURN\n"
    "Choose one^:SET choice one\n"
    "Choose two and go back^:SET_RETURN choice two\n"
    "#endmenu\n"
    "#text OptionsTopic\n62\n1\nOptions\n#endtext\n";

enum MainItem { kOptions, kChooseThree, kMisspelt, kLeave, kLeaveSetting, kQuit, kQuitAtOnce };
enum OptionsItem { kBack, kChooseOne, kChooseTwoAndGoBack };

MenuLayout Main() {
  return MenuLayout({"Options (none)", "Choose three", "Misspelt command", "Leave", "Leave setting",
                     "Quit", "Quit at once"});
}

MenuLayout Options() {
  return MenuLayout({"Back", "Choose one", "Choose two and go back"});
}

std::string MouseTo(int x, int y) {
  return "mouse " + std::to_string(x) + " " + std::to_string(y) + "\nwait 3\n";
}

// A click a little left of the centre column, on the middle row of the item.
std::string ClickOn(const MenuLayout& layout, int item) {
  return MouseTo(kMidX - 10, layout.rows[item] + 4) + "click\nwait 10\n";
}

class MenuE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(menu_e2e::Font().loaded())
        << "the sample CD is built into " << menu_e2e::SampleCdData();
  }
};

TEST_F(MenuE2e, TheItemUnderThePointerIsHighlighted) {
  MenuRun run(kMenus);
  const auto r =
      run.run(MouseTo(kMidX - 10, Main().rows[kLeaveSetting] + 4) + "snap hover\n" + kEmergency);
  ExpectEndedByEmergencyKeys(r);
  EXPECT_EQ(ActiveItems(run.capture("hover"), Main()), std::vector<int>{kLeaveSetting});
  EXPECT_EQ(run.golden("hover", "menu_hover"), "");
}

struct KeyCase {
  const char* name;
  std::string keys;
  int selected;
};

TEST_F(MenuE2e, ArrowKeysMoveTheSelectionAndThePointer) {
  const KeyCase cases[] = {
      {"two presses of Down", "press Down\nwait 3\npress Down\nwait 3\n", kMisspelt},
      {"Up after two Downs", "press Down\nwait 3\npress Down\nwait 3\npress Up\nwait 3\n",
       kChooseThree},
      // The menu waits for the key to be let go, so a held key moves once.
      {"Down held for many frames moves once", "down Down\nwait 40\nup Down\nwait 3\n",
       kChooseThree},
      // The selection stays, but the pointer, moved away by the mouse, comes back onto it.
      {"Down on the last item",
       MouseTo(kMidX, Main().rows[kQuitAtOnce] + 4) + MouseTo(300, 20) + "press Down\nwait 3\n",
       kQuitAtOnce},
      {"Up on the first item", MouseTo(300, 20) + "press Up\nwait 3\n", kOptions},
      // Hovering selects, so the keys go on from the item under the mouse.
      {"Down after hovering an item",
       MouseTo(kMidX, Main().rows[kLeave] + 4) + "press Down\nwait 3\n", kLeaveSetting},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    MenuRun run(kMenus);
    const auto r = run.run(c.keys + "snap keys\n" + kEmergency);
    ExpectEndedByEmergencyKeys(r);
    const e2e::Image keys = run.capture("keys");
    EXPECT_EQ(ActiveItems(keys, Main()), std::vector<int>{c.selected});
    EXPECT_EQ(PointerAt(keys), Main().anchor(c.selected));
  }
}

struct ClickCase {
  const char* name;
  int x;
  int y;
  const char* button;
  bool runs;
};

// The last item quits at once, so a click that reaches it ends the run with 1; one that does
// not leaves the menu to the emergency keys.
TEST_F(MenuE2e, ClicksCountInsideTheHitBandAndBelowAnItemsTopRow) {
  const MenuLayout& m = Main();
  const int row = m.rows[kQuitAtOnce];
  const int middle = row + m.fontHeight / 2;
  const ClickCase cases[] = {
      {"inside", kMidX, middle, "left", true},
      {"with the right button", kMidX, middle, "right", true},
      {"on the item's top row", kMidX, row, "left", false},
      {"on the row below the item", kMidX, row + m.fontHeight, "left", false},
      {"on the item's last row", kMidX, row + m.fontHeight - 1, "left", true},
      // The band is wider than the item's own text.
      {"just inside the band's left edge", m.bandLeft + 1, middle, "left", true},
      {"on the band's left edge", m.bandLeft, middle, "left", false},
      {"just inside the band's right edge", m.bandRight - 1, middle, "left", true},
      {"on the band's right edge", m.bandRight, middle, "left", false},
  };
  ASSERT_LT(m.bandLeft + 1, m.boxes[kQuitAtOnce].left) << "the fixture's item must be narrower";
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    MenuRun run(kMenus);
    const auto r = run.run(MouseTo(c.x, c.y) + "click " + c.button + "\nwait 10\n" + kEmergency);
    EXPECT_EQ(r.exitCode, c.runs ? 1 : 0) << r.console << r.errors;
    EXPECT_EQ(r.console.find(kMagic) == std::string::npos, c.runs) << r.console;
  }
}

struct EmergencyCase {
  const char* name;
  std::string keys;
  bool ends;
};

TEST_F(MenuE2e, TheEmergencyCombinationEndsAnyMenuUnlessShiftIsHeld) {
  const std::string quitAtOnce = ClickOn(Main(), kQuitAtOnce);
  const EmergencyCase cases[] = {
      {"in the main menu", kEmergency, true},
      {"in a sub-menu", "press Enter\nwait 10\n" + std::string(kEmergency), true},
      {"with left Shift held",
       "down Ctrl\ndown Alt\ndown LShift\ndown Backspace\nwait 10\nup Backspace\nup LShift\n"
       "up Alt\nup Ctrl\nwait 3\n" +
           quitAtOnce,
       false},
      {"with right Shift held",
       "down Ctrl\ndown Alt\ndown RShift\ndown Backspace\nwait 10\nup Backspace\nup RShift\n"
       "up Alt\nup Ctrl\nwait 3\n" +
           quitAtOnce,
       false},
      {"Shift let go while the rest is held",
       "down Ctrl\ndown Alt\ndown LShift\ndown Backspace\nwait 10\nup LShift\nwait 10\n", true},
  };
  for (const EmergencyCase& c : cases) {
    SCOPED_TRACE(c.name);
    MenuRun run(kMenus);
    const auto r = run.run(c.keys);
    if (c.ends) {
      ExpectEndedByEmergencyKeys(r);
      EXPECT_NE(r.console.find(std::string(kMagic) + "\n\n"), std::string::npos) << r.console;
    } else {
      // Still in the menu afterwards: the item that quits at once ended the run.
      EXPECT_EQ(r.exitCode, 1) << r.console << r.errors;
      EXPECT_EQ(r.console.find(kMagic), std::string::npos) << r.console;
    }
  }
}

struct QuitCase {
  const char* name;
  int item;
  const char* answer;  // to the quit dialog; empty when none may come
  int exitCode;
  bool menuStays;
};

TEST_F(MenuE2e, QuitQuestionsAndTheirAnswers) {
  const QuitCase cases[] = {
      {"RETURN answered with Esc", kLeave, "press Esc\nwait 10\n", 0, true},
      {"RETURN answered with No", kLeave, "press Right\nwait 3\npress Enter\nwait 10\n", 0, true},
      {"RETURN confirmed", kLeave, "press Enter\nwait 10\n", 0, false},
      {"QUIT answered with Esc", kQuit, "press Esc\nwait 10\n", 0, true},
      {"QUIT confirmed", kQuit, "press Enter\nwait 10\n", 1, false},
      {"QUIT_NOW", kQuitAtOnce, "", 1, false},
      {"SET_RETURN", kLeaveSetting, "", 0, false},
  };
  for (const QuitCase& c : cases) {
    SCOPED_TRACE(c.name);
    MenuRun run(kMenus);
    const bool asks = *c.answer != '\0';
    std::string input = ClickOn(Main(), c.item);
    if (asks) input += std::string("snap asked\n") + c.answer + "snap back\n";
    const auto r = run.run(input + (c.menuStays ? kEmergency : ""));
    EXPECT_EQ(r.exitCode, c.exitCode) << r.console << r.errors;
    EXPECT_EQ(r.console.find(kMagic) != std::string::npos, c.menuStays) << r.console;
    EXPECT_EQ(r.console.find(kExhausted), std::string::npos) << r.console;
    if (asks) {
      EXPECT_EQ(run.golden("asked", "menu_quit_dialog"), "");
    }
    if (c.menuStays) {
      // Back in the menu, the pointer is on the item's row at the menu's centre column.
      const e2e::Image back = run.capture("back");
      EXPECT_EQ(PointerAt(back), std::make_pair(kMidX, Main().rows[c.item] + 4));
      EXPECT_EQ(ActiveItems(back, Main()), std::vector<int>{c.item});
    }
  }
}

struct SubMenuCase {
  const char* name;
  std::string input;   // ends with the snap "after"
  const char* golden;  // of "after"; none: "after" is the first frame of the main menu
};

TEST_F(MenuE2e, SubMenusAndVariables) {
  // The pointer starts on the first item, so Enter opens the sub-menu with it there.
  const std::string open = "snap before\npress Enter\nwait 10\n";
  const SubMenuCase cases[] = {
      {"MENU shows the sub-menu with its topic", open + "snap after\n", "menu_options"},
      {"RETURN in a sub-menu goes back without asking",
       open + ClickOn(Options(), kBack) + "snap after\n", nullptr},
      {"SET_RETURN sets the variable and goes back",
       open + ClickOn(Options(), kChooseTwoAndGoBack) + "snap after\n", "menu_set_return"},
      {"SET stays in the menu, whose items show the new value",
       ClickOn(Main(), kChooseThree) + "snap after\n", "menu_set"},
  };
  for (const SubMenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    MenuRun run(kMenus);
    const auto r = run.run(c.input + kEmergency);
    ExpectEndedByEmergencyKeys(r);
    if (c.golden) {
      EXPECT_EQ(run.golden("after", c.golden), "");
    } else {
      EXPECT_TRUE(SameFrame(run.capture("before"), run.capture("after")));
    }
  }
}

TEST_F(MenuE2e, AfterASubMenuReturnInTheMainMenuAsksAgain) {
  MenuRun run(kMenus);
  const auto r = run.run("press Enter\nwait 10\n" + ClickOn(Options(), kBack) +
                         ClickOn(Main(), kLeave) + "snap asked\npress Esc\nwait 10\n" + kEmergency);
  ExpectEndedByEmergencyKeys(r);
  EXPECT_EQ(run.golden("asked", "menu_quit_dialog"), "");
}

TEST_F(MenuE2e, AMisspeltCommandShowsItsLineWhileTheItemIsClicked) {
  MenuRun run(kMenus);
  const auto r = run.run(
      "press Down\nwait 3\npress Down\nwait 3\nsnap before\n"
      "down Enter\nwait 5\nsnap held\nup Enter\nwait 5\nsnap after\n" +
      std::string(kEmergency));
  ExpectEndedByEmergencyKeys(r);
  EXPECT_EQ(run.golden("held", "menu_no_function"), "");
  EXPECT_TRUE(SameFrame(run.capture("before"), run.capture("after")));
}

TEST_F(MenuE2e, AMenuWithoutItsEndLineHasNoItems) {
  // Without "#endmenu" the item below the header is no item: neither the keys nor a click on
  // where it would stand run it.
  MenuRun run("#menu main\nQuit at once^:QUIT_NOW\n");
  const auto r = run.run("press Down\nwait 3\npress Up\nwait 3\npress Enter\nwait 3\n" +
                         MouseTo(kMidX, kMidY) + "click\nwait 3\n" + kEmergency);
  ExpectEndedByEmergencyKeys(r);
}

TEST_F(MenuE2e, KeyboardAloneWithoutAMouse) {
  // Space runs the first item, where the invisible pointer starts; Down moves it to Quit,
  // whose dialog is answered Yes with Enter.
  MenuRun run(kMenus);
  std::string downs;
  for (int i = 0; i < kQuit; ++i) downs += "press Down\nwait 3\n";
  const auto r =
      run.run("press Space\nwait 10\nsnap options\npress Enter\nwait 10\nsnap main\n" + downs +
                  "snap quit\npress Enter\nwait 10\nsnap asked\n"
                  "press Enter\nwait 10\n",
              false);
  EXPECT_EQ(r.exitCode, 1) << r.console << r.errors;
  const e2e::Image options = run.capture("options");
  const e2e::Image main = run.capture("main");
  const e2e::Image quit = run.capture("quit");
  EXPECT_EQ(ActiveItems(options, Options()), std::vector<int>{kBack});
  EXPECT_EQ(ActiveItems(main, Main()), std::vector<int>{kOptions});
  EXPECT_EQ(ActiveItems(quit, Main()), std::vector<int>{kQuit});
  for (const e2e::Image* frame : {&options, &main, &quit}) {
    EXPECT_EQ(PointerAt(*frame), std::make_pair(-1, -1));
  }
  EXPECT_EQ(PointerAt(run.capture("asked")), std::make_pair(-1, -1));
}

}  // namespace
