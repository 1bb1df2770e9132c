/*
 * Checks the timing and layout rules of the window with plain numbers, no clock and no SDL.
 * RetraceClock turns nanoseconds into ticks of a seventieth of a second, and RefreshGate takes
 * such tick numbers to decide whether a redraw may happen. PresentPacer compares a running count
 * of disk work, IdleThrottle counts empty polls, and fitPicture is a pure function from sizes to a
 * rectangle. The first four keep state between calls or from construction, so the order of calls
 * in each test matters.
 */
#include "pc/sdl/pacing.h"

#include <gtest/gtest.h>

namespace pc::sdl {
namespace {

constexpr int64_t kSecond = 1'000'000'000;

// A tick lasts 14285714.28 ns, so the cases step one nanosecond to either side of the whole number
// 14285714. A time before the origin rounds down, not towards zero: one nanosecond early is tick
// -1.
TEST(SdlRetraceClock, SeventyTicksASecondFromTheOrigin) {
  const RetraceClock clock(5 * kSecond);
  struct Case {
    int64_t now;
    int64_t tick;
  };
  const Case cases[] = {
      {5 * kSecond, 0},
      {5 * kSecond + kSecond / 70 - 1, 0},
      {5 * kSecond + kSecond / 70 + 1, 1},
      {6 * kSecond, 70},
      {6 * kSecond - 1, 69},
      {5 * kSecond - 1, -1},
      {15 * kSecond, 700},
  };
  for (const Case& c : cases) EXPECT_EQ(clock.tickAt(c.now), c.tick) << c.now;
}

TEST(SdlRetraceClock, TheNextTickIsStrictlyLaterAndInsideItsPeriod) {
  const RetraceClock clock(123);
  for (int64_t now : {int64_t{123}, int64_t{124}, int64_t{123} + kSecond,
                      int64_t{123} + 3 * kSecond / 7, int64_t{0}}) {
    const int64_t next = clock.nextTickNs(now);
    EXPECT_GT(next, now);
    // The extra nanosecond allows for rounding, since the period is not a whole number of
    // nanoseconds.
    EXPECT_LE(next - now, kSecond / 70 + 1);
    EXPECT_EQ(clock.tickAt(next), clock.tickAt(now) + 1) << now;
    // A tick's start must be rounded up to belong to that tick: 14285714 ns after the origin is
    // still tick 0, 14285715 is tick 1.
    EXPECT_EQ(clock.tickAt(clock.tickStartNs(clock.tickAt(now))), clock.tickAt(now));
  }
}

TEST(SdlPresentPacer, WaitsOnlyWhenNoDiskWorkHappenedSinceTheLastPresent) {
  PresentPacer pacer;
  EXPECT_TRUE(pacer.shouldWait(7)) << "the first present has nothing to compare with";
  EXPECT_TRUE(pacer.shouldWait(7));
  EXPECT_TRUE(pacer.shouldWait(7));
  EXPECT_FALSE(pacer.shouldWait(8)) << "a copy loop's presents never wait";
  EXPECT_FALSE(pacer.shouldWait(12));
  // The count is compared with the last call's, not with the first: 12 after 12 means no new work,
  // so waiting resumes.
  EXPECT_TRUE(pacer.shouldWait(12));
}

TEST(SdlRefreshGate, OneRefreshPerTickAndFewerWhileCopying) {
  RefreshGate gate;
  EXPECT_TRUE(gate.allowed(0, false));
  EXPECT_TRUE(gate.allowed(0, true));
  gate.refreshed(0);
  EXPECT_FALSE(gate.allowed(0, false));
  EXPECT_TRUE(gate.allowed(1, false));
  gate.refreshed(5);
  // A tick earlier than the last refresh is refused as well, not just the same one.
  EXPECT_FALSE(gate.allowed(4, false));
  EXPECT_FALSE(gate.allowed(5, false));
  EXPECT_TRUE(gate.allowed(6, false));
  EXPECT_FALSE(gate.allowed(6, true));
  EXPECT_FALSE(gate.allowed(5 + RefreshGate::kBusyInterval - 1, true));
  EXPECT_TRUE(gate.allowed(5 + RefreshGate::kBusyInterval, true));
}

// While copying, the gap is the refresh's cost times the busy share, rounded up to whole ticks and
// kept between kBusyInterval and kMaxBusyInterval. A cost of 1 ms gives 64 ms, 4.48 ticks, so 5. A
// negative cost counts as a free one.
TEST(SdlRefreshGate, ADearRefreshSpacesOutTheNextOnesWhileCopying) {
  struct Case {
    int64_t costNs;
    int busyInterval;
  };
  const Case cases[] = {
      {0, RefreshGate::kBusyInterval},
      {kSecond / 2000, RefreshGate::kBusyInterval},  // 0.5 ms: 32 ms, under four ticks
      {kSecond / 1000, 5},                           // 1 ms: 64 ms, 4.5 ticks
      {5 * kSecond / 1000, 23},                      // 5 ms: 320 ms, 22.4 ticks
      {kSecond / 70 / RefreshGate::kBusyShare * 10, 10},
      {kSecond, RefreshGate::kMaxBusyInterval},  // never longer than half a second
      {-5, RefreshGate::kBusyInterval},
  };
  for (const Case& c : cases) {
    RefreshGate gate;
    gate.refreshed(100, c.costNs);
    EXPECT_EQ(gate.busyInterval(), c.busyInterval) << c.costNs;
    EXPECT_FALSE(gate.allowed(100 + c.busyInterval - 1, true)) << c.costNs;
    EXPECT_TRUE(gate.allowed(100 + c.busyInterval, true)) << c.costNs;
    EXPECT_TRUE(gate.allowed(101, false)) << "a screen that waits is drawn at every tick";
  }
  // The next refresh's cost decides again.
  RefreshGate gate;
  // 10 ms asks for 640 ms, which the half-second limit cuts down; the free refresh at tick 40 then
  // brings the gap back to the shortest.
  gate.refreshed(0, kSecond / 100);
  gate.refreshed(40, 0);
  EXPECT_TRUE(gate.allowed(40 + RefreshGate::kBusyInterval, true));
}

TEST(SdlIdleThrottle, SleepsOnlyAfterABurstOfEmptyPolls) {
  IdleThrottle throttle;
  for (int i = 0; i < IdleThrottle::kFreePolls; ++i) EXPECT_FALSE(throttle.idlePoll()) << i;
  EXPECT_TRUE(throttle.idlePoll());
  EXPECT_TRUE(throttle.idlePoll());
  // Activity gives the whole allowance of free polls back, so the next empty poll does not sleep.
  throttle.activity();
  EXPECT_FALSE(throttle.idlePoll());
}

TEST(SdlFitPicture, PlacesThePictureWithFourToThreeAspect) {
  struct Case {
    const char* name;
    int outW, outH, srcW, srcH;
    ScaleMode mode;
    Rect expected;
  };
  const Case cases[] = {
      {"exact 4:3", 960, 720, 320, 200, ScaleMode::kAspect, {0, 0, 960, 720}},
      {"wide window", 1920, 1080, 320, 200, ScaleMode::kAspect, {240, 0, 1440, 1080}},
      {"tall window", 800, 1000, 320, 200, ScaleMode::kAspect, {0, 200, 800, 600}},
      {"text screen", 960, 720, 720, 400, ScaleMode::kAspect, {0, 0, 960, 720}},
      {"integer 5x6 is exact", 1600, 1200, 320, 200, ScaleMode::kInteger, {0, 0, 1600, 1200}},
      // 3x would need 960x800 (three wide, four tall): 2x2 is the largest that fits.
      {"integer in 960x720", 960, 720, 320, 200, ScaleMode::kInteger, {160, 160, 640, 400}},
      {"integer in 1920x1080", 1920, 1080, 320, 200, ScaleMode::kInteger, {320, 40, 1280, 1000}},
      {"integer 1x", 330, 210, 320, 200, ScaleMode::kInteger, {5, 5, 320, 200}},
      {"integer too small falls back", 300, 200, 320, 200, ScaleMode::kInteger, {17, 0, 266, 200}},
      {"empty output", 0, 0, 320, 200, ScaleMode::kAspect, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rect r = fitPicture(c.outW, c.outH, c.srcW, c.srcH, c.mode);
    EXPECT_EQ(r, c.expected) << c.name << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

TEST(SdlFitPicture, AspectModeNeverLeavesTheOutputAndKeepsFourToThree) {
  for (int w = 100; w <= 2000; w += 97) {
    for (int h = 100; h <= 1500; h += 89) {
      const Rect r = fitPicture(w, h, 320, 200, ScaleMode::kAspect);
      EXPECT_GE(r.x, 0);
      EXPECT_GE(r.y, 0);
      EXPECT_LE(r.x + r.w, w);
      EXPECT_LE(r.y + r.h, h);
      EXPECT_TRUE(r.w == w || r.h == h) << w << "x" << h << " fills one side";
      // The tolerance covers cutting the shorter side to whole pixels.
      EXPECT_NEAR(static_cast<double>(r.w) / r.h, 4.0 / 3.0, 0.02) << w << "x" << h;
    }
  }
}

}  // namespace
}  // namespace pc::sdl
