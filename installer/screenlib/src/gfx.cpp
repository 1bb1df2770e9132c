#include "screenlib/gfx.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "internal.h"
#include "pc/backend.h"
#include "screenlib/pal.h"
#include "screenlib/workmem.h"

int32_t screenWidth = pc::kScreenWidth;
int32_t screenHeight = pc::kScreenHeight;
ClipRect clipRect = {0, 0, pc::kScreenWidth, pc::kScreenHeight};
uint8_t drawColour = 0;
uint8_t* gfxFrame = nullptr;

namespace {

constexpr std::align_val_t kFrameAlignment{32};
constexpr int kShadeLevels = 64;
constexpr int kShadeBarLevel = 45;
constexpr int32_t kShadeBarLeft = 59;
constexpr int32_t kShadeBarWidth = 253 - kShadeBarLeft + 1;
constexpr int32_t kShadeBarTops[] = {149, 158};
constexpr int32_t kShadeBarRows = 8;
constexpr int kShadeBarRowCount = 2 * kShadeBarRows;

// One row of a band as it was before and after the last shading: the progress screen shades the
// same background under the same palette frame after frame, and a row found as it was last time
// takes the pixels that the table gave it then.
struct ShadedRow {
  bool valid = false;
  std::array<uint8_t, kShadeBarWidth> before{};
  std::array<uint8_t, kShadeBarWidth> after{};
};

struct GfxState {
  int32_t presentMode = 0;
  bool modeSaved = false;
  int savedMode = 0;
  // The shade table belongs to the palette it was built from; it is built again when the
  // current palette's bytes are no longer those. Rows are built when first asked for: the
  // progress screen needs one of the 64, and all of them cost a run as much as a thousand of
  // its frames.
  std::bitset<kShadeLevels> shadeRowBuilt;
  std::array<uint8_t, kPalBytes> shadeSource{};
  std::array<std::array<uint8_t, 256>, kShadeLevels> shade{};
  // Belongs to the shade table like its rows, and goes with them when the palette changes.
  std::array<ShadedRow, kShadeBarRowCount> shadedRows{};
};
GfxState g;

void releaseFrame() {
  if (gfxFrame != nullptr) {
    ::operator delete[](gfxFrame, kFrameAlignment);
    gfxFrame = nullptr;
  }
}

// The current palette, or the DAC's colours while no palette has been made current.
void shadeSourcePalette(std::array<uint8_t, kPalBytes>& out) {
  if (currentPalette != nullptr) {
    std::memcpy(out.data(), currentPalette, kPalBytes);
  } else {
    pc::backend().dacRead(0, out.data(), 256);
  }
}

void buildShadeRow(int level, const std::array<uint8_t, kPalBytes>& pal) {
  auto& row = g.shade[level];
  for (int c = 0; c < 256; ++c) {
    if (level == 0) {
      row[c] = 1;
      continue;
    }
    if (level == kShadeLevels - 1) {
      row[c] = static_cast<uint8_t>(c == 0 ? 1 : c);
      continue;
    }
    const int r = (pal[c * 3] * level + 31) / 63;
    const int gr = (pal[c * 3 + 1] * level + 31) / 63;
    const int b = (pal[c * 3 + 2] * level + 31) / 63;
    // Index 0 is the transparent colour of images and the wiped frame, so a shaded pixel
    // must never take it.
    int best = 1;
    int bestDistance = 1 << 30;
    for (int i = 1; i < 256; ++i) {
      const int dr = pal[i * 3] - r;
      const int dg = pal[i * 3 + 1] - gr;
      const int db = pal[i * 3 + 2] - b;
      const int distance = dr * dr + dg * dg + db * db;
      if (distance < bestDistance || (distance == bestDistance && i == c)) {
        best = i;
        bestDistance = distance;
      }
    }
    row[c] = static_cast<uint8_t>(best);
  }
}

void ensureShadeRow(int level) {
  std::array<uint8_t, kPalBytes> pal;
  shadeSourcePalette(pal);
  if (pal != g.shadeSource) {
    g.shadeRowBuilt.reset();
    for (auto& shaded : g.shadedRows) shaded.valid = false;
    g.shadeSource = pal;
  }
  if (!g.shadeRowBuilt.test(static_cast<std::size_t>(level))) {
    buildShadeRow(level, pal);
    g.shadeRowBuilt.set(static_cast<std::size_t>(level));
  }
}

void hRun(int32_t x1, int32_t x2, int32_t y) {
  if (y < clipRect.top || y >= clipRect.bottom) return;
  x1 = std::max(x1, clipRect.left);
  x2 = std::min(x2, clipRect.right);
  if (x2 <= x1) return;
  std::memset(gfxFrame + y * screenWidth + x1, drawColour, static_cast<std::size_t>(x2 - x1));
}

void vRun(int32_t x, int32_t y1, int32_t y2) {
  if (x < clipRect.left || x >= clipRect.right) return;
  y1 = std::max(y1, clipRect.top);
  y2 = std::min(y2, clipRect.bottom);
  for (int32_t y = y1; y < y2; ++y) gfxFrame[y * screenWidth + x] = drawColour;
}

// Moves (a, b) along the line to (edge, ...): the other coordinate changes by the offset times
// the slope, truncated toward zero.
int32_t alongLine(int32_t from, int32_t other, int32_t edge, int64_t dMain, int64_t dOther) {
  return static_cast<int32_t>(other + (static_cast<int64_t>(edge) - from) * dOther / dMain);
}

uint32_t reciprocal(int32_t n) {
  if (n < static_cast<int32_t>(reciprocalTable.size())) return reciprocalTable[n];
  return 65535u / static_cast<uint32_t>(n);
}

}  // namespace

