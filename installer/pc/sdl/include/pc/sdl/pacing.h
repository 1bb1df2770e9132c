#pragma once

// When the window sleeps and when it draws. Times are nanoseconds of a steady clock, passed in,
// so that the decisions are plain arithmetic.

#include <cstdint>

namespace pc::sdl {

// Retraces at every 1/70 s since the window opened.
class RetraceClock {
 public:
  explicit RetraceClock(int64_t originNs = 0) : originNs_(originNs) {}

  // Index of the tick period that contains `nowNs` (tick k begins at origin + k/70 s).
  int64_t tickAt(int64_t nowNs) const;
  int64_t tickStartNs(int64_t tick) const;
  // The first tick strictly after `nowNs`: where a retrace wait ends.
  int64_t nextTickNs(int64_t nowNs) const { return tickStartNs(tickAt(nowNs) + 1); }

 private:
  int64_t originNs_;
};

// A present sleeps to the next tick only when nothing was read or written on disk since the
// previous present: an idle screen then runs at 70 frames a second and no faster, while a
// copy loop that presents after every block never waits for the display. The first present
// waits: there is nothing yet to tell a copy from a screen by.
class PresentPacer {
 public:
  bool shouldWait(uint64_t diskWorkCount);

 private:
  bool first_ = true;
  uint64_t lastCount_ = 0;
};

// At most one refresh of the host window per tick, however often the program presents; while it
// copies, at most one every kBusyInterval ticks, and further apart when a refresh is dear (a
// software renderer, a virtual display): drawing then takes at most 1/kBusyShare of the copy's
// time, judged by what the last refresh cost, but the progress is never left standing longer
// than kMaxBusyInterval ticks.
class RefreshGate {
 public:
  static constexpr int kBusyInterval = 4;
  static constexpr int kBusyShare = 64;
  static constexpr int kMaxBusyInterval = 35;

  bool allowed(int64_t tick, bool busy) const {
    return !any_ || tick >= lastTick_ + (busy ? busyInterval_ : 1);
  }
  // `costNs`: how long the refresh took.
  void refreshed(int64_t tick, int64_t costNs = 0);
  int busyInterval() const { return busyInterval_; }

 private:
  bool any_ = false;
  int64_t lastTick_ = 0;
  int busyInterval_ = kBusyInterval;
};

// Polls that find nothing, called back to back (a loop waiting for a key or for the buttons to
// be let go), are slowed down after a few so that they do not keep a core busy; anything that
// happens (an event, a present, a wait) lets the next polls run at full speed again.
class IdleThrottle {
 public:
  static constexpr int kFreePolls = 16;

  // Returns true when this poll should sleep a little first.
  bool idlePoll() { return ++idlePolls_ > kFreePolls; }
  void activity() { idlePolls_ = 0; }

 private:
  int idlePolls_ = 0;
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

enum class ScaleMode {
  kAspect,   // as large as fits, 4:3
  kInteger,  // whole multiples of the pixel width, the height the nearest whole multiple to 4:3
};

// Where a picture of srcW x srcH, shown on a 4:3 screen, goes in an output of outW x outH,
// centred. Integer scaling falls back to the 4:3 fit when not even one multiple fits.
Rect fitPicture(int outW, int outH, int srcW, int srcH, ScaleMode mode);

}  // namespace pc::sdl
