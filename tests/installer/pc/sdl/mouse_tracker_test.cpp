#include "pc/sdl/mouse_tracker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pc::sdl {
namespace {

// What the program does with the counts (its own accumulator divided by the ratio), so that the
// tests check where its pointer ends up, not just the numbers.
struct ProgramPointer {
  int divisor;
  long long accX, accY;
  int x() const { return static_cast<int>(accX / divisor); }
  int y() const { return static_cast<int>(accY / divisor); }
  void poll(MouseTracker& m) {
    int dx = 0, dy = 0;
    m.takeMotion(dx, dy);
    accX += dx;
    accY += dy;
  }
};

MouseTracker trackerAt(int ratio, int x, int y) {
  MouseTracker m;
  m.reset();
  m.setRatio(ratio);
  m.setPosition(x, y);
  return m;
}

TEST(SdlMouseTracker, PointerFollowsTheHostPixelForPixel) {
  struct Case {
    int ratio;
    double hostX, hostY;
    int pixelX, pixelY;
  };
  const Case cases[] = {
      {1, 10.0, 20.0, 10, 20},
      {4, 10.0, 20.0, 10, 20},
      {4, 10.75, 20.25, 10, 20},
      {8, 319.99, 199.99, 319, 199},
      {3, 0.0, 0.0, 0, 0},
      {4, -15.0, -3.0, 0, 0},       // left of and above the picture: clamped to its edge
      {4, 400.0, 250.0, 320, 200},  // right of and below it: the far limits
  };
  for (const Case& c : cases) {
    MouseTracker m = trackerAt(c.ratio, 160, 100);
    ProgramPointer p{c.ratio, 160LL * c.ratio, 100LL * c.ratio};
    m.hostPointer(c.hostX, c.hostY, true);
    p.poll(m);
    EXPECT_EQ(p.x(), c.pixelX) << c.ratio << " " << c.hostX;
    EXPECT_EQ(p.y(), c.pixelY) << c.ratio << " " << c.hostY;
  }
}

TEST(SdlMouseTracker, FractionsAddUpOverManySmallMoves) {
  MouseTracker m = trackerAt(4, 0, 0);
  ProgramPointer p{4, 0, 0};
  long long total = 0;
  for (int i = 1; i <= 40; ++i) {
    m.hostPointer(i * 0.1, 0.0, true);  // a tenth of a pixel at a time: less than a unit each
    int dx = 0, dy = 0;
    m.takeMotion(dx, dy);
    total += dx;
    EXPECT_EQ(dy, 0);
  }
  EXPECT_EQ(total, 16) << "four pixels at four units a pixel, nothing lost in rounding";
  (void)p;
}

TEST(SdlMouseTracker, MotionIsReportedOnceAndOnlyWhenThePointerMoves) {
  MouseTracker m = trackerAt(2, 50, 50);
  m.hostPointer(60.0, 40.0, true);
  int dx = 0, dy = 0;
  m.takeMotion(dx, dy);
  EXPECT_EQ(dx, 20);
  EXPECT_EQ(dy, -20);
  m.takeMotion(dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  m.hostPointer(10.0, 10.0, false);  // outside the window: ignored
  m.takeMotion(dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  m.hostPointer(NAN, 10.0, true);
  m.takeMotion(dx, dy);
  EXPECT_EQ(dx, 0);
}

TEST(SdlMouseTracker, SetPositionTakesThePointerWhereTheProgramPutIt) {
  MouseTracker m = trackerAt(4, 0, 0);
  m.hostPointer(100.0, 100.0, true);
  m.setPosition(30, 40);  // the program moved its pointer onto a button
  int dx = 0, dy = 0;
  m.takeMotion(dx, dy);
  EXPECT_EQ(dx, 0) << "the position the program set is not undone by stale motion";
  EXPECT_EQ(dy, 0);
  m.hostPointer(31.0, 40.0, true);
  m.takeMotion(dx, dy);
  EXPECT_EQ(dx, 4);
  EXPECT_EQ(dy, 0);
}

TEST(SdlMouseTracker, ChangingTheRatioKeepsThePixel) {
  MouseTracker m = trackerAt(1, 100, 50);
  m.setRatio(4);
  ProgramPointer p{4, 400, 200};
  m.hostPointer(101.0, 50.0, true);
  p.poll(m);
  EXPECT_EQ(p.x(), 101);
  EXPECT_EQ(p.y(), 50);
  m.setRatio(0);  // taken as 1
  EXPECT_EQ(m.ratio(), 1);
  m.setRatio(-5);
  EXPECT_EQ(m.ratio(), 1);
}

TEST(SdlMouseTracker, ResetCentresAndForgetsPendingClicks) {
  MouseTracker m;
  m.setRatio(8);
  m.buttonDown(1);
  m.buttonUp(1);
  m.reset();
  EXPECT_EQ(m.ratio(), 1);
  EXPECT_EQ(m.takeButtons(), 0);
  m.hostPointer(161.0, 100.0, true);
  int dx = 0, dy = 0;
  m.takeMotion(dx, dy);
  EXPECT_EQ(dx, 1) << "reset puts the driver's pointer in the middle of the screen";
  EXPECT_EQ(dy, 0);
}

TEST(SdlMouseTracker, AClickBetweenTwoPollsIsSeenOnce) {
  MouseTracker m;
  m.reset();
  m.buttonDown(1);
  m.buttonUp(1);
  EXPECT_EQ(m.takeButtons(), 1);
  EXPECT_EQ(m.takeButtons(), 0);
  m.buttonDown(2);
  EXPECT_EQ(m.takeButtons(), 2);
  EXPECT_EQ(m.takeButtons(), 2) << "held";
  m.buttonDown(1);
  EXPECT_EQ(m.takeButtons(), 3);
  m.buttonUp(2);
  m.buttonUp(1);
  EXPECT_EQ(m.takeButtons(), 0);
}

}  // namespace
}  // namespace pc::sdl
