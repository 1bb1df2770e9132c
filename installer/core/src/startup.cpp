/*
 * Takes the installer from its DOS command line to the main menu and back out. installerMain first
 * serves the two uses that need no screen, help and measuring a file list, then makes the
 * program's directory current, initialises, runs the menu and shuts down. InitInstaller loads the
 * script early because the directories, colours, images and font settings are all looked up in it.
 * RunInstaller relies on the palettes, background and graphics mode set up there, so the order of
 * the two calls matters.
 */
#include "core/startup.h"

#include <cstdio>
#include <cstring>

#include "core/engine_screens.h"
#include "core/menu.h"
#include "engine/file_list.h"
#include "engine/settings_file.h"
#include "pc/backend.h"
#include "pc/dos.h"
#include "screenlib/crit.h"
#include "screenlib/dos.h"
#include "screenlib/font.h"
#include "screenlib/gfx.h"
#include "screenlib/kbd.h"
#include "screenlib/mouse.h"
#include "screenlib/pal.h"
#include "screenlib/scr.h"
#include "screenlib/workmem.h"
#include "screens/screen_routines.h"
#include "screens/title_screen.h"
#include "script/script.h"
#include "script/shutdown.h"
#include "script/values.h"
#include "tarnix_version.h"

namespace {

constexpr int kMenuFadeSteps = 20;
constexpr uint32_t kMeasuringMask = 24575;

void print(const char* text) {
  pc::backend().consoleWrite(text);
}

bool isHelpSwitch(const char* arg) {
  return equalsIgnoreCase(arg, "/?") || equalsIgnoreCase(arg, "/h") || equalsIgnoreCase(arg, "-h");
}

// Makes the program's own directory (and its drive) current.
void changeToProgramDirectory() {
  // A copy is cut down here, so programPath keeps the full name.
  base::FixedText<159> directory(programPath.view());
  const char* last = std::strrchr(directory.c_str(), '\\');
  if (!last) return;
  directory.truncate(static_cast<std::size_t>(last - directory.c_str()));
  // For D:\INSTALL.EXE the cut leaves "D:", which in DOS means the drive's current directory; the
  // added backslash makes it the root.
  if (directory.size() == 2) directory.push_back('\\');
  pc::dos::changeDirectory(directory.c_str());
  if (directory.size() >= 2 && directory[1] == ':') {
    // Changing directory does not switch drives in DOS, so the drive is set as well. Clearing bit
    // 0x20 makes the letter upper case and subtracting 64 numbers it from A as 1: 'd' is 100,
    // becomes 68, and gives 4.
    pc::dos::setCurrentDrive((directory[0] & ~0x20) - 64);
  }
}

void showUpdateWarning() {
  print("\nWARNING: When using the /U switch with Tarnix's install program, available\n");
  print("         hard disk space cannot be accurately measured. If there is not\n");
  print("         sufficient hard disk space for Tarnix, this program may terminate\n");
  print("         improperly.\n\n(Press a key to continue)");
  pc::backend().consoleReadKey();
}

}  // namespace

int installerMain(int argc, char** argv) {
  if (argc > 1 && isHelpSwitch(argv[1])) {
    print("Tarnix CD installer " TARNIX_VERSION ", a portable re-implementation\n\n");
    print("  Usage: install [/u]\n\nUse the /u option when updating files\n\n");
    pc::terminate(0);
  }
  // A single argument naming an existing file selects measuring. This runs before the directory
  // change, so a relative name is looked up where the installer was started.
  if (argc == 2 && dosFileMissing(argv[1]) == 0) {
    allocationMask = kMeasuringMask;
    const uint32_t total = MeasureFileList(argv[1]);
    char line[96];
    // The shift divides by 1,048,576 and rounds down, so a total of 5.5 megabytes prints as 5.
    std::snprintf(line, sizeof line, "Size of this install (allocation size %d) -> %ldMEGS\n",
                  static_cast<int>(kMeasuringMask), static_cast<long>(total >> 20));
    print(line);
    pc::terminate(1);
  }
  programPath.assign(argc > 0 ? argv[0] : "");
  changeToProgramDirectory();
  if (argc > 1 && equalsIgnoreCase(argv[1], "/u")) {
    // The flag also makes beginInstallation in menu.cpp skip its free space check.
    updateFlag = 1;
    showUpdateWarning();
  }
  InitInstaller();
  RunInstaller();
  ShutDown();
  return 0;
}

