/*
 * Paints a night landscape with a title into a canvas of palette indices, working from back to
 * front so that each layer overwrites what it hides. The layout supplies positions and sizes, and
 * Scene turns it into curves that several layers share: the water mirrors the same sky function
 * that painted the sky, and the tower stands on the same crest that shaped the near hills.
 * Brightness is worked out as a number from 0 to 1, and shade turns it into a dithered entry of
 * one ramp. Randomness comes from hashing coordinates with the layout's seed, so a layout gives
 * the same picture on each run.
 */
#include "scene.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "palette_design.h"

namespace art {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Unsigned arithmetic wraps, so negative coordinates are fine here. The shifts fold high bits into
// the low ones, which are the ones random01 keeps.
uint32_t hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
               seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return h;
}

// Keeps 24 bits and divides by 2 to the 24th, so the result can be 0 but stays below 1. The
// placing of the bright stars relies on that upper limit.
double random01(int x, int y, uint32_t seed) {
  return (hash(x, y, seed) & 0xFFFFFF) / double(0x1000000);
}

// The slope is zero at both 0 and 1, so neighbouring noise cells join without a visible crease.
double smooth(double t) {
  return t * t * (3 - 2 * t);
}

// Needs a and b to differ, since their distance is the divisor.
double smoothstep(double a, double b, double x) {
  return smooth(std::clamp((x - a) / (b - a), 0.0, 1.0));
}

// Value noise: smooth, repeatable, in 0..1.
double noise2(double x, double y, uint32_t seed) {
  // Rounding down rather than towards zero keeps the fractions in 0..1 for negative coordinates
  // too, which the water's shifted lookups can produce.
  const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  const double fx = smooth(x - xi), fy = smooth(y - yi);
  const double a = random01(xi, yi, seed), b = random01(xi + 1, yi, seed);
  const double c = random01(xi, yi + 1, seed), d = random01(xi + 1, yi + 1, seed);
  return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

// Adds layers of noise, each about twice as fine and half as strong as the one before. Dividing by
// the summed strengths (0.9375 for four octaves) brings the result back to 0..1. Each octave has
// its own seed, so the layers do not repeat one another.
double fbm(double x, double y, uint32_t seed, int octaves = 4) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * noise2(x, y, seed + 97u * i);
    norm += amp;
    amp *= 0.5;
    x *= 2.03;
    y *= 2.03;
  }
  return sum / norm;
}

// Ordered dithering between neighbouring entries of a ramp keeps the 6-bit gradients smooth.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The pixel's place in the 4 x 4 pattern decides whether a value between two entries goes up or
// down. With 64 entries and t = 0.5, v is 31.5, so half of the pattern's cells get entry 31 and
// the other half 32. Values of t outside 0..1 are clamped, so callers may add highlights freely
// without leaving the ramp.
uint8_t shade(Ramp ramp, double t, int x, int y) {
  const double v = std::clamp(t, 0.0, 1.0) * (ramp.count - 1);
  const double threshold = (kBayer[y & 3][x & 3] + 0.5) / 16.0;
  const int i = std::clamp(static_cast<int>(std::floor(v + threshold)), 0, ramp.count - 1);
  return static_cast<uint8_t>(ramp.first + i);
}

// Holds a reference, so the layout must outlive the Scene.
struct Scene {
  const SceneLayout& L;

  // Sky brightness, from about 0 at the top to 1.1 at the horizon below the glow, and about 0.83
  // at the horizon far from it. It may stray slightly outside 0..1, which shade absorbs. Points
  // below the horizon count as lying on it, and the clamp also keeps a negative base out of the
  // fractional power.
  double skyT(double x, double y) const {
    const double yy = std::clamp(y / L.horizon, 0.0, 1.0);
    double t = 0.6 * std::pow(yy, 1.35);
    const double spread = 0.38 * L.width;
    const double falloff = 0.45 + 0.55 * std::exp(-std::pow((x - L.glowX) / spread, 2));
    t += 0.5 * std::pow(smoothstep(L.glowStart, 1.0, yy), 1.4) * falloff;
    // A faint band of nebula across the upper sky.
    const double bandY = 0.22 * L.height + 0.18 * (x - L.width / 2.0);
    const double band = std::exp(-std::pow((y - bandY) / (0.11 * L.height), 2));
    // Noise below 0.3 darkens the sky and noise above it brightens it, so the band looks patchy.
    // The last factor fades the band out at the horizon.
    t += 0.11 * band * (fbm(x / 38.0, y / 22.0, L.seed + 5) - 0.3) * (1 - yy);
    // Darker towards the upper corners.
    const double dx = (x - L.width / 2.0) / (L.width / 2.0);
    t -= 0.07 * dx * dx * (1 - yy);
    return t;
  }