int32_t gfxSetMode(int32_t mode, int32_t presentMode) {
  if (mode != kGfxMode13h) return 1;
  auto& pcb = pc::backend();
  if (!g.modeSaved) {
    g.savedMode = pcb.getVideoMode();
    g.modeSaved = true;
  }
  pcb.setVideoMode(pc::kModeGraphics);
  screenWidth = pc::kScreenWidth;
  screenHeight = pc::kScreenHeight;
  clipRect = {0, 0, screenWidth, screenHeight};
  releaseFrame();
  gfxFrame = static_cast<uint8_t*>(::operator new[](kGfxFrameBytes, kFrameAlignment, std::nothrow));
  if (gfxFrame == nullptr) {
    // The installer goes on drawing without looking at the result, so a missing frame has to
    // end the program here rather than later in a drawing call.
    screenlib::detail::stop("GFX: Error setting mode.\n\r", 0,
                            screenlib::detail::kRestoreText | screenlib::detail::kRestoreKeyboard);
  }
  std::memset(gfxFrame, 0, kGfxFrameBytes);
  g.presentMode = presentMode;
  return 0;
}

void gfxRestoreText() {
  releaseFrame();
  if (g.modeSaved) pc::backend().setVideoMode(g.savedMode);
}

void gfxUpdate(int32_t keep) {
  if (g.presentMode != 1 || gfxFrame == nullptr) return;
  // Rows outside the screen would reach past the frame and the video memory.
  const int32_t top = std::max(clipRect.top, 0);
  const int32_t bottom = std::min(clipRect.bottom, screenHeight);
  if (bottom <= top) return;
  auto& pcb = pc::backend();
  const std::size_t offset = static_cast<std::size_t>(top) * screenWidth;
  const std::size_t bytes = static_cast<std::size_t>(bottom - top) * screenWidth;
  std::memcpy(pcb.videoMemory() + offset, gfxFrame + offset, bytes);
  pcb.presentVideo(top, bottom);
  if (keep == 0) std::memset(gfxFrame + offset, 0, bytes);
}

void gfxFillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (gfxFrame == nullptr) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 >= clipRect.right || x2 <= clipRect.left || y1 >= clipRect.bottom || y2 <= clipRect.top)
    return;
  x1 = std::max(x1, clipRect.left);
  y1 = std::max(y1, clipRect.top);
  x2 = std::min(x2, clipRect.right);
  y2 = std::min(y2, clipRect.bottom);
  for (int32_t y = y1; y < y2; ++y) {
    std::memset(gfxFrame + y * screenWidth + x1, drawColour, static_cast<std::size_t>(x2 - x1));
  }
}

void gfxDrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (gfxFrame == nullptr) return;
  const ClipRect c = clipRect;

  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (x1 >= c.right || x2 < c.left) return;
  {
    const int64_t dx = static_cast<int64_t>(x2) - x1;
    const int64_t dy = static_cast<int64_t>(y2) - y1;
    if (x1 < c.left) {
      y1 = alongLine(x1, y1, c.left, dx, dy);
      x1 = c.left;
    }
    if (x2 > c.right) {
      y2 = alongLine(x2, y2, c.right, dx, dy);
      x2 = c.right;
    }
  }

  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (y1 >= c.bottom || y2 < c.top) return;
  {
    const int64_t dx = static_cast<int64_t>(x2) - x1;
    const int64_t dy = static_cast<int64_t>(y2) - y1;
    if (y1 < c.top) {
      x1 = alongLine(y1, x1, c.top, dy, dx);
      y1 = c.top;
    }
    if (y2 > c.bottom) {
      x2 = alongLine(y2, x2, c.bottom, dy, dx);
      y2 = c.bottom;
    }
  }

  const int32_t dx = x2 - x1;
  const int32_t dy = y2 - y1;
  if (dx == 0) {
    vRun(x1, std::min(y1, y2), std::max(y1, y2));
    return;
  }
  if (dy == 0) {
    hRun(std::min(x1, x2), std::max(x1, x2), y1);
    return;
  }

  const bool xMajor = std::abs(dx) >= std::abs(dy);
  int32_t major = xMajor ? x1 : y1;
  int32_t minor = xMajor ? y1 : x1;
  int32_t dMajor = xMajor ? dx : dy;
  int32_t dMinor = xMajor ? dy : dx;
  if (dMajor < 0) {
    major = xMajor ? x2 : y2;
    minor = xMajor ? y2 : x2;
    dMajor = -dMajor;
    dMinor = -dMinor;
  }
  const int32_t minorEdge = xMajor ? c.bottom : c.right;
  const int64_t step = static_cast<int64_t>(dMinor) * reciprocal(dMajor);
  int64_t pos = static_cast<int64_t>(minor) << 16;
  int32_t k = 0;
  // Walking down from a start clipped onto the far edge: only that first pixel is off the
  // clip, every later one lies strictly inside.
  if (dMinor < 0 && minor >= minorEdge) {
    k = 1;
    pos += step;
  }
  for (; k < dMajor; ++k, pos += step) {
    const int32_t m = static_cast<int32_t>(pos >> 16);
    const int32_t px = xMajor ? major + k : m;
    const int32_t py = xMajor ? m : major + k;
    gfxFrame[py * screenWidth + px] = drawColour;
  }
}

void gfxShadeBars() {
  if (gfxFrame == nullptr) return;
  ensureShadeRow(kShadeBarLevel);
  const auto& table = g.shade[kShadeBarLevel];
  int index = 0;
  for (int32_t band : kShadeBarTops) {
    for (int32_t y = band; y < band + kShadeBarRows; ++y, ++index) {
      uint8_t* p = gfxFrame + y * screenWidth + kShadeBarLeft;
      ShadedRow& shaded = g.shadedRows[index];
      if (shaded.valid && std::memcmp(p, shaded.before.data(), kShadeBarWidth) == 0) {
        std::memcpy(p, shaded.after.data(), kShadeBarWidth);
        continue;
      }
      std::memcpy(shaded.before.data(), p, kShadeBarWidth);
      for (int32_t x = 0; x < kShadeBarWidth; ++x) p[x] = table[p[x]];
      std::memcpy(shaded.after.data(), p, kShadeBarWidth);
      shaded.valid = true;
    }
  }
}

uint8_t gfxShade(int32_t level, uint8_t index) {
  const int row = std::clamp(level, 0, kShadeLevels - 1);
  ensureShadeRow(row);
  return g.shade[row][index];
}

void gfxWaitRetrace() {
  auto& pcb = pc::backend();
  pcb.waitRetraceStart();
  pcb.waitRetraceEnd();
}

void gfxResetForTest() {
  releaseFrame();
  g = GfxState{};
  screenWidth = pc::kScreenWidth;
  screenHeight = pc::kScreenHeight;
  clipRect = {0, 0, pc::kScreenWidth, pc::kScreenHeight};
  drawColour = 0;
}