void InitInstaller() {
  setEngineUi(engineScreens());
  critInstall();
  allocationMask = 0;
  blackPalette = static_cast<uint8_t*>(AllocateOrExit(kPalBytes));
  textPalette = static_cast<uint8_t*>(AllocateOrExit(kPalBytes));
  std::memset(blackPalette, 0, kPalBytes);
  std::memset(textPalette, 0, kPalBytes);
  scrInit();
  scrSetKey(scriptKeyPhrase.c_str());
  char current[80];
  getCurrentDirectory(current, sizeof current);
  exitDirectory.assign(current);

  LoadScript("install.scr", scriptLines, 1);
  ParseVariables();
  ParseInstallTypes();
  CountPageBreaks();

  ReadSettingsFile();

  dataDirectory.assign(GetNameFromScript("datafiles="));
  dosSetLoadDirectory(dataDirectory.c_str());
  midx = getNumberFromScript("midx     =", kScreenX);
  midy = getNumberFromScript("midy     =", kScreenY);
  loadedPalette = palLoad(GetNameFromScript("palette  ="), nullptr);
  pointerImage = LoadImageFile("pointer.img", nullptr);
  mousePointer = pointerImage;
  {
    // LoadImageFile's result buffer of GetNameFromScript is overwritten by the next lookup.
    base::FixedText<159> background(GetNameFromScript("bitmap   ="));
    backgroundImage = LoadImageFile(background.c_str(), nullptr);
  }
  activeColour = getNumberFromScript("Active   =", kPaletteIndex);
  install1Colour = getNumberFromScript("Install1 =", kPaletteIndex);
  install2Colour = getNumberFromScript("Install2 =", kPaletteIndex);
  passiveColour = getNumberFromScript("Passive  =", kPaletteIndex);
  warningColour = getNumberFromScript("Warning  =", kPaletteIndex);
  textColour = getNumberFromScript("Text     =", kPaletteIndex);

  // Keeps the colours of the text screen before anything fades or replaces them.
  palGet(textPalette);
  palSet(textPalette);
  workMemAlloc(65536);
  kbdInstall();
  fontInit();

  // The text screen fades out before the mode switch, which would otherwise cut it off at full
  // brightness.
  palFade(blackPalette, kMenuFadeSteps);
  gfxSetMode(kGfxMode13h, 1);
  fontLoad(static_cast<int16_t>(getNumberFromScript("Font     =", kFontNumber)), 1);
  fontSet(1);
  // Computed after the font is chosen because it includes fontHeight: a SpacingY of 5 with a
  // height of 8 gives rows 12 apart.
  lineStep = getNumberFromScript("SpacingY =", kScreenYEdge) + fontHeight - 1;
  ShowTitleScreen(loadedPalette);
}

void RunInstaller() {
  // The background is drawn while the palette is still to be faded in, so the fade reveals a
  // finished picture.
  DrawBackground();
  gfxUpdate(1);
  palFade(loadedPalette, kMenuFadeSteps);
  // mouseInit reports success as 0, hence the comparison.
  mousePresent = mouseInit(4) == 0;
  mouseShow();
  // Returns only when a RETURN or SET_RETURN item leaves the main menu. A completed installation
  // or a confirmed QUIT ends the process inside the menu, so the fade below and the ShutDown in
  // installerMain are not reached then.
  RunMenu("main");
  palFade(blackPalette, kMenuFadeSteps);
}
