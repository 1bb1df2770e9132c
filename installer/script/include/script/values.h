#pragma once

// Installer-wide values: set at start-up from the command line and the script, read by every
// other part of the installer.

#include <cstdint>

#include "base/fixed_text.h"

extern int updateFlag;
extern uint32_t allocationMask;
extern base::FixedText<159> programPath;
// Where the user is left at exit: the start directory, or the install directory after an
// installation.
extern base::FixedText<79> exitDirectory;
extern base::FixedText<127> dataDirectory;
extern int midx;
extern int midy;
extern uint8_t* loadedPalette;
extern uint8_t* blackPalette;
extern uint8_t* textPalette;
extern uint8_t* pointerImage;
extern uint8_t* backgroundImage;
extern int activeColour;
extern int install1Colour;
extern int install2Colour;
extern int passiveColour;
extern int warningColour;
extern int textColour;
// Menu items are this many rows apart: "SpacingY =" + fontHeight - 1.
extern int lineStep;
extern int mousePresent;
// The scrambler's key phrase, from the machine configuration.
extern base::FixedText<79> scriptKeyPhrase;

// Back to the values of a program that has not started (tests).
void resetValuesForTest();
