#include "game_data.h"

#include <algorithm>
#include <cmath>

namespace cdgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSampleRate = 11025;

// A small generator of our own, so the data does not depend on the library's random engines.
struct Noise {
  uint32_t state;
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

uint8_t sample(double v) {
  return static_cast<uint8_t>(std::lround(std::clamp(128 + v * 100, 0.0, 255.0)));
}

// Sound effects, unsigned 8-bit mono: laser sweeps, blips and noise bursts in turn, each
// followed by a little silence.
std::vector<uint8_t> soundEffects(std::size_t bytes) {
  std::vector<uint8_t> out;
  out.reserve(bytes);
  Noise noise{0x5EED1996};
  int effect = 0;
  while (out.size() < bytes) {
    const int length = kSampleRate / 4 + (effect % 5) * 600;
    for (int i = 0; i < length && out.size() < bytes; ++i) {
      const double t = double(i) / kSampleRate;
      const double fade = 1.0 - double(i) / length;
      double v = 0;
      switch (effect % 3) {
        case 0:
          v = std::sin(2 * kPi * t * (1800 - 1400 * t * 4)) * fade;
          break;
        case 1:
          v = (std::fmod(t * (440 + effect * 20), 1.0) < 0.5 ? 0.6 : -0.6) * fade;
          break;
        default:
          v = ((noise.next() >> 24) / 128.0 - 1) * fade * fade;
          break;
      }
      out.push_back(sample(v));
    }
    for (int i = 0; i < kSampleRate / 20 && out.size() < bytes; ++i) out.push_back(128);
    ++effect;
  }
  return out;
}

// A tune of soft square notes over a bass line, unsigned 8-bit mono.
std::vector<uint8_t> music(std::size_t bytes) {
  static const int kMelody[] = {0, 3, 7, 10, 12, 10, 7, 3, 5, 8, 12, 15, 17, 15, 12, 8};
  std::vector<uint8_t> out;
  out.reserve(bytes);
  const int noteSamples = kSampleRate / 5;
  for (std::size_t i = 0; out.size() < bytes; ++i) {
    const std::size_t note = i / noteSamples;
    const double t = double(i % noteSamples) / kSampleRate;
    const double f = 220.0 * std::pow(2.0, kMelody[note % 16] / 12.0);
    const double bass = 55.0 * std::pow(2.0, kMelody[(note / 4 * 4) % 16] / 12.0);
    const double envelope = std::exp(-t * 6);
    const double v = (std::fmod(t * f, 1.0) < 0.5 ? 0.35 : -0.35) * envelope +
                     std::sin(2 * kPi * t * bass) * 0.3;
    out.push_back(sample(v));
  }
  return out;
}

// 256 tiles of 32 x 32 pixels: bricks, grass, water and stone in several shades.
std::vector<uint8_t> tiles() {
  std::vector<uint8_t> out(kTilesBytes);
  Noise noise{0x71E5};
  for (int tile = 0; tile < 256; ++tile) {
    const int kind = tile / 64, shade = tile % 64;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        int c = 0;
        switch (kind) {
          case 0: {  // bricks with mortar lines
            const bool mortar = y % 8 == 0 || (x + (y / 8 % 2) * 8) % 16 == 0;
            c = mortar ? 16 : 32 + shade / 4;
            break;
          }
          case 1:
            c = 64 + static_cast<int>(noise.next() % 8) + shade / 8;
            break;  // grass
          case 2:
            c = 96 + static_cast<int>(4 * std::sin((x + shade) * 0.4) + 4 * std::sin(y * 0.3)) + 8;
            break;
          default:
            c = 160 + ((x / 4 + y / 4 + shade) % 3) * 4;
            break;  // stone
        }
        out[static_cast<std::size_t>(tile) * 1024 + y * 32 + x] = static_cast<uint8_t>(c);
      }
    }
  }
  return out;
}

// A level as text the game would read: walls, floor, a start, an exit and treasure, CR LF.
std::vector<uint8_t> level(int number) {
  constexpr int kWidth = 64, kHeight = 40;
  Noise noise{static_cast<uint32_t>(0xC0FFEE + number * 7919)};
  std::string text = "TARNIX LEVEL " + std::to_string(number) + "\r\n";
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      char c = '.';
      if (x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1) {
        c = '#';
      } else if ((x % 8 == 0 && y % 6 != 3) || (y % 10 == 0 && x % 12 != 6)) {
        c = '#';
      } else {
        const int r = static_cast<int>(noise.next() % 100);
        if (r < 2 + number)
          c = '$';
        else if (r < 4 + number)
          c = 'm';
      }
      if (x == 1 && y == 1) c = 'S';
      if (x == kWidth - 2 && y == kHeight - 2) c = 'E';
      text += c;
    }
    text += "\r\n";
  }
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

std::vector<DataFile> plainDataFiles() {
  return {{"SOUNDS.DAT", soundEffects(300000)}, {"MUSIC.DAT", music(480000)}, {"SCORES.DAT", {}}};
}

std::vector<DataFile> archiveTreeFiles() {
  std::vector<DataFile> files = {{"TILES.GFX", tiles()}};
  for (int n = 1; n <= 4; ++n)
    files.push_back({"MAPS/LEVEL" + std::to_string(n) + ".MAP", level(n)});
  return files;
}

}  // namespace cdgen
