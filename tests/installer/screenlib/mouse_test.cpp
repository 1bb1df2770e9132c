/*
 * Feeds motion and button states to the fake driver and checks how mousePoll turns them into
 * mouseX, mouseY and mouseButtons. mouseInit sets how many motion units make a pixel and centres
 * the pointer, so it comes before any poll. The position is kept in those finer units between
 * polls, and the limits are applied at the poll, not in mouseSetPos. mouseDraw puts the pointer
 * image into the frame, but only after mouseShow has accepted one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "screen_fixture.h"

namespace screenlib_test {
namespace {

using MouseTest = ScreenTest;

// The divisor is held between 1 and 16, so 0 and -3 act as 1 and 40 acts as 16.
TEST_F(MouseTest, InitClampsTheDivisorAndCentresThePointer) {
  struct Case {
    int divisor;
    int used;
  };
  const Case cases[] = {{0, 1}, {-3, 1}, {1, 1}, {4, 4}, {16, 16}, {40, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.divisor);
    EXPECT_EQ(mouseInit(c.divisor), 0);
    EXPECT_EQ(fake->mouseRatio, c.used);
    EXPECT_EQ(mouseX, 160);
    EXPECT_EQ(mouseY, 100);
    EXPECT_EQ(fake->mousePosition, std::make_pair(160, 100));
    // One pixel of motion is `used` units.
    fake->motions.push_back({c.used, 0});
    mousePoll();
    EXPECT_EQ(mouseX, 161);
  }
}

TEST_F(MouseTest, NoDriverAnswersOne) {
  fake->mousePresent = false;
  EXPECT_EQ(mouseInit(4), 1);
}

TEST_F(MouseTest, AccumulatorTruncatesAndClamps) {
  struct Step {
    int dx;
    int x;  // mouseX after the poll
  };
  struct Case {
    const char* what;
    int startX;
    std::vector<Step> steps;
  };
  // With divisor 4, x 10 is 40 units: 6 more make 46, still pixel 11, and 2 more make 48, pixel
  // 12. At the left edge, motion beyond 0 is not owed back, so a later 4 gives 1. At the right,
  // 318 is 1272 units, the limit is 1280, and -4 from there gives 319.
  const Case cases[] = {
      {"remainder kept", 10, {{6, 11}, {2, 12}}},
      {"truncated toward zero at the left edge", 0, {{-3, 0}, {-2, 0}, {4, 1}}},
      {"slow motion adds up", 50, {{1, 50}, {1, 50}, {1, 50}, {1, 51}}},
      {"right edge reached and held", 318, {{8, 320}, {100, 320}, {-4, 319}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(mouseInit(4), 0);
    mouseSetPos(c.startX, 50);
    for (const Step& s : c.steps) {
      fake->motions.push_back({s.dx, 0});
      mousePoll();
      EXPECT_EQ(mouseX, s.x);
    }
  }
}

// The limits are 320 and 200 themselves, one past the last column and row, so a pointer there has
// no pixel on the screen.
TEST_F(MouseTest, PointerReachesTheFarCorner) {
  ASSERT_EQ(mouseInit(1), 0);
  fake->motions.push_back({1000, 1000});
  mousePoll();
  EXPECT_EQ(mouseX, 320);
  EXPECT_EQ(mouseY, 200);
  const uint8_t pointer[12 + 4] = {0, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0, 9, 9, 9, 9};
  mousePointer = pointer;
  mouseShow();
  mouseDraw();
  EXPECT_EQ(countNot(0), 0) << "nothing of the pointer is visible there";
}

TEST_F(MouseTest, ReleasedBitsAppearAtThePollAfterTheRelease) {
  ASSERT_EQ(mouseInit(4), 0);
  struct Step {
    int held;
    int buttons;
  };
  // A held button shows as bit 1 or 2, and its release as the same bit shifted left by two, 4 or
  // 8, for one poll only. Going from 3 to 2 gives 2 | 4: one still held, one just released.
  const Step steps[] = {{1, 1}, {1, 1}, {0, 4}, {0, 0}, {3, 3}, {2, 2 | 4}, {0, 8}, {0, 0}};
  for (const Step& s : steps) {
    fake->buttons = s.held;
    mousePoll();
    EXPECT_EQ(mouseButtons, s.buttons) << "held " << s.held;
  }
}

TEST_F(MouseTest, ReleaseIsJudgedByTheDriverNotByWhatOthersWroteToMouseButtons) {
  ASSERT_EQ(mouseInit(4), 0);
  fake->buttons = 0;
  mousePoll();
  mouseButtons = 1;  // a held Enter turned into a click by a screen
  // The driver had nothing held at the last poll, so the 1 written from outside must not come back
  // as release bit 4.
  mousePoll();
  EXPECT_EQ(mouseButtons, 0);
}

TEST_F(MouseTest, SetPosAppliesNoLimitsAndTellsTheDriver) {
  ASSERT_EQ(mouseInit(4), 0);
  mouseSetPos(400, -7);
  EXPECT_EQ(mouseX, 400);
  EXPECT_EQ(mouseY, -7);
  EXPECT_EQ(fake->mousePosition, std::make_pair(400, -7));
  fake->motions.push_back({0, 0});
  mousePoll();
  EXPECT_EQ(mouseX, 320) << "the next poll brings it back inside";
  EXPECT_EQ(mouseY, 0);
}

TEST_F(MouseTest, FarPositionsComeBackToTheNearerEdge) {
  struct Case {
    int x;
    int y;
    int divisor;
    int polledX;
    int polledY;
  };
  // Far enough that the position times the divisor leaves 32 bits.
  const Case cases[] = {
      {1 << 29, 1 << 29, 4, 320, 200},
      {600000000, -600000000, 4, 320, 0},
      {-(1 << 30), 1 << 30, 16, 0, 200},
      {2147483647, -2147483647 - 1, 16, 320, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    ASSERT_EQ(mouseInit(c.divisor), 0);
    // 2^29 times 4 is 2^31, one more than a signed 32-bit number holds. Wrapped, it would turn
    // negative and bring the pointer to 0 instead of 320.
    mouseSetPos(c.x, c.y);
    EXPECT_EQ(mouseX, c.x);
    EXPECT_EQ(mouseY, c.y);
    fake->motions.push_back({0, 0});
    mousePoll();
    EXPECT_EQ(mouseX, c.polledX);
    EXPECT_EQ(mouseY, c.polledY);
    // Motion from the edge goes on from there.
    fake->motions.push_back({-c.divisor, -c.divisor});
    mousePoll();
    EXPECT_EQ(mouseX, c.polledX == 0 ? 0 : c.polledX - 1);
    EXPECT_EQ(mouseY, c.polledY == 0 ? 0 : c.polledY - 1);
  }
}

TEST_F(MouseTest, DrawNeedsShowAndAPointer) {
  ASSERT_EQ(mouseInit(4), 0);
  const auto pointer = makeImage(3, 3, [](int x, int y) { return uint8_t(x == y ? 6 : 0); });
  mouseDraw();
  // Showing without an image has no later effect: setting mousePointer afterwards is not enough,
  // and mouseShow must be called again.
  mouseShow();  // no pointer yet: stays hidden
  mousePointer = pointer.data();
  mouseDraw();
  EXPECT_EQ(countNot(0), 0);
  mouseShow();
  mouseSetPos(10, 20);
  mouseDraw();
  EXPECT_EQ(countNot(0), 3);
  EXPECT_EQ(pixel(10, 20), 6);
  EXPECT_EQ(pixel(12, 22), 6);
}

}  // namespace
}  // namespace screenlib_test
