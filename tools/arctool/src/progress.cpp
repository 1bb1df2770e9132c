/*
 * Counts bytes and redraws one status line on standard error, at most once in 200 ms; bytes that
 * arrive in between are counted but not drawn.
 */
#include "progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace arctool {

Progress::Progress(std::string label, uint64_t total)
    : label_(std::move(label)), total_(total), enabled_(isatty(STDERR_FILENO) == 1) {}

void Progress::advance(uint64_t bytes) {
  done_ += bytes;
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (shown_ && now - last_ < std::chrono::milliseconds(200)) return;
  last_ = now;
  shown_ = true;
  if (total_ > 0) {
    // 1,500,000 of 3,000,000 bytes shows 50% (1.5 of 3.0 MB). The cap holds when more bytes arrive
    // than were announced.
    std::fprintf(stderr, "\r%s: %3d%% (%.1f of %.1f MB)", label_.c_str(),
                 static_cast<int>(std::min<uint64_t>(100, done_ * 100 / total_)), done_ / 1e6,
                 total_ / 1e6);
  } else {
    std::fprintf(stderr, "\r%s: %.1f MB", label_.c_str(), done_ / 1e6);
  }
  std::fflush(stderr);
}

void Progress::finish() {
  if (enabled_ && shown_) std::fprintf(stderr, "\n");
  // Makes a second finish(), such as the destructor's, print nothing.
  shown_ = false;
}

}  // namespace arctool
