#include "pc/sdl/pacing.h"

#include <algorithm>
#include <cmath>

#include "pc/backend.h"

namespace pc::sdl {

namespace {
constexpr int64_t kNsPerSecond = 1'000'000'000;
}

int64_t RetraceClock::tickAt(int64_t nowNs) const {
  const int64_t elapsed = nowNs - originNs_;
  // Floor division, so that times before the origin fall in negative ticks.
  const int64_t scaled = elapsed * kRetraceHz;
  return scaled >= 0 ? scaled / kNsPerSecond : -((-scaled + kNsPerSecond - 1) / kNsPerSecond);
}

int64_t RetraceClock::tickStartNs(int64_t tick) const {
  // Rounded up, so that the start of a tick always lies inside that tick.
  const int64_t scaled = tick * kNsPerSecond;
  const int64_t offset =
      scaled >= 0 ? (scaled + kRetraceHz - 1) / kRetraceHz : -(-scaled / kRetraceHz);
  return originNs_ + offset;
}

bool PresentPacer::shouldWait(uint64_t diskWorkCount) {
  const bool idle = first_ || diskWorkCount == lastCount_;
  first_ = false;
  lastCount_ = diskWorkCount;
  return idle;
}

void RefreshGate::refreshed(int64_t tick, int64_t costNs) {
  any_ = true;
  lastTick_ = tick;
  const int64_t share = std::max<int64_t>(costNs, 0) * kBusyShare * kRetraceHz;
  const int64_t ticks = (share + kNsPerSecond - 1) / kNsPerSecond;
  busyInterval_ = static_cast<int>(std::clamp<int64_t>(ticks, kBusyInterval, kMaxBusyInterval));
}

Rect fitPicture(int outW, int outH, int srcW, int srcH, ScaleMode mode) {
  if (outW <= 0 || outH <= 0 || srcW <= 0 || srcH <= 0) return {};
  auto centred = [&](int w, int h) { return Rect{(outW - w) / 2, (outH - h) / 2, w, h}; };
  if (mode == ScaleMode::kInteger) {
    // How much taller than wide a pixel is when the picture fills a 4:3 screen.
    const double pixelAspect = static_cast<double>(srcW) * 3.0 / (4.0 * srcH);
    for (int n = outW / srcW; n >= 1; --n) {
      const int m = std::max(1, static_cast<int>(std::lround(n * pixelAspect)));
      if (srcH * m <= outH) return centred(srcW * n, srcH * m);
    }
  }
  // 4:3 box, as large as fits; the side that does not fill is rounded down.
  int w = outW;
  int h = static_cast<int>(static_cast<int64_t>(w) * 3 / 4);
  if (h > outH) {
    h = outH;
    w = static_cast<int>(static_cast<int64_t>(h) * 4 / 3);
  }
  return centred(std::max(1, w), std::max(1, h));
}

}  // namespace pc::sdl
