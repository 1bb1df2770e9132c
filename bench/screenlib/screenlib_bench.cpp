// What the installer's screens do every frame, measured against the plain copy of the same
// bytes: a frame (background image, ten lines of text, the pointer, present and wipe) against a
// memcpy of 64,000 bytes; a 20-step fade against a memcpy of its 21 palettes of 768 bytes. Beside
// them the parts of a progress frame of an installation: its text and its shaded bands.

#include <benchmark/benchmark.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "pc/headless.h"
#include "screenlib/screenlib.h"

namespace {

// A font with glyphs for the printable ASCII codes, 8 rows high, 5 to 8 pixels wide; or, for the
// progress frame, one like the sample CD's: 10 rows high, most glyphs 6 pixels wide, a few 2 or 4.
std::vector<uint8_t> makeFont(bool likeTheSample = false) {
  const int count = 126 - 33 + 1;
  const int height = likeTheSample ? 10 : 8;
  std::vector<uint8_t> f(4 + 4 * count + 2 * height * count);
  auto word = [&f](size_t at, int v) {
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  word(0, 4);
  word(2, height);
  for (int i = 0; i < count; ++i) {
    const int offset = 4 + 4 * count + 2 * height * i;
    const int width = likeTheSample ? (i % 9 == 0 ? 2 : i % 7 == 0 ? 4 : 6) : 5 + i % 4;
    word(4 + 4 * i, offset);
    word(6 + 4 * i, width);
    for (int r = 0; r < height; ++r) {
      const int bits = (0xA5C3 >> (r % 3)) & 0xFF00;
      word(offset + 2 * r, likeTheSample ? bits & (0xFFFF << (16 - width)) : bits);
    }
  }
  return f;
}

std::vector<uint8_t> makeImage(int w, int h, int seed) {
  std::vector<uint8_t> image(12 + w * h);
  image[4] = static_cast<uint8_t>(w);
  image[5] = static_cast<uint8_t>(w >> 8);
  image[6] = static_cast<uint8_t>(h);
  image[7] = static_cast<uint8_t>(h >> 8);
  for (int i = 0; i < w * h; ++i) image[12 + i] = static_cast<uint8_t>((i * 31 + seed) % 256);
  return image;
}

// The screen library brought up on the headless PC as the installer brings it up.
struct Screen {
  std::vector<uint8_t> background = makeImage(320, 200, 7);
  std::vector<uint8_t> pointer = makeImage(16, 16, 0);

  explicit Screen(bool fontLikeTheSample = false) {
    pc::HeadlessOptions options;
    // A wait that never ends keeps the input script from running out during the measurement.
    pc::InputStep wait;
    wait.kind = pc::InputStep::Kind::kWait;
    wait.frames = INT_MAX;
    options.script.steps.push_back(wait);
    pc::installBackend(pc::makeHeadlessBackend(options));
    screenlibResetForTest();
    workMemAlloc(65536);
    gfxSetMode(kGfxMode13h, 1);
    fontInit();
    const std::vector<uint8_t> font = makeFont(fontLikeTheSample);
    auto* block = new uint8_t[font.size()];
    std::memcpy(block, font.data(), font.size());
    fontLoadBlock(1, block, static_cast<uint32_t>(font.size()));
    fontSet(1);
    mousePointer = pointer.data();
    mouseInit(4);
    mouseShow();
  }
  ~Screen() { screenlibResetForTest(); }
};

void BM_Frame(benchmark::State& state) {
  Screen screen;
  const char* lines[10] = {"Install Tarnix",   "Choose the install type", "Sound set-up",
                           "Read the manual",  "Destination: C:\\TARNIX", "Minimal (12 MB)",
                           "Standard (48 MB)", "Full (310 MB)",           "Update the game",
                           "Quit to DOS"};
  for (auto _ : state) {
    imgDraw(0, 0, screen.background.data());
    for (int i = 0; i < 10; ++i) {
      drawColour = static_cast<uint8_t>(200 + i);
      fontDrawText(40, 20 + 16 * i, lines[i]);
    }
    mouseDraw();
    gfxUpdate(0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kGfxFrameBytes);
}
BENCHMARK(BM_Frame);

void BM_FrameCopyReference(benchmark::State& state) {
  std::vector<uint8_t> from(kGfxFrameBytes, 3);
  std::vector<uint8_t> to(kGfxFrameBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kGfxFrameBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kGfxFrameBytes);
}
BENCHMARK(BM_FrameCopyReference);

// The text of one progress frame: four lines of the install text, the file name and the
// percentage, drawn over the background as every frame of an installation draws them.
void BM_ProgressText(benchmark::State& state) {
  Screen screen(true);
  const char* lines[6] = {"Far out past the ringed",     "giant, the lighthouse of",
                          "Tarnix still turns its",      "lamp over the black lake.",
                          "C:\\TARNIX\\MAPS\\M0123.BIN", "42% COMPLETE"};
  imgDraw(0, 0, screen.background.data());
  for (auto _ : state) {
    for (int i = 0; i < 6; ++i) {
      drawColour = static_cast<uint8_t>(200 + i);
      fontDrawText(60, 60 + 9 * i, lines[i]);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProgressText);

// The two shaded bands of a progress frame, shaded over the background every frame.
void BM_ShadeBars(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    imgDraw(0, 0, screen.background.data());
    gfxShadeBars();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ShadeBars);

// The background alone, the part of BM_ShadeBars that is not the shading.
void BM_Background(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    imgDraw(0, 0, screen.background.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Background);

void BM_Fade20(benchmark::State& state) {
  Screen screen;
  std::vector<uint8_t> black(kPalBytes, 0);
  std::vector<uint8_t> bright(kPalBytes);
  for (int i = 0; i < kPalBytes; ++i) bright[i] = static_cast<uint8_t>(i % 64);
  palSet(black.data());
  bool up = true;
  for (auto _ : state) {
    palFade(up ? bright.data() : black.data(), 20);
    up = !up;
  }
  state.SetBytesProcessed(state.iterations() * kPalBytes * 21);
}
BENCHMARK(BM_Fade20);

void BM_FadeCopyReference(benchmark::State& state) {
  std::vector<uint8_t> from(kPalBytes * 21, 5);
  std::vector<uint8_t> to(kPalBytes);
  for (auto _ : state) {
    for (int f = 0; f < 21; ++f) {
      std::memcpy(to.data(), from.data() + f * kPalBytes, kPalBytes);
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(state.iterations() * kPalBytes * 21);
}
BENCHMARK(BM_FadeCopyReference);

}  // namespace

BENCHMARK_MAIN();
