#pragma once

// The sample CD's pictures, drawn in code so that they are made from the repository alone:
// a night sky going down to a sunset behind two ranges of hills, a ringed planet, a tower on
// the hills, a lake, and the game's name in metal lettering.

#include <cstdint>
#include <vector>

namespace art {

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // palette indices of palette_design.h

  uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct SceneLayout {
  int width = 320;
  int height = 200;
  double horizon = 150;     // where the sky meets the far hills
  double water = 160;       // the shore of the lake
  double glowX = 160;       // where the sun went down
  double glowStart = 0.74;  // fraction of the horizon height where the sunset glow begins
  double planetX = 288, planetY = 60, planetR = 20;
  double towerX = 58, towerTop = 100;
  double logoY = 9, logoScale = 1.0;
  double hillHeight = 1.0;
  uint32_t seed = 1996;
};

// The installer's background, 320 x 200, with the centre kept calm for the menus.
SceneLayout backgroundLayout();
// The launcher's picture, 125 x 180.
SceneLayout pictureLayout();

Canvas renderScene(const SceneLayout& layout);

}  // namespace art