  // Returns the row of the crest; rows grow downwards, so a higher peak is a smaller number. The
  // noise is read along one fixed line and stretched with the width, so a narrow picture shows as
  // many peaks as a wide one, about six noise cells across.
  double farHillTop(double x) const {
    const double n = fbm(x / (55.0 * L.width / 320.0), 3.7, L.seed + 11, 5);
    const double peaks = std::pow(n, 1.6);
    // Lower where the sun went down, so the glow shows between the peaks.
    const double side = std::min(1.0, std::abs(x - L.glowX) / (L.width / 2.0));
    return L.horizon - L.hillHeight * (4 + 38 * peaks * (0.45 + 0.55 * side));
  }

  // The rise above the water grows from the middle to the sides, which leaves a valley in the
  // centre. Before scaling by hillHeight it is 6.5 to 14 rows in the middle and about 23 to 57 at
  // the edges. The tower takes its foot from this curve as well.
  double nearHillTop(double x) const {
    const double side = std::pow(std::abs(x - L.width / 2.0) / (L.width / 2.0), 1.4);
    const double n = fbm(x / (34.0 * L.width / 320.0), 9.1, L.seed + 23, 4);
    return L.water - L.hillHeight * (2 + (10 + 36 * side) * (0.45 + 0.75 * n));
  }

  // How much of the sunset light reaches a point near the horizon.
  double glowAt(double x) const { return std::exp(-std::pow((x - L.glowX) / (0.33 * L.width), 2)); }
};

// The sky is painted over the full canvas, so each pixel has a value before later layers cover
// parts of it.
void drawSkyAndStars(const Scene& s, Canvas& c) {
  const SceneLayout& L = s.L;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) c.at(x, y) = shade(kSky, s.skyT(x, y), x, y);
  }
  // Stars thin out towards the horizon where the sky grows bright.
  for (int y = 0; y < static_cast<int>(L.horizon); ++y) {
    for (int x = 0; x < c.width; ++x) {
      const double t = s.skyT(x, y);
      if (t > 0.5) continue;
      // The chance of a star is 1.8 percent at t = 0, 0.45 percent at t = 0.25 and nothing at 0.5.
      const double density = 0.018 * std::pow(1 - t / 0.5, 2);
      const double r = random01(x, y, L.seed + 31);
      if (r >= density) continue;
      // A separate seed is needed because r is small for each pixel that gets this far. The power
      // makes most stars dim.
      const double brightness = std::pow(random01(x, y, L.seed + 37), 2.2);
      c.at(x, y) = shade(kStars, 0.25 + 0.75 * brightness, x, y);
    }
  }
  // A few bright stars with short rays.
  const int bright = std::max(4, c.width * c.height / 7000);
  for (int i = 0; i < bright; ++i) {
    // The margin of 4 leaves room for rays two pixels long, as the writes below have no bounds
    // test. The canvas must be wider than 8 pixels for this to hold.
    const int x = 4 + static_cast<int>(random01(i, 1, L.seed + 41) * (c.width - 8));
    const int y = 4 + static_cast<int>(random01(i, 2, L.seed + 41) * (L.horizon * 0.6));
    // A star that lands on bright sky is dropped and not placed again, so the count is an upper
    // limit.
    if (s.skyT(x, y) > 0.4) continue;
    c.at(x, y) = static_cast<uint8_t>(kStars.first + kStars.count - 1);
    const int rays = i % 3 == 0 ? 2 : 1;
    for (int k = 1; k <= rays; ++k) {
      // Rays fade by five entries a step: the centre is 239, then come 234 and 229.
      const uint8_t ray = static_cast<uint8_t>(kStars.first + kStars.count - 1 - 5 * k);
      c.at(x - k, y) = ray;
      c.at(x + k, y) = ray;
      c.at(x, y - k) = ray;
      c.at(x, y + k) = ray;
    }
  }
}

