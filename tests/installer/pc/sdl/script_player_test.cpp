// The input script as the window plays it: which steps fall due at which delivery points, the
// key reads of text mode, and the end of the script.
#include "pc/sdl/script_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc::sdl {
namespace {

ScriptPlayer playerFor(const std::string& text) {
  auto script = parseInputScript(text, "in.txt");
  EXPECT_TRUE(script) << script.error().message;
  return ScriptPlayer(script ? *script : InputScript{});
}

// What a delivery point hands out, one word a step: "keys:1c", "mouse:10,20", "buttons:1",
// "snap:name".
std::string describe(const std::vector<const InputStep*>& steps) {
  std::string out;
  for (const InputStep* s : steps) {
    if (!out.empty()) out += ' ';
    switch (s->kind) {
      case InputStep::Kind::kKeys: {
        out += "keys:";
        char hex[4];
        for (std::size_t i = 0; i < s->bytes.size(); ++i) {
          std::snprintf(hex, sizeof hex, "%02x", s->bytes[i]);
          if (i) out += ',';
          out += hex;
        }
        break;
      }
      case InputStep::Kind::kMouse:
        out += "mouse:" + std::to_string(s->x) + "," + std::to_string(s->y);
        break;
      case InputStep::Kind::kButtons:
        out += "buttons:" + std::to_string(s->buttons);
        break;
      case InputStep::Kind::kSnap:
        out += "snap:" + s->name;
        break;
      default:
        out += "other";
        break;
    }
  }
  return out;
}

TEST(SdlScriptPlayer, StepsFallDueOnTheirFrames) {
  ScriptPlayer p = playerFor("press Enter\nwait 2\nmouse 10 20\nclick\nsnap menu\npress Up\n");
  struct Point {
    bool frame;
    const char* due;
  };
  const Point points[] = {
      {false, "keys:1c"},  // the first delivery point takes what needs no frame
      {false, ""},         // no frame passed: the key stays down
      {true, "keys:9c"},   // one frame later it is let go; then the wait of two
      {true, ""},           {true, "mouse:10,20 buttons:1"},
      {false, ""},          {true, "buttons:0 snap:menu keys:e0,48"},
      {true, "keys:e0,c8"},
  };
  for (std::size_t i = 0; i < std::size(points); ++i) {
    EXPECT_EQ(describe(p.deliveryPoint(points[i].frame)), points[i].due) << "point " << i;
  }
  EXPECT_TRUE(p.usedUp());
  EXPECT_FALSE(p.exhausted());
}

TEST(SdlScriptPlayer, ThePollsAfterTheScriptAreCountedAndThenItIsExhausted) {
  ScriptPlayer p = playerFor("wait 2\nmouse 1 1\n");
  EXPECT_EQ(describe(p.deliveryPoint(true)), "");
  EXPECT_EQ(describe(p.deliveryPoint(true)), "");
  EXPECT_FALSE(p.usedUp());
  EXPECT_EQ(describe(p.deliveryPoint(true)), "mouse:1,1");
  EXPECT_TRUE(p.usedUp());
  // The point that used the script up does not count; every later one does, frame or poll.
  for (int i = 0; i < kPollsAfterScript - 1; ++i) {
    p.deliveryPoint(i % 2 == 0);
    ASSERT_FALSE(p.exhausted()) << i;
  }
  p.deliveryPoint(false);
  EXPECT_TRUE(p.exhausted());

  ScriptPlayer empty = playerFor("");
  EXPECT_TRUE(empty.usedUp()) << "without TARNIX_INPUT the script is empty from the start";
  for (int i = 0; i < kPollsAfterScript - 1; ++i) empty.deliveryPoint(false);
  EXPECT_FALSE(empty.exhausted());
  empty.deliveryPoint(true);
  EXPECT_TRUE(empty.exhausted());
}

TEST(SdlScriptPlayer, AKeyReadInTextModeTakesTheNextKeyWholeAndSkipsTheWaits) {
  ScriptPlayer p = playerFor("wait 500\ntype ab\nmouse 1 1\npress F1\n");
  EXPECT_EQ(p.takeConsoleKey(), 'a');
  EXPECT_EQ(p.takeConsoleKey(), 'b');
  EXPECT_EQ(p.takeConsoleKey(), std::nullopt) << "the next command is not a key";
  EXPECT_EQ(describe(p.deliveryPoint(false)), "mouse:1,1 keys:3b");
  EXPECT_EQ(p.takeConsoleKey(), std::nullopt) << "F1 was taken by the delivery point";
  EXPECT_EQ(describe(p.deliveryPoint(true)), "keys:bb");
  EXPECT_TRUE(p.usedUp());

  ScriptPlayer shifted = playerFor("press !\n");
  EXPECT_EQ(shifted.takeConsoleKey(), '!');
  EXPECT_TRUE(shifted.usedUp()) << "Shift, the key, its hold and both releases are all taken";
}

TEST(SdlScriptPlayer, NoMouseIsKeptAndNotHandedOut) {
  ScriptPlayer p = playerFor("nomouse\nsnap first\n");
  EXPECT_TRUE(p.noMouse());
  EXPECT_EQ(describe(p.deliveryPoint(false)), "snap:first");
  EXPECT_FALSE(playerFor("snap x\n").noMouse());
}

}  // namespace
}  // namespace pc::sdl
