#pragma once

// Where every colour of the sample CD's palette lives. The installer's own colours come first
// (the script names them by index); the launcher's picture only uses entries from 16 on,
// because the launcher gives entries 0 to 9 to the system's reserved colours.

#include "paltool/palette.h"

namespace art {

// The installer's colours, named by the script's "Text     =", "Active   =" and so on.
enum Ui : int {
  kBlack = 0,  // the title screen's background, and transparent in the pointer
  kText = 1,
  kActive = 2,
  kPassive = 3,
  kWarning = 4,
  kInstall1 = 5,  // progress texts
  kInstall2 = 6,  // progress bars
  kPointerLight = 7,
  kPointerMid = 8,
  kPointerEdge = 9,
  kTitle = 10,  // the title screen's text
  kHeading = 11,
};

struct Ramp {
  int first;
  int count;
};

// Smooth ramps for the art, dark to light.
constexpr Ramp kSky{16, 64};       // zenith to the sunset at the horizon
constexpr Ramp kFarHills{80, 32};  // hazy far range, lit from the sunset
constexpr Ramp kNearHills{112, 32};
constexpr Ramp kPlanet{144, 32};  // night side to the lit limb
constexpr Ramp kMetal{176, 32};   // the title lettering: bronze to white
constexpr Ramp kShadow{208, 16};  // lettering outline and drop shadow
constexpr Ramp kStars{224, 16};
constexpr Ramp kGreys{240, 16};

paltool::Palette designPalette();

}  // namespace art