void drawPlanet(const Scene& s, Canvas& c) {
  const SceneLayout& L = s.L;
  // Light comes from the sunset, low and to the left of the planet.
  double lx = L.glowX - L.planetX, ly = (L.horizon + 40) - L.planetY, lz = 40;
  // A unit vector makes the dot product with the surface normal a cosine. In the picture layout
  // (-18, 110, 40) becomes about (-0.15, 0.93, 0.34), where positive y points down the screen and
  // positive z towards the viewer.
  const double ln = std::sqrt(lx * lx + ly * ly + lz * lz);
  lx /= ln;
  ly /= ln;
  lz /= ln;
  const double ringTilt = 0.36, ringFlat = 0.28;
  const double ringIn = 1.35, ringOut = 1.85;
  // Turns the point into the ring's own axes and stretches the flattened one, so the ellipse can
  // be tested as a circle measured in planet radii. Returns 0 at the inner rim to 1 at the outer,
  // or -1 for a miss. The lower half counts as the front.
  auto ringHit = [&](double x, double y, bool& front) {
    const double dx = x - L.planetX, dy = y - L.planetY;
    const double ca = std::cos(ringTilt), sa = std::sin(ringTilt);
    const double u = (dx * ca + dy * sa) / L.planetR;
    const double v = (-dx * sa + dy * ca) / (L.planetR * ringFlat);
    const double d = std::sqrt(u * u + v * v);
    front = v > 0;
    if (d < ringIn || d > ringOut) return -1.0;
    return (d - ringIn) / (ringOut - ringIn);
  };
  // Twice the radius is enough for the ring, which reaches 1.85 radii. Clipping the box here lets
  // the loops write without further tests.
  const int x0 = std::max(0, static_cast<int>(L.planetX - L.planetR * 2)),
            x1 = std::min(c.width - 1, static_cast<int>(L.planetX + L.planetR * 2));
  const int y0 = std::max(0, static_cast<int>(L.planetY - L.planetR * 2)),
            y1 = std::min(c.height - 1, static_cast<int>(L.planetY + L.planetR * 2));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double px = x + 0.5 - L.planetX, py = y + 0.5 - L.planetY;
      const double d2 = (px * px + py * py) / (L.planetR * L.planetR);
      bool front = false;
      const double ring = ringHit(x + 0.5, y + 0.5, front);
      // Soft lanes across the ring and one dark gap.
      const double lane = ring < 0 ? 0 : 0.5 + 0.5 * std::sin(ring * 9.0);
      // The gap lies between 1.65 and 1.69 radii. It counts as no ring at all, so the planet or
      // the sky shows through.
      const bool ringVisible = ring >= 0 && !(ring > 0.6 && ring < 0.68);
      if (d2 <= 1.0 && !(ringVisible && front)) {
        // The height of the sphere above this pixel, in radii, which completes the unit normal.
        // The test on d2 keeps the root real.
        const double nz = std::sqrt(1 - d2);
        const double nx = px / L.planetR, ny = py / L.planetR;
        double light = nx * lx + ny * ly + nz * lz;
        light = std::max(0.0, light);
        // Bands follow the height on the disc and are bent by noise. They are scaled by the light
        // below, so the night side stays plain.
        const double bands =
            0.06 * std::sin((ny * 9.0 + 0.6 * fbm(nx * 3, ny * 3, L.seed + 51)) * kPi);
        double t = 0.1 + 0.85 * std::pow(light, 0.8) + bands * light;
        t += 0.08 * std::pow(1 - nz, 3) * light;  // a thin bright limb on the lit side
        c.at(x, y) = shade(kPlanet, t, x, y);
      } else if (ringVisible) {
        // Behind the planet the ring is hidden.
        const bool shadowed = !front && d2 <= 1.0;
        if (shadowed) continue;
        // In front of the planet the ring catches more light than the disc behind it.
        const double t = 0.42 + 0.18 * lane + (front && d2 <= 1.0 ? 0.12 : 0.0);
        c.at(x, y) = shade(kPlanet, t, x, y);
      }
    }
  }
}

