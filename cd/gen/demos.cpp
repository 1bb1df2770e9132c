/*
 * Draws the demo videos as frames of palette indices. Each drawing function sets up its palette
 * once and then computes every frame from the frame number, carrying no picture over from the
 * frame before. One leaves the drawing to the shared scene renderer, while the other two work out
 * each pixel from its coordinates. The index arithmetic and the palette layout in a function
 * belong together, so a change to one needs the other checked.
 */
#include "demos.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "palette_design.h"
#include "scene.h"

namespace cdgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// `t` is clamped, so the result stays between the two colours. The subtraction is done in int and
// may go negative: 40 to 250 at 0.5 gives 145, and so does 250 to 40.
VideoColour mix(VideoColour a, VideoColour b, double t) {
  auto m = [t](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>(std::lround(x + (y - x) * std::clamp(t, 0.0, 1.0)));
  };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// Fills palette entries [first, first + count) with a ramp from `a` to `b`.
void ramp(Video& v, int first, int count, VideoColour a, VideoColour b) {
  // Dividing by count - 1 makes the last entry exactly `b`; a ramp of one entry is just `a`.
  for (int i = 0; i < count; ++i)
    v.palette[first + i] = mix(a, b, count > 1 ? double(i) / (count - 1) : 0);
}

// Tarnix: the installer's own night scene at video size, the planet drifting across the sky.
Video tarnix() {
  Video v;
  v.width = kDemoWidth;
  v.height = kDemoHeight;
  v.framesPerSecond = 4;
  const paltool::Palette p = art::designPalette();
  // The canvas holds indices into the design palette, so the entries are copied under their own
  // numbers.
  for (int i = 0; i < 256; ++i) {
    const paltool::Rgb c = p.shown(i);
    v.palette[i] = {c.r, c.g, c.b};
  }
  constexpr int kFrames = 10;
  for (int f = 0; f < kFrames; ++f) {
    art::SceneLayout l;
    l.width = kDemoWidth;
    l.height = kDemoHeight;
    l.horizon = 90;
    l.water = 96;
    l.glowX = 80;
    // Only the planet's place depends on `f`: it goes from x 30 to 120, along an arc that starts
    // and ends at y 62 and peaks near 48.
    l.planetX = 30 + f * 10.0;
    l.planetY = 62 - std::sin(f * kPi / (kFrames - 1)) * 14;
    l.planetR = 11;
    l.towerX = 22;
    l.towerTop = 62;
    l.logoY = 5;
    l.logoScale = 0.5;
    l.hillHeight = 0.6;
    const art::Canvas c = art::renderScene(l);
    v.frames.push_back(c.pixels);
  }
  return v;
}

// Brindlemar: a marsh at dawn, reeds and mist drifting past under a rising sun.
Video brindl() {
  Video v;
  v.width = kDemoWidth;
  v.height = kDemoHeight;
  v.framesPerSecond = 4;
  // The pixel formulas below add these first entries as bases and clamp to the ramp lengths, so
  // one material cannot run into the next one's colours.
  ramp(v, 0, 64, {40, 52, 96}, {250, 200, 150});       // sky, top to horizon
  ramp(v, 64, 32, {255, 236, 170}, {255, 255, 235});   // sun
  ramp(v, 96, 32, {20, 40, 28}, {90, 120, 70});        // marsh, far to near
  ramp(v, 128, 32, {30, 60, 90}, {150, 170, 190});     // water
  ramp(v, 160, 16, {12, 22, 10}, {40, 70, 30});        // reeds
  ramp(v, 176, 32, {200, 200, 210}, {255, 255, 255});  // mist
  constexpr int kFrames = 10;
  constexpr int kHorizon = 72;
  for (int f = 0; f < kFrames; ++f) {
    std::vector<uint8_t> px(kDemoWidth * kDemoHeight);
    const double sunY = 70 - f * 3.0;
    for (int y = 0; y < kDemoHeight; ++y) {
      for (int x = 0; x < kDemoWidth; ++x) {
        uint8_t c;
        if (y < kHorizon) {
          const double dx = x - 104.0, dy = y - sunY;
          const double d = std::sqrt(dx * dx + dy * dy);
          if (d < 11) {
            // Brightest in the middle, entry 95, falling to about 67 at the rim.
            c = static_cast<uint8_t>(64 + std::clamp(31 - d * 2.5, 0.0, 31.0));
          } else {
            // Adds up to about 12 entries beside the sun and none from 70 pixels away, pulling the
            // sky towards its horizon colours.
            const double glow = std::max(0.0, 1 - d / 70) * 14;
            c = static_cast<uint8_t>(std::clamp(y * 63.0 / kHorizon + glow, 0.0, 63.0));
          }
        } else {
          // Banks of marsh and channels of water, scrolling left.
          const double u = x + f * 4.0;
          const double bank = std::sin(u * 0.05 + y * 0.31) + std::sin(u * 0.013 - y * 0.17);
          const double depth = double(y - kHorizon) / (kDemoHeight - kHorizon);
          if (bank > 0.2) {
            c = static_cast<uint8_t>(96 + std::clamp(depth * 31, 0.0, 31.0));
          } else {
            const double shimmer = std::sin(u * 0.4 + y * 1.7 + f) * 3;
            c = static_cast<uint8_t>(128 + std::clamp(depth * 20 + 8 + shimmer, 0.0, 31.0));
          }
        }
        px[y * kDemoWidth + x] = c;
      }
    }
    // Reeds in the foreground, moving faster than the marsh behind them.
    for (int r = 0; r < 24; ++r) {
      // Wraps over 180 columns starting at -10, so reeds leave and enter beyond the edges; hence
      // the test on x below. The height is at most 35, so y needs no test.
      const int base = ((r * 37 + f * 9) % (kDemoWidth + 20)) - 10;
      const int height = 14 + (r * 13) % 22;
      for (int t = 0; t < height; ++t) {
        const int y = kDemoHeight - 1 - t;
        const int x = base + static_cast<int>(std::sin((t + r) * 0.15) * 2);
        if (x >= 0 && x < kDemoWidth)
          px[y * kDemoWidth + x] = static_cast<uint8_t>(160 + (t * 15) / height);
      }
    }
    // A band of mist over the horizon.
    for (int y = kHorizon - 4; y < kHorizon + 6; ++y) {
      for (int x = 0; x < kDemoWidth; ++x) {
        // The two waves drift in opposite directions, and mist shows only where they add up to
        // more than 1.1. The sum can reach 2, which would give 36, so the index is capped at 31.
        const double m = std::sin((x + f * 6) * 0.07) + std::sin((x - f * 3) * 0.031 + y);
        if (m > 1.1)
          px[y * kDemoWidth + x] = static_cast<uint8_t>(176 + std::min(31.0, (m - 1.1) * 40));
      }
    }
    v.frames.push_back(std::move(px));
  }
  return v;
}

// Qorn: a tunnel of rings rushing towards the viewer, its colours cycling.
Video qorn() {
  Video v;
  v.width = kDemoWidth;
  v.height = kDemoHeight;
  v.framesPerSecond = 6;
  for (int i = 0; i < 256; ++i) {
    const double t = i / 256.0 * 2 * kPi;
    v.palette[i] = {static_cast<uint8_t>(128 + 120 * std::sin(t)),
                    static_cast<uint8_t>(60 + 50 * std::sin(t * 2 + 1)),
                    static_cast<uint8_t>(128 + 120 * std::cos(t))};
  }
  // Kept for the tunnel's far end: new frames start as zeros, and the drawn pixels use 1 to 255.
  v.palette[0] = {0, 0, 0};
  constexpr int kFrames = 12;
  for (int f = 0; f < kFrames; ++f) {
    std::vector<uint8_t> px(kDemoWidth * kDemoHeight);
    for (int y = 0; y < kDemoHeight; ++y) {
      for (int x = 0; x < kDemoWidth; ++x) {
        // The half pixel puts the centre between the four middle pixels, so `d` is never 0.
        const double dx = x - kDemoWidth / 2.0 + 0.5, dy = y - kDemoHeight / 2.0 + 0.5;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < 4) continue;  // the far end of the tunnel stays dark
        const double depth = 600.0 / d + f * 4.0;
        const double angle = std::atan2(dy, dx) / kPi * 64 + f * 3.0;
        // The angle term can be negative; adding 64 keeps it positive, so the cast rounds one way
        // and the remainder is 0 or 1.
        const int check = (static_cast<int>(depth / 8) + static_cast<int>(angle / 8 + 64)) % 2;
        const int shade = static_cast<int>(depth * 2 + angle) & 0x7F;
        // Unchecked cells use entries 1 to 128 and checked ones 128 to 255, so the sum still fits
        // a byte.
        px[y * kDemoWidth + x] = static_cast<uint8_t>(1 + shade + check * 127);
      }
    }
    v.frames.push_back(std::move(px));
  }
  return v;
}

}  // namespace

std::optional<Video> makeDemo(std::string_view name) {
  if (name == "tarnix") return tarnix();
  if (name == "brindl") return brindl();
  if (name == "qorn") return qorn();
  return std::nullopt;
}

}  // namespace cdgen
