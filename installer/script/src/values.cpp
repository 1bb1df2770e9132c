/*
 * Defines the shared settings of the install script, such as paths, colours, palette and image
 * pointers and the mouse state, and can put them all back to their starting values. A changed
 * initial value must be changed in the reset function too.
 */
#include "script/values.h"

int updateFlag = 0;
uint32_t allocationMask = 0;
base::FixedText<159> programPath;
base::FixedText<79> exitDirectory;
base::FixedText<127> dataDirectory;
int midx = 160;
int midy = 100;
uint8_t* loadedPalette = nullptr;
uint8_t* blackPalette = nullptr;
uint8_t* textPalette = nullptr;
uint8_t* pointerImage = nullptr;
uint8_t* backgroundImage = nullptr;
int activeColour = 0;
int install1Colour = 0;
int install2Colour = 0;
int passiveColour = 0;
int warningColour = 0;
int textColour = 0;
int lineStep = 0;
int mousePresent = 0;
base::FixedText<79> scriptKeyPhrase("KORVADENT");

void resetValuesForTest() {
  updateFlag = 0;
  allocationMask = 0;
  programPath.clear();
  exitDirectory.clear();
  dataDirectory.clear();
  midx = 160;
  midy = 100;
  // The pointers are only set to null; nothing is freed here, so the owner of a buffer must still
  // hold its own pointer.
  loadedPalette = blackPalette = textPalette = pointerImage = backgroundImage = nullptr;
  activeColour = install1Colour = install2Colour = passiveColour = warningColour = textColour = 0;
  lineStep = 0;
  mousePresent = 0;
  scriptKeyPhrase.assign("KORVADENT");
}