// The far range goes first so that the near one can cover its foot. Both stop at the row where
// drawWater begins, using the same rounding, so no gap opens between them.
void drawHills(const Scene& s, Canvas& c) {
  const SceneLayout& L = s.L;
  for (int x = 0; x < c.width; ++x) {
    const double top = s.farHillTop(x);
    const double glow = s.glowAt(x);
    for (int y = static_cast<int>(std::ceil(top)); y < static_cast<int>(L.water) && y < c.height;
         ++y) {
      if (y < 0) continue;
      // Runs from 0 at the crest to 1 at the water; the minimum of 1 avoids dividing by zero when
      // they meet.
      const double depth = (y - top) / std::max(1.0, L.water - top);
      // Haze makes the foot of the range lighter; the crest catches the sunset.
      double t = 0.18 + 0.3 * std::pow(depth, 1.5) + 0.28 * glow * depth;
      // Catches the first row of the crest, and a second one when the first lies less than 0.2
      // below the exact top.
      if (y - top < 1.2) t += 0.35 * glow + 0.08;
      t += 0.05 * (fbm(x / 7.0, y / 5.0, L.seed + 61) - 0.5);
      c.at(x, y) = shade(kFarHills, t, x, y);
    }
  }
  for (int x = 0; x < c.width; ++x) {
    const double top = s.nearHillTop(x);
    const double slope = s.nearHillTop(x + 1) - s.nearHillTop(x - 1);
    // Rows grow downwards, so a positive slope means the ground falls to the right. Left of the
    // glow that side faces the light, and right of it the reverse holds. The small tolerance lets
    // level crests catch light too.
    const bool facing = (x < L.glowX) ? slope > -0.05 : slope < 0.05;
    const double glow = s.glowAt(x);
    for (int y = static_cast<int>(std::ceil(top)); y < static_cast<int>(L.water) && y < c.height;
         ++y) {
      if (y < 0) continue;
      double t = 0.12 + 0.12 * (fbm(x / 9.0, y / 6.0, L.seed + 71) - 0.3);
      if (y - top < 1.3 && facing) t = 0.55 + 0.4 * glow;
      c.at(x, y) = shade(kNearHills, t, x, y);
    }
  }
}

void drawTower(const Scene& s, Canvas& c) {
  const SceneLayout& L = s.L;
  const double scale = L.hillHeight;
  const int cx = static_cast<int>(L.towerX);
  const int top = static_cast<int>(L.towerTop);
  const int roof = top + static_cast<int>(12 * scale);
  const int half = std::max(2, static_cast<int>(4 * scale));
  // Four rows below the crest, so the foot is sunk into the rock and shows no gap where the ground
  // slopes.
  const int base = static_cast<int>(s.nearHillTop(cx)) + 4;
  const uint8_t dark = static_cast<uint8_t>(kNearHills.first + 2);
  // A fixed position gives one undithered entry, 136, for the whole lit edge.
  const uint8_t rim = shade(kNearHills, 0.78, 0, 0);
  const uint8_t window = static_cast<uint8_t>(kMetal.first + kMetal.count - 6);
  auto put = [&](int x, int y, uint8_t v) {
    if (x >= 0 && x < c.width && y >= 0 && y < c.height) c.at(x, y) = v;
  };
  // Spire and roof.
  for (int y = top - static_cast<int>(6 * scale); y < top; ++y) put(cx, y, dark);
  for (int y = top; y < roof; ++y) {
    // The half width grows from 0 towards half + 1. With a roof of 9 rows and half = 3 it runs 0,
    // 0, 0, 1, 1, 2, 2, 3, 3.
    const int w = (y - top) * (half + 1) / std::max(1, roof - top);
    for (int x = cx - w; x <= cx + w; ++x) put(x, y, dark);
    put(cx + w, y, rim);
  }
  // A gallery under the roof, then the shaft widening to the rock.
  for (int x = cx - half - 1; x <= cx + half + 1; ++x) put(x, roof, dark);
  for (int y = roof + 1; y < base; ++y) {
    // The shaft gains a pixel on each side every 14 scaled rows, but no sooner than every 6, which
    // also keeps the divisor above zero.
    const int w = half + (y - roof) / static_cast<int>(std::max(6.0, 14 * scale));
    for (int x = cx - w; x <= cx + w; ++x) put(x, y, dark);
    put(cx + w, y, rim);
  }
  // Lit windows.
  put(cx, roof + static_cast<int>(4 * scale), window);
  put(cx - 1, roof + static_cast<int>(4 * scale), window);
  put(cx + 1, roof + static_cast<int>(14 * scale), window);
  put(cx - 1, roof + static_cast<int>(24 * scale), static_cast<uint8_t>(window - 6));
}

