// The installer's dialogs, text viewer, install-path screen and guard lock, run by `install` on a
// small fixture CD: a plain background, the palette of the screen tests and the sample CD's font,
// so that the reviewed goldens (tests/e2e/screens/golden/) read as the user would see them.
// Each test is one input script; it checks what was on the screen and what happened.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../../installer/screens/support/screen_files.h"
#include "e2e_harness.h"

namespace {

namespace fs = std::filesystem;
using screen_test::kActiveColour;
using screen_test::kPassiveColour;

// The script's settings; each test adds its menu "main" and the blocks it needs. The viewer's
// box is 180 pixels wide and 10 rows of 10 high, its buttons on row 160; the path screen edits
// at (60, 150) and has its EXIT at (150, 180).
const char* const kSettings =
    "datafiles=DATA\\\npalette  =SCREEN.PAL\nbitmap   =BACK.IMG\nFont     =1\n"
    "midx     =160\nmidy     =100\nSpacingY =4\n"
    "Active   =15\nInstall1 =14\nInstall2 =13\nPassive  =7\nWarning  =12\nText     =10\n"
    "outp_file=TARNIX.CFG\nSeperator=61\nAddToInstallPath=\nAddToCDROMPath=\\\n"
    "BoxXStart=20\nBoxXEnd  =200\nBoxYStart=20\nBoxYEnd  =120\n"
    "DownXPos =20\nDownYPos =160\nUpXPos   =100\nUpYPos   =160\nExitX    =150\nExitY    =180\n"
    "Line1=Install %s\nLine2=Needs %s\nLine3=Drive %c: %sMB free\nLine4=Choose a drive\n"
    "Line5=Type the path, then Enter\nLine6=No drive has room\n"
    "PathX    =60\nPathY    =150\nmaxpixels=200\n"
    "GuardFile=GUARD.DAT\n"
    "#set type=full\n#set path=c:\\games\n#type full ^Complete ^full.lst ^500\n"
    "#text StartText\n90\n10\nScreens\n#endtext\n";

// From the start to the first menu frame: fades, the title and its wait.
constexpr const char* kToMenu = "wait 300\n";
constexpr const char* kLeave = "down Ctrl\ndown Alt\npress Backspace\n";
constexpr const char* kMagic = "Pressed the magic combination.";

// A pointer the goldens show: a small arrow with its tip at the pointer position.
std::string ArrowPointer() {
  const char* rows[] = {"X...", "XX..", "XXX.", "XXXX", "XX..", "X..."};
  std::string bytes = screen_test::ImageBytes(4, 6, 0);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 4; ++x) {
      if (rows[y][x] == 'X') bytes[12 + y * 4 + x] = static_cast<char>(screen_test::kPointerColour);
    }
  }
  return bytes;
}

// A palette index as a capture shows it (6-bit components scaled to 8 bits).
uint32_t Rgb(uint8_t index) {
  const std::string palette = screen_test::PaletteBytes();
  uint32_t rgb = 0;
  for (int c = 0; c < 3; ++c) {
    rgb =
        (rgb << 8) | static_cast<uint32_t>(static_cast<uint8_t>(palette[3 * index + c]) * 255 / 63);
  }
  return rgb;
}

class ScreensE2e : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }

  // A new machine with the fixture CD's files; tables of cases start each case with one.
  void Fresh() {
    m_ = std::make_unique<e2e::FixtureMachine>();
    const fs::path font = e2e::binaryDir() / "cd-image" / "INSTALL" / "FONT0001.FNT";
    ASSERT_TRUE(fs::exists(font)) << "the sample CD's font is built as " << font;
    m_->writeFile(m_->cd() / "DATA" / "FONT0001.FNT", e2e::readFile(font));
    m_->writeFile(m_->cd() / "DATA" / "SCREEN.PAL", screen_test::PaletteBytes());
    m_->writeFile(m_->cd() / "DATA" / "BACK.IMG",
                  screen_test::ImageBytes(320, 200, screen_test::kBackgroundColour));
    m_->writeFile(m_->cd() / "DATA" / "POINTER.IMG", ArrowPointer());
  }

  void Script(const std::string& blocks) { m_->writeScript(std::string(kSettings) + blocks); }
  e2e::RunResult Run(const std::string& input, const std::vector<std::string>& args = {}) {
    return m_->run(args, std::string(kToMenu) + input);
  }
  e2e::Image Capture(const std::string& name) const {
    return e2e::readPng(m_->captures() / (name + ".png"));
  }
  // The capture NAME against the reviewed golden of that name.
  std::string Golden(const std::string& name, const std::string& golden) const {
    return e2e::compareWithGolden(m_->captures() / (name + ".png"),
                                  "../e2e/screens/golden/" + golden);
  }
  std::string Golden(const std::string& name) const { return Golden(name, name); }

  // Where the pointer's tip is in a capture, or (-1, -1).
  static std::pair<int, int> PointerAt(const e2e::Image& image) {
    const uint32_t pointer = Rgb(screen_test::kPointerColour);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        if (e2e::pixelAt(image, x, y) == pointer) return {x, y};
      }
    }
    return {-1, -1};
  }
  // Pixels of a colour in a rectangle of a capture.
  static int CountColour(const e2e::Image& image, uint8_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) n += e2e::pixelAt(image, x, y) == Rgb(colour);
    }
    return n;
  }

  std::unique_ptr<e2e::FixtureMachine> m_;
};

