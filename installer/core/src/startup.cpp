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

void Print(const char* text) {
  pc::backend().consoleWrite(text);
}

bool IsHelpSwitch(const char* arg) {
  return EqualsIgnoreCase(arg, "/?") || EqualsIgnoreCase(arg, "/h") || EqualsIgnoreCase(arg, "-h");
}

// Makes the program's own directory (and its drive) current.
void ChangeToProgramDirectory() {
  base::FixedText<159> directory(programPath.view());
  const char* last = std::strrchr(directory.c_str(), '\\');
  if (!last) return;
  directory.truncate(static_cast<std::size_t>(last - directory.c_str()));
  if (directory.size() == 2) directory.push_back('\\');
  pc::dos::changeDirectory(directory.c_str());
  if (directory.size() >= 2 && directory[1] == ':') {
    pc::dos::setCurrentDrive((directory[0] & ~0x20) - 64);
  }
}

void ShowUpdateWarning() {
  Print("\nWARNING: When using the /U switch with Tarnix's install program, available\n");
  Print("         hard disk space cannot be accurately measured. If there is not\n");
  Print("         sufficient hard disk space for Tarnix, this program may terminate\n");
  Print("         improperly.\n\n(Press a key to continue)");
  pc::backend().consoleReadKey();
}

}  // namespace

int InstallerMain(int argc, char** argv) {
  if (argc > 1 && IsHelpSwitch(argv[1])) {
    Print("Tarnix CD installer " TARNIX_VERSION ", a portable re-implementation\n\n");
    Print("  Usage: install [/u]\n\nUse the /u option when updating files\n\n");
    pc::terminate(0);
  }
  if (argc == 2 && dosFileMissing(argv[1]) == 0) {
    allocationMask = kMeasuringMask;
    const uint32_t total = MeasureFileList(argv[1]);
    char line[96];
    std::snprintf(line, sizeof line, "Size of this install (allocation size %d) -> %ldMEGS\n",
                  static_cast<int>(kMeasuringMask), static_cast<long>(total >> 20));
    Print(line);
    pc::terminate(1);
  }
  programPath.assign(argc > 0 ? argv[0] : "");
  ChangeToProgramDirectory();
  if (argc > 1 && EqualsIgnoreCase(argv[1], "/u")) {
    updateFlag = 1;
    ShowUpdateWarning();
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
  GetCurrentDirectory(current, sizeof current);
  exitDirectory.assign(current);

  LoadScript("install.scr", scriptLines, 1);
  ParseVariables();
  ParseInstallTypes();
  CountPageBreaks();

  ReadSettingsFile();

  dataDirectory.assign(GetNameFromScript("datafiles="));
  dosSetLoadDirectory(dataDirectory.c_str());
  midx = GetNumberFromScript("midx     =");
  midy = GetNumberFromScript("midy     =");
  loadedPalette = palLoad(GetNameFromScript("palette  ="), nullptr);
  pointerImage = LoadImageFile("pointer.img", nullptr);
  mousePointer = pointerImage;
  {
    // LoadImageFile's result buffer of GetNameFromScript is overwritten by the next lookup.
    base::FixedText<159> background(GetNameFromScript("bitmap   ="));
    backgroundImage = LoadImageFile(background.c_str(), nullptr);
  }
  activeColour = GetNumberFromScript("Active   =");
  install1Colour = GetNumberFromScript("Install1 =");
  install2Colour = GetNumberFromScript("Install2 =");
  passiveColour = GetNumberFromScript("Passive  =");
  warningColour = GetNumberFromScript("Warning  =");
  textColour = GetNumberFromScript("Text     =");

  palGet(textPalette);
  palSet(textPalette);
  workMemAlloc(65536);
  kbdInstall();
  fontInit();

  palFade(blackPalette, kMenuFadeSteps);
  gfxSetMode(kGfxMode13h, 1);
  fontLoad(static_cast<int16_t>(GetNumberFromScript("Font     =")), 1);
  fontSet(1);
  lineStep = GetNumberFromScript("SpacingY =") + fontHeight - 1;
  ShowTitleScreen(loadedPalette);
}

void RunInstaller() {
  DrawBackground();
  gfxUpdate(1);
  palFade(loadedPalette, kMenuFadeSteps);
  mousePresent = mouseInit(4) == 0;
  mouseShow();
  RunMenu("main");
  palFade(blackPalette, kMenuFadeSteps);
}