// The reflection is computed from the sky function and not read from the canvas, so stars, planet,
// hills and tower are not mirrored.
void drawWater(const Scene& s, Canvas& c) {
  const SceneLayout& L = s.L;
  const int shore = static_cast<int>(L.water);
  for (int y = shore; y < c.height; ++y) {
    const double depth = (y - L.water) / std::max(1.0, c.height - L.water);
    for (int x = 0; x < c.width; ++x) {
      // The sky is mirrored, squeezed and darkened; ripples break it into streaks.
      const double ripple = 2.2 * (fbm(x / 26.0, y / 1.6, L.seed + 81) - 0.5);
      // Each row down moves 2.4 rows up the sky: without ripples, 10 rows below the shore show the
      // sky 24 rows above the horizon.
      const double mirrorY = L.horizon - (y - L.water) * 2.4 + ripple * 6;
      double t = s.skyT(x + ripple * 4, mirrorY) * (0.86 - 0.45 * depth);
      // The sun's path on the water.
      const double width = 0.06 * c.width + 0.35 * (y - L.water);
      const double path = std::exp(-std::pow((x - L.glowX) / width, 2));
      const double streak = fbm(x / 5.0, y / 0.9, L.seed + 83) > 0.52 ? 1 : 0.2;
      t += 0.22 * path * streak * (1 - depth);
      c.at(x, y) = shade(kSky, t, x, y);
    }
  }
  // A dark shoreline replaces the first row of water. It has no bounds test, so the shore must lie
  // inside the canvas.
  for (int x = 0; x < c.width; ++x) {
    c.at(x, shore) = shade(kNearHills, 0.1, x, shore);
  }
}

// The title lettering -----------------------------------------------------------------

struct Point {
  double x, y;
};
using Contour = std::vector<Point>;
// Contours close themselves from the last point to the first. The width is the step to the next
// letter before the gap is added, and an outline may reach slightly past it.
struct Letter {
  double width;
  std::vector<Contour> contours;  // filled with the even-odd rule, so inner contours are holes
};

// Angular capitals on a 28-unit-high grid; the chamfers give them their cut-metal look.
std::vector<Letter> tarnixLetters() {
  // Rows count downwards from 0 at the top. Letters are set in this order from left to right, and
  // the second contour of the second and third letters cuts their holes.
  return {
      {24,
       {{{0, 0}, {24, 0}, {24, 4}, {22, 7}, {15, 7}, {15, 28}, {9, 28}, {9, 7}, {2, 7}, {0, 4}}}},
      {26,
       {{{9.5, 0}, {16.5, 0}, {26, 28}, {19, 28}, {17.2, 22}, {8.8, 22}, {7, 28}, {0, 28}},
        {{13, 6.5}, {15.6, 16}, {10.4, 16}}}},
      {24,
       {{{0, 0},
         {19, 0},
         {24, 5},
         {24, 12},
         {20.5, 15.5},
         {24.5, 28},
         {17.5, 28},
         {14, 17},
         {6.5, 17},
         {6.5, 28},
         {0, 28}},
        {{6.5, 6}, {16.5, 6}, {17.5, 7}, {17.5, 10}, {16.5, 11}, {6.5, 11}}}},
      {24,
       {{{0, 0},
         {6.5, 0},
         {17.5, 16.5},
         {17.5, 0},
         {24, 0},
         {24, 28},
         {17.5, 28},
         {6.5, 11.5},
         {6.5, 28},
         {0, 28}}}},
      {7, {{{0, 0}, {7, 0}, {7, 28}, {0, 28}}}},
      {26,
       {{{0, 0},
         {7.5, 0},
         {13, 9},
         {18.5, 0},
         {26, 0},
         {16.8, 14},
         {26, 28},
         {18.5, 28},
         {13, 19},
         {7.5, 28},
         {0, 28},
         {9.2, 14}}}},
  };
}

