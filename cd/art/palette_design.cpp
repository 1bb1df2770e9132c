/*
 * Builds a 256-entry indexed palette: twelve single colours, four black spares, then eight ramps
 * that run without a gap from entry 16 to entry 255. Each ramp is described by a few colour stops,
 * and fill spreads its entries evenly over them, asking sample for one colour at a time. The
 * blocks do not overlap, so the order in which they are written does not matter.
 */
#include "palette_design.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace art {

namespace {

// A list of stops needs at least two entries in rising order of t, because sample reads them in
// pairs. Components run from 0 to 255.
struct Stop {
  double t;
  double r, g, b;
};

// Interpolates in a roughly perceptual space (squares of the components) so the ramps do not
// look muddy in the middle.
paltool::Rgb sample(const std::vector<Stop>& stops, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // The search ends at the last pair at the latest, so stops[i + 1] exists. For the sky at t = 0.5
  // it settles on the stops at 0.45 and 0.62, and u becomes about 0.29.
  std::size_t i = 0;
  while (i + 2 < stops.size() && t > stops[i + 1].t) ++i;
  const Stop& a = stops[i];
  const Stop& b = stops[i + 1];
  const double u = b.t > a.t ? std::clamp((t - a.t) / (b.t - a.t), 0.0, 1.0) : 0.0;
  auto mix = [u](double x, double y) {
    // Halfway between 0 and 255 this gives 180, where a plain average would give 128.
    const double v = std::sqrt(x * x * (1 - u) + y * y * u);
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
  };
  return paltool::Rgb{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

void fill(paltool::Palette& p, Ramp ramp, const std::vector<Stop>& stops, const char* name) {
  for (int i = 0; i < ramp.count; ++i) {
    // Dividing by count - 1 puts the first and last entries exactly on the end stops; a ramp of
    // one entry takes the first stop instead of dividing by zero.
    const double t = ramp.count > 1 ? static_cast<double>(i) / (ramp.count - 1) : 0.0;
    p.colours[ramp.first + i] = sample(stops, t);
    p.names[ramp.first + i] = std::string(name) + " " + std::to_string(i);
  }
}

void set(paltool::Palette& p, int index, paltool::Rgb c, const char* name) {
  p.colours[index] = c;
  p.names[index] = name;
}

}  // namespace

paltool::Palette designPalette() {
  paltool::Palette p;
  set(p, kBlack, {0, 0, 0}, "Black (transparent in the pointer)");
  set(p, kText, {220, 224, 240}, "Text");
  set(p, kActive, {255, 212, 84}, "Active");
  set(p, kPassive, {148, 156, 204}, "Passive");
  set(p, kWarning, {255, 72, 52}, "Warning");
  set(p, kInstall1, {255, 244, 212}, "Install1 (progress text)");
  set(p, kInstall2, {60, 192, 220}, "Install2 (progress bar)");
  set(p, kPointerLight, {252, 252, 252}, "Pointer light");
  set(p, kPointerMid, {168, 176, 212}, "Pointer shade");
  set(p, kPointerEdge, {20, 12, 36}, "Pointer edge");
  set(p, kTitle, {248, 220, 140}, "Title text");
  set(p, kHeading, {196, 172, 255}, "Heading");
  for (int i = 12; i < 16; ++i) set(p, i, {0, 0, 0}, "Spare");

  fill(p, kSky,
       {{0.00, 3, 3, 14},
        {0.22, 10, 9, 36},
        {0.45, 30, 18, 70},
        {0.62, 72, 28, 100},
        {0.74, 136, 44, 108},
        {0.84, 206, 80, 92},
        {0.92, 246, 140, 88},
        {0.97, 255, 196, 120},
        {1.00, 255, 232, 176}},
       "Sky");
  fill(p, kFarHills,
       {{0.0, 10, 8, 30},
        {0.35, 34, 22, 64},
        {0.7, 84, 44, 100},
        {0.9, 170, 90, 110},
        {1.0, 240, 150, 120}},
       "Far hills");
  fill(p, kNearHills,
       {{0.0, 1, 1, 6},
        {0.4, 8, 8, 24},
        {0.75, 24, 20, 48},
        {0.92, 80, 48, 80},
        {1.0, 200, 110, 100}},
       "Near hills");
  fill(p, kPlanet,
       {{0.0, 6, 10, 26},
        {0.3, 16, 34, 60},
        {0.6, 44, 96, 128},
        {0.85, 130, 196, 210},
        {1.0, 236, 252, 248}},
       "Planet");
  fill(p, kMetal,
       {{0.0, 36, 16, 10},
        {0.25, 112, 52, 20},
        {0.5, 200, 122, 40},
        {0.72, 248, 196, 84},
        {0.9, 255, 240, 190},
        {1.0, 255, 255, 255}},
       "Metal");
  fill(p, kShadow, {{0.0, 2, 0, 6}, {1.0, 40, 20, 60}}, "Shadow");
  fill(p, kStars, {{0.0, 40, 40, 80}, {0.5, 140, 150, 210}, {1.0, 255, 255, 255}}, "Star");
  fill(p, kGreys, {{0.0, 16, 16, 20}, {1.0, 240, 240, 244}}, "Grey");
  return p;
}

}  // namespace art