// --- Dialogs, shown by the QUIT item of a one-item menu; Esc answers them with 0, so the menu
// stays and the run ends with the emergency keys.

constexpr const char* kQuitMenu = "#menu main\nQuit^:QUIT\n#endmenu\n";

struct LayoutCase {
  const char* golden;
  const char* block;
};

TEST_F(ScreensE2e, DialogLayouts) {
  const LayoutCase cases[] = {
      {"dialog_one_button", "#dialog quit\n60\nReally quit?\n#B Yes 1\n#enddialog\n"},
      {"dialog_three_buttons",
       "#dialog quit\n60\nReally quit?\n#B Yes 1\n#B No 0\n#B Help 3\n#enddialog\n"},
      {"dialog_two_lines_buttons",
       "#dialog quit\n60\nYou can install later\nfrom the CD.\n#B Yes 1\n#B No 0\n#enddialog\n"},
      {"dialog_two_lines", "#dialog quit\n60\nYou can install later\nfrom the CD.\n#enddialog\n"},
      {"dialog_inherited_colour",
       "#dialog quit\n60\n#C 012 Warning\nThis line is red too\n#B Yes 1\n#B No 0\n#enddialog\n"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.golden);
    Fresh();
    Script(std::string(kQuitMenu) + c.block);
    const auto r =
        Run(std::string("press Enter\nwait 10\nsnap dialog\npress Esc\nwait 10\n") + kLeave);
    EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
    EXPECT_NE(r.console.find(kMagic), std::string::npos) << r.console;
    EXPECT_EQ(Golden("dialog", c.golden), "");
  }
}