// Counts the edges crossed by a line going right from the point; an odd number means inside. All
// contours share one flag, which is what makes inner ones holes. Having one strict comparison for
// both ends counts a shared corner once and skips level edges, so the division is never by zero.
bool insideContours(const std::vector<Contour>& contours, double x, double y) {
  bool inside = false;
  for (const Contour& c : contours) {
    for (std::size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
      const Point& a = c[i];
      const Point& b = c[j];
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
        inside = !inside;
    }
  }
  return inside;
}

// Works in two stages: the letters are first turned into a mask, then shadow, edge and metal are
// painted from it. The later passes ask about neighbouring pixels, which the half-painted canvas
// could not answer.
void drawLogo(const Scene& s, Canvas& c) {
  const SceneLayout& L = s.L;
  const std::vector<Letter> letters = tarnixLetters();
  const double gap = 5, scale = L.logoScale;
  double total = 0;
  for (const Letter& l : letters) total += l.width + gap;
  // Removes the gap after the last letter so the name is centred. The total is 156 units, which at
  // a scale of 0.5 is 78 pixels and starts at column 23.5 of 125.
  total -= gap;
  const double left = (c.width - total * scale) / 2.0;
  const double top = L.logoY;
  const int h = static_cast<int>(std::ceil(28 * scale));
  const int x0 = static_cast<int>(std::floor(left)) - 3,
            x1 = static_cast<int>(std::ceil(left + total * scale)) + 3;
  const int y0 = static_cast<int>(top) - 3, y1 = static_cast<int>(top) + h + 4;
  const int w = x1 - x0 + 1, hh = y1 - y0 + 1;
  // Coverage by 4 x 4 samples a pixel; a pixel is lettering when half of it is covered.
  std::vector<uint8_t> mask(static_cast<std::size_t>(w) * hh, 0);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const double gx = (x + (sx + 0.5) / 4 - left) / scale;
          const double gy = (y + (sy + 0.5) / 4 - top) / scale;
          double pen = 0;
          for (const Letter& l : letters) {
            // The extra unit on each side admits outlines that pass their width, such as the third
            // letter's leg at 24.5 of 24. It is smaller than the gap, so two letters do not
            // compete for a sample.
            if (gx >= pen - 1 && gx <= pen + l.width + 1 &&
                insideContours(l.contours, gx - pen, gy)) {
              ++hits;
              break;
            }
            pen += l.width + gap;
          }
        }
      }
      mask[static_cast<std::size_t>(y - y0) * w + (x - x0)] = hits >= 8;
    }
  }
  // Positions outside the box count as empty, so the passes below may look past its border.
  auto in = [&](int x, int y) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    return mask[static_cast<std::size_t>(y - y0) * w + (x - x0)] != 0;
  };
  auto put = [&](int x, int y, uint8_t v) {
    if (x >= 0 && x < c.width && y >= 0 && y < c.height) c.at(x, y) = v;
  };
  const int shadowDx = std::max(1, static_cast<int>(std::lround(2 * scale)));
  // Drop shadow, then a dark edge all round, then the metal.
  for (int y = y0; y <= y1 + shadowDx; ++y) {
    for (int x = x0; x <= x1 + shadowDx; ++x) {
      // A pixel is in shadow when the one up and to the left by the offset is lettering and it is
      // not lettering itself.
      if (in(x - shadowDx, y - shadowDx) && !in(x, y))
        put(x, y, static_cast<uint8_t>(kShadow.first + 1));
    }
  }
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if (in(x, y)) continue;
      bool edge = false;
      for (int dy = -1; dy <= 1; ++dy) {
        // Diagonal neighbours count too, so the edge has no breaks at corners. It overwrites
        // shadow next to the letters and must follow it.
        for (int dx = -1; dx <= 1; ++dx) edge = edge || in(x + dx, y + dy);
      }
      if (edge) put(x, y, static_cast<uint8_t>(kShadow.first));
    }
  }
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if (!in(x, y)) continue;
      const double v = (y + 0.5 - top) / (28 * scale);
      // Chrome: bright sky above a hard horizon line, dark ground below it that lightens
      // again towards the bottom edge.
      double t;
      if (v < 0.5) {
        t = 0.5 + 0.42 * smoothstep(0.0, 0.5, v);
      } else {
        t = 0.18 + 0.5 * smoothstep(0.5, 1.0, v);
      }
      // At a scale of 0.5 the letters are 14 rows high and just the eighth, with v about 0.536,
      // falls in this bright line.
      if (v >= 0.47 && v < 0.54) t = 1.0;
      // The top highlight is a minimum and comes first, so the side edges can still raise or lower
      // it. A pixel on both a left and a bottom edge ends up unchanged.
      if (!in(x, y - 1)) t = std::max(t, 0.9);  // top edges catch the light
      if (!in(x - 1, y)) t += 0.12;
      if (!in(x + 1, y) || !in(x, y + 1)) t -= 0.12;
      put(x, y, shade(kMetal, t, x, y));
    }
  }
  // A rule under the name, brightest in the middle.
  const int ruleY = static_cast<int>(top + 28 * scale + 6 * scale);
  const double half = total * scale * 0.62;
  for (int x = 0; x < c.width; ++x) {
    const double d = std::abs(x + 0.5 - c.width / 2.0) / half;
    // Leaving here also keeps a negative base out of the power below.
    if (d >= 1) continue;
    const double t = 0.92 * std::pow(1 - d, 1.3);
    // Cuts the faint ends, so the rule stops at about three quarters of half on each side.
    if (t < 0.15) continue;
    put(x, ruleY, shade(kMetal, t, x, ruleY));
    put(x, ruleY + 1, static_cast<uint8_t>(kShadow.first));
  }
  // A diamond at its centre.
  const int cx = c.width / 2;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      // Steps from the centre, counted along rows and columns: brightness is 1.0 at 0, 0.65 at 1
      // and 0.5 at 2.
      const int m = std::abs(dx) + std::abs(dy);
      if (m <= 2)
        put(cx + dx - 1 + (dx > 0), ruleY + dy,
            shade(kMetal, m == 0 ? 1.0 : 0.8 - 0.15 * m, cx + dx, ruleY + dy));
    }
  }
  // A glint on the first letter.
  const int gx = static_cast<int>(left + 3 * scale), gy = static_cast<int>(top + 1);
  const uint8_t white = static_cast<uint8_t>(kMetal.first + kMetal.count - 1);
  // A cross with arms of three pixels, white for the inner ones and eight entries darker at the
  // tips. It comes last so the metal does not cover it.
  for (int k = -3; k <= 3; ++k) {
    const uint8_t v = std::abs(k) <= 1 ? white : static_cast<uint8_t>(white - 8);
    put(gx + k, gy, v);
    put(gx, gy + k, v);
  }
}

}  // namespace

// Everything but the tower's column keeps the defaults of SceneLayout.
SceneLayout backgroundLayout() {
  SceneLayout l;
  // The lighthouse stands at the left edge, clear of every text the installer centres on the
  // screen: the widest of them, its own "Preparing the installation - please wait", and the
  // progress bars reach to column 59.
  l.towerX = 20;
  return l;
}

// Keep the horizon above the water and the water above the bottom edge; here 38 rows are left for
// the reflection. The ring spans at most 1.85 x 17 pixels around column 88, about 57 to 119, so it
// fits in the width.
SceneLayout pictureLayout() {
  SceneLayout l;
  l.width = 125;
  l.height = 180;
  l.horizon = 134;
  l.water = 142;
  l.glowX = 70;
  l.glowStart = 0.7;
  l.planetX = 88;
  l.planetY = 64;
  l.planetR = 17;
  l.towerX = 20;
  l.towerTop = 96;
  l.logoY = 10;
  l.logoScale = 0.5;
  l.hillHeight = 0.8;
  l.seed = 1997;
  return l;
}

// The order of the calls is the depth order. The tower needs the hills beneath its foot, the water
// covers whatever reaches below the shore, and the lettering lies on top of it all.
Canvas renderScene(const SceneLayout& layout) {
  Canvas c;
  c.width = layout.width;
  c.height = layout.height;
  c.pixels.assign(static_cast<std::size_t>(c.width) * c.height, 0);
  const Scene s{layout};
  drawSkyAndStars(s, c);
  drawPlanet(s, c);
  drawHills(s, c);
  drawTower(s, c);
  drawWater(s, c);
  drawLogo(s, c);
  return c;
}

}  // namespace art