TEST_F(ScreensE2e, DialogButtonCentresAndTheFirstFramePointer) {
  // Three buttons with midx 160 are centred on 80, 160 and 240; the pointer is put on the first.
  Script(std::string(kQuitMenu) +
         "#dialog quit\n60\nReally quit?\n#B Yes 1\n#B No 0\n#B Help 3\n#enddialog\n");
  const auto r =
      Run(std::string("press Enter\nwait 10\nsnap first\npress Right\nwait 10\nsnap second\n"
                      "press Esc\nwait 10\n") +
          kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.console;
  const e2e::Image first = Capture("first");
  const e2e::Image second = Capture("second");
  // Buttons stand on row 60 + 2 - fontHeight + fontHeight + 2 = 64; the pointer's tip at the
  // label's centre, 5 rows down.
  EXPECT_EQ(PointerAt(first), std::make_pair(80, 69));
  EXPECT_EQ(PointerAt(second), std::make_pair(160, 69));
  EXPECT_GT(CountColour(first, kActiveColour, 60, 64, 100, 74), 0);
  EXPECT_EQ(CountColour(first, kActiveColour, 140, 64, 180, 74), 0);
  EXPECT_GT(CountColour(second, kActiveColour, 140, 64, 180, 74), 0);
  EXPECT_GT(CountColour(second, kPassiveColour, 60, 64, 100, 74), 0);
}

struct AnswerCase {
  const char* name;
  const char* answer;
  int exitCode;
};

TEST_F(ScreensE2e, QuitDialogAnswers) {
  const AnswerCase cases[] = {
      {"a click on Yes quits", "click\nwait 10\n", 1},
      {"Enter on Yes quits", "press Enter\nwait 10\n", 1},
      {"No, the second button, gives 0", "press Right\nwait 5\npress Enter\nwait 10\n", 0},
      {"Esc held during a click on Yes gives 0", "down Esc\nclick\nwait 5\nup Esc\nwait 10\n", 0},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Script(std::string(kQuitMenu) +
           "#dialog quit\n60\nReally quit?\n#B Yes 1\n#B No 0\n#enddialog\n");
    const auto r = Run(std::string("press Enter\nwait 10\n") + c.answer + kLeave);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.console << r.errors;
    // Staying in the menu is what lets the emergency keys end the run.
    EXPECT_EQ(r.console.find(kMagic) != std::string::npos, c.exitCode == 0) << r.console;
  }
}

TEST_F(ScreensE2e, KeyboardAloneFromTheMenuToADialogAnswer) {
  Script(
      "#menu main\nFirst^:SET path c:\\first\nQuit^:QUIT\n#endmenu\n"
      "#dialog quit\n60\nReally quit?\n#B Yes 1\n#B No 0\n#enddialog\n");
  const auto r = m_->run({}, std::string("nomouse\n") + kToMenu +
                                 "press Down\nwait 5\npress Enter\nwait 10\nsnap asked\n"
                                 "press Right\nwait 5\npress Enter\nwait 10\n" +
                                 kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.console;
  EXPECT_NE(r.console.find(kMagic), std::string::npos);
  // No pointer is drawn without a mouse.
  EXPECT_EQ(PointerAt(Capture("asked")), std::make_pair(-1, -1));
  EXPECT_EQ(Golden("asked", "dialog_keyboard_only"), "");
}

TEST_F(ScreensE2e, MissingDialogShowsNothingAndTheMenuGoesOn) {
  // The program exists nowhere, so the information dialog is asked for; there is none.
  Script("#menu main\nSetup^:EXEC path nothere.exe\n#endmenu\n");
  const auto r = Run(std::string("snap before\npress Enter\nwait 10\nsnap after\n") + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.console;
  EXPECT_NE(r.console.find(kMagic), std::string::npos);
  EXPECT_EQ(Golden("after", "dialog_missing_menu"), "");
  EXPECT_EQ(Golden("before", "dialog_missing_menu"), "");
}

// --- The text viewer, opened by the only item of the menu.

std::string ViewMenu() {
  return "#menu main\nRead me^:VIEW D:\\README.TXT\n#endmenu\n";
}

std::string Lines(int count, const char* prefix = "Line") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::string(prefix) + " " + std::to_string(i) + "\r\n";
  return text;
}

struct ViewerCase {
  const char* golden;
  std::string file;
  const char* keys;
  int boxXEnd = 200;
};

TEST_F(ScreensE2e, ViewerShowsAndScrolls) {
  const ViewerCase cases[] = {
      {"viewer_three_lines", Lines(3), "press Down\nwait 5\n"},
      {"viewer_thirty_lines_top", Lines(30), "down Up\nwait 20\nup Up\nwait 5\n"},
      // Down held for longer than it takes: the first line shown stops at line 21.
      {"viewer_thirty_lines_end", Lines(30), "down Down\nwait 60\nup Down\nwait 5\n"},
      {"viewer_wide_line",
       "A line that is much wider than the box of the viewer, so it is cut\r\nshort\r\n", ""},
      // A box of 60 pixels takes fewer than 20 characters, but a cut line keeps 20.
      {"viewer_wide_line_narrow_box",
       "A line that is much wider than the box of the viewer, so it is cut\r\nshort\r\n", "", 80},
  };
  for (const ViewerCase& c : cases) {
    SCOPED_TRACE(c.golden);
    Fresh();
    std::string settings = kSettings;
    const std::string box = "BoxXEnd  =200";
    settings.replace(settings.find(box), box.size(), "BoxXEnd  =" + std::to_string(c.boxXEnd));
    m_->writeScript(settings + ViewMenu());
    m_->writeFile(m_->cd() / "README.TXT", c.file);
    const auto r = Run(std::string("press Enter\nwait 10\n") + c.keys +
                       "snap view\npress Esc\nwait 10\n" + kLeave);
    EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
    EXPECT_EQ(Golden("view", c.golden), "");
  }
}

TEST_F(ScreensE2e, ViewerRightMovesThroughTheThreeButtons) {
  Script(ViewMenu());
  m_->writeFile(m_->cd() / "README.TXT", Lines(3));
  std::string input = "press Enter\nwait 10\nsnap b0\n";
  for (int i = 1; i <= 3; ++i) input += "press Right\nwait 5\nsnap b" + std::to_string(i) + "\n";
  const auto r = Run(input + "press Enter\nwait 10\nsnap menu\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.console;
  // The centre of LineDown first, then 5 pixels into LineUp and into EXIT; a third Right stays.
  const int fontHalf = 5;
  EXPECT_EQ(PointerAt(Capture("b0")).second, 160 + fontHalf);
  EXPECT_GT(PointerAt(Capture("b0")).first, 20);
  EXPECT_EQ(PointerAt(Capture("b1")), std::make_pair(105, 160 + fontHalf));
  EXPECT_EQ(PointerAt(Capture("b2")), std::make_pair(155, 180 + fontHalf));
  EXPECT_EQ(PointerAt(Capture("b3")), std::make_pair(155, 180 + fontHalf));
  // Enter on EXIT left the viewer: the menu is back.
  EXPECT_EQ(Golden("menu", "viewer_back_to_menu"), "");
}

// --- The install-path screen, from the first item; the second shows the path variable.

constexpr const char* kPathMenu =
    "#menu main\nChoose the path^:INSTALLPATH type path\nPath: {path}^:SET nothing here\n#endmenu\n"
    "#dialog path_InCorrect\n40\nA name has more than 8 characters\n#B OK 1\n#enddialog\n";

struct PathCase {
  const char* name;
  // Lines for the [drives] section. C: has 2 GB and the CD (D:) reports no room unless a case
  // gives them sizes of its own.
  const char* drives;
  std::vector<std::string> args;
  const char* keys;    // on the path screen, which is captured afterwards as "screen"
  const char* golden;  // of "screen"
  const char* menu;    // golden of the menu afterwards, which shows the path variable
};

TEST_F(ScreensE2e, InstallPathScreen) {
  const PathCase cases[] = {
      {"three drives centred on midx",
       "E = e\nE.size = 1073741824\nF = f\nF.size = 1073741824\n",
       {},
       "",
       "path_three_drives",
       nullptr},
      {"no drive with room", "C.size = 104857600\n", {}, "", "path_no_room", nullptr},
      // The CD moves to G: for this case, so that D: can be a hard disk with room (a CD drive
      // reports no free space).
      {"clicking D: on c:\\games, then Esc in the entry",
       "D = d\nD.size = 1073741824\nG = cd\ncd = G\n",
       {},
       "mouse 172 116\nwait 5\nclick\nwait 10\nsnap entry\npress Esc\nwait 10\n",
       "path_back_to_drives",
       "path_menu_unchanged"},
      {"the edited path is stored, without its last backslash",
       "",
       {},
       "press Enter\nwait 10\ntype \\new\\\nwait 5\npress Enter\nwait 10\n",
       nullptr,
       "path_menu_new"},
      // Home, Backspace and Left stop at the fourth character; a second dot in a name and a
      // backslash after a backslash are ignored, and so are capitals; a name of nine
      // characters is refused with the dialog, and editing goes on.
      {"the entry's rules",
       "",
       {},
       "press Enter\nwait 10\npress Home\nwait 3\npress Backspace\nwait 3\npress Left\nwait 3\n"
       "type x\nwait 3\npress End\nwait 3\ntype .a.b\\\\c.dABC\nwait 3\npress Enter\nwait 10\n"
       "snap refused\npress Enter\nwait 10\npress Home\nwait 3\npress Del\nwait 3\npress Enter\n"
       "wait 10\n",
       nullptr,
       "path_menu_rules"},
      {"update mode offers a drive with 2048 KB",
       "C.size = 2097152\nE = e\nE.size = 2096128\n",
       {"/u"},
       "",
       "path_update_mode",
       nullptr},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Script(kPathMenu);
    for (const char* letter : {"d", "e", "f"}) fs::create_directories(m_->root() / letter);
    std::string drives = c.drives;
    if (drives.find("C.size") == std::string::npos) drives += "C.size = 2147483648\n";
    if (drives.find("D.size") == std::string::npos) drives += "D.size = 1\n";
    m_->setConfigExtra(drives);
    const std::string input = std::string("press Enter\nwait 10\n") + c.keys +
                              "snap screen\npress Esc\nwait 10\nsnap menu\n" + kLeave;
    // The update warning waits for a key before anything else.
    const auto r =
        m_->run(c.args, (c.args.empty() ? "" : "press Space\n") + std::string(kToMenu) + input);
    EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
    if (c.golden) {
      EXPECT_EQ(Golden("screen", c.golden), "");
    }
    if (c.menu) {
      EXPECT_EQ(Golden("menu", c.menu), "");
    }
    if (std::string(c.name) == "the entry's rules") {
      EXPECT_EQ(Golden("refused", "path_refused_name"), "");
    }
    if (std::string(c.name).rfind("clicking", 0) == 0) {
      EXPECT_EQ(Golden("entry", "path_entry_on_d"), "");
    }
  }
}

// --- The guard lock: Lock and Unlock in the menu, the game directory c:\games.

std::string GuardDialog(const char* name, const char* text) {
  return std::string("#dialog ") + name + "\n60\n" + text + "\n#B OK 1\n#enddialog\n";
}

const std::string kGuardMenu =
    "#menu main\nLock^:GUARDON\nUnlock^:GUARDOFF\n#endmenu\n"
    "#text guardOnText2\n100\n10\nChoose a password\n#endtext\n"
    "#text guardOffText2\n100\n10\nType the password\n#endtext\n" +
    GuardDialog("guardInstall", "Tarnix is not installed") +
    GuardDialog("guardOnText1", "The lock is on already") +
    GuardDialog("guardOffText1", "The lock is not on") +
    GuardDialog("guardPwd_Correct", "The lock is off") +
    GuardDialog("guardPwd_InCorrect", "Wrong password") +
    "#dialog path_InCorrect\n40\nA name has more than 8 characters\n#B OK 1\n#enddialog\n";

constexpr const char* kUnlockItem = "press Down\nwait 5\npress Enter\nwait 10\n";

class GuardE2e : public ScreensE2e {
 protected:
  fs::path GameDirectory() const { return m_->c() / "games"; }
  // The guard file as the game would find it (DOS names ignore case).
  std::optional<std::string> GuardFile() const {
    if (!fs::exists(GameDirectory())) return std::nullopt;
    for (const auto& entry : fs::directory_iterator(GameDirectory())) {
      std::string name = entry.path().filename().string();
      for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (name == "GUARD.DAT") return e2e::readFile(entry.path());
    }
    return std::nullopt;
  }
};

TEST_F(GuardE2e, OnAndOffAgainWithTheSamePassword) {
  Script(kGuardMenu);
  fs::create_directories(GameDirectory());
  const auto on =
      Run("press Enter\nwait 10\ntype Secret\nwait 5\nsnap typing\npress Enter\nwait 10\n" +
          std::string(kLeave));
  EXPECT_EQ(on.exitCode, 0) << on.console << on.errors;
  // Capitals are not taken by the entry; what was typed is kept exactly, without a line end.
  EXPECT_EQ(GuardFile(), std::optional<std::string>("ecret"));
  EXPECT_EQ(Golden("typing", "guard_masked_entry"), "");
  EXPECT_EQ(on.console.find("ecret"), std::string::npos);

  // A later run finds the file and turns the lock off with the same letters.
  const auto off = Run(std::string(kUnlockItem) +
                       "type ecret\nwait 5\npress Enter\nwait 10\n"
                       "snap answer\npress Enter\nwait 10\n" +
                       kLeave);
  EXPECT_EQ(off.exitCode, 0) << off.console << off.errors;
  EXPECT_EQ(GuardFile(), std::nullopt);
  EXPECT_EQ(Golden("answer", "guard_correct"), "");
}

struct GuardOffCase {
  const char* name;
  std::string file;
  const char* typed;
  bool unlocks;
};

TEST_F(GuardE2e, GuardFilesWrittenOutsideTheInstaller) {
  const GuardOffCase cases[] = {
      {"a mixed-case password typed as the entry takes it", "SeCrEt", "secret", true},
      {"a wrong password", "secret", "secrets", false},
      {"an empty entry", "secret", "", false},
      {"a file that ends with a line end", "secret\r\n", "secret", false},
      {"a file of more than 79 bytes", std::string(79, 'a') + "bbbb", "aaaaaaa", false},
  };
  for (const GuardOffCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Script(kGuardMenu);
    m_->writeFile(GameDirectory() / "GUARD.DAT", c.file);
    const std::string typed = *c.typed ? std::string("type ") + c.typed + "\nwait 5\n" : "";
    const auto r = Run(std::string(kUnlockItem) + typed +
                       "press Enter\nwait 10\nsnap answer\n"
                       "press Enter\nwait 10\n" +
                       kLeave);
    EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
    EXPECT_EQ(Golden("answer", c.unlocks ? "guard_correct" : "guard_incorrect"), "");
    EXPECT_EQ(GuardFile().has_value(), !c.unlocks);
  }
}

TEST_F(GuardE2e, EmptyEntryAtGuardOnWritesNothing) {
  Script(kGuardMenu);
  fs::create_directories(GameDirectory());
  const auto r = Run(std::string("press Enter\nwait 10\npress Enter\nwait 10\n") + kUnlockItem +
                     "snap answer\npress Enter\nwait 10\n" + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_EQ(GuardFile(), std::nullopt);
  EXPECT_EQ(Golden("answer", "guard_not_on"), "");
}

TEST_F(GuardE2e, GameThatIsNotInstalled) {
  Script(kGuardMenu);
  const auto r =
      Run(std::string("press Enter\nwait 10\nsnap answer\npress Enter\nwait 10\n") + kLeave);
  EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_EQ(Golden("answer", "guard_not_installed"), "");
}

}  // namespace
