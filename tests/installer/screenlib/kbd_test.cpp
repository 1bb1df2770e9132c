/*
 * Sends raw scan codes through the fake machine to the handler that kbdInstall registers, then
 * checks the held keys, the modifiers and the key that kbdGetKey hands out. A byte with the top
 * bit set is the release of the code in its lower seven bits. The handler remembers one key, not a
 * queue: a press replaces it, a release empties it and kbdGetKey takes it. The answer has the scan
 * code in the high byte and the character in the low byte, so 0x1E61 is code 1E with 'a'. With the
 * handler removed, keys come from the BIOS instead.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "screen_fixture.h"

namespace screenlib_test {
namespace {

class KbdTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    kbdInstall();
  }
  void send(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) fake->sendScan(b);
  }
};

// Every change of handler is counted: the first install makes one, the first remove makes two, and
// the repeated calls must add none.
TEST_F(KbdTest, InstallHandsTheHandlerToTheMachineOnceAndRemoveGivesItBack) {
  EXPECT_NE(fake->keyboard, nullptr);
  kbdInstall();
  EXPECT_EQ(fake->keyboardSets, 1);
  kbdRemove();
  EXPECT_EQ(fake->keyboard, nullptr);
  kbdRemove();
  EXPECT_EQ(fake->keyboardSets, 2);
}

TEST_F(KbdTest, HandlerRules) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int key;                    // kbdGetKey afterwards
    std::vector<uint8_t> held;  // codes whose state is 1 afterwards
  };
  const Case cases[] = {
      {"press", {0x1E}, 0x1E61, {0x1E}},
      {"press and release", {0x1E, 0x9E}, 0, {}},
      {"release of another key clears the last key", {0x1E, 0x30, 0x9E}, 0, {0x30}},
      {"the extra 102-key key is backslash", {0x56}, 0x2B5C, {0x2B}},
      {"its release clears the backslash state", {0x2B, 0xD6}, 0, {}},
      {"grey up arrow: E0 is a release of 60h", {0xE0, 0x48}, 0x4800, {0x48}},
      {"grey arrow released", {0xE0, 0x48, 0xE0, 0xC8}, 0, {}},
      {"E0 after a press clears the last key", {0x1E, 0xE0}, 0, {0x1E}},
      {"E1 is a release of 61h", {0x1E, 0xE1}, 0, {0x1E}},
      {"Escape", {0x01}, 0x0100, {0x01}},
      {"Enter", {0x1C}, 0x1C0D, {0x1C}},
      {"Backspace", {0x0E}, 0x0E08, {0x0E}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Installing keeps the key state, so only this reset stops keys held in one case from showing
    // up in the next.
    kbdResetForTest();
    kbdInstall();
    for (uint8_t b : c.bytes) fake->sendScan(b);
    std::vector<uint8_t> held;
    // Codes are collected in rising order, so the held lists in the table must be sorted too.
    for (int code = 0; code < 128; ++code) {
      if (kbdKeyState[code] != 0) held.push_back(static_cast<uint8_t>(code));
    }
    EXPECT_EQ(held, c.held);
    EXPECT_EQ(kbdGetKey(), c.key);
    EXPECT_EQ(kbdGetKey(), 0) << "a key is taken once";
  }
}

// Releasing A empties the single slot even though B was pressed later and is still down.
TEST_F(KbdTest, PressAPressBReleaseAGivesNoKey) {
  send({0x1E, 0x30, 0x9E});
  EXPECT_EQ(kbdGetKey(), 0);
}

TEST_F(KbdTest, TranslationTables) {
  struct Case {
    uint8_t code;
    char plain;
    char shifted;
  };
  const Case cases[] = {
      {0x02, '1', '!'},  {0x03, '2', '@'}, {0x0B, '0', ')'}, {0x0C, '-', '_'}, {0x0D, '=', '+'},
      {0x0F, 9, 9},      {0x10, 'q', 'Q'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'}, {0x1B, ']', '}'},
      {0x1E, 'a', 'A'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '"', '"'}, {0x29, '`', '~'},
      {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x32, 'm', 'M'}, {0x33, ',', '<'}, {0x34, '.', '>'},
      {0x35, '/', '?'},  {0x37, '*', '*'}, {0x39, ' ', ' '}, {0x4A, '-', '-'}, {0x4E, '+', '+'},
      {0x3B, 0, 0},      {0x47, 0, 0},     {0x4F, 0, 0},     {0x1D, 0, 0},     {0x3A, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.code));
    // The release in the middle empties the slot, so the key read below comes from the last press.
    send({c.code, static_cast<uint8_t>(c.code | 0x80), c.code});
    EXPECT_EQ(kbdGetKey(), (c.code << 8) | static_cast<uint8_t>(c.plain));
    // The shift press fills the slot as well, and the press after it replaces that key.
    send({static_cast<uint8_t>(c.code | 0x80), kScanLeftShift, c.code});
    EXPECT_EQ(kbdGetKey(), (c.code << 8) | static_cast<uint8_t>(c.shifted));
    // Both keys go up again, or the next case would start shifted.
    send({static_cast<uint8_t>(c.code | 0x80), static_cast<uint8_t>(kScanLeftShift | 0x80)});
  }
}

TEST_F(KbdTest, ShiftSelectsTheTableCtrlAndAltDoNot) {
  send({kScanLeftShift, 0x1E});
  EXPECT_EQ(kbdGetKey(), 0x1E41);
  // 0xAA releases the left shift; 0x9D below does the same for Ctrl, so each modifier is tried
  // alone.
  send({0x9E, 0xAA, kScanCtrl, 0x1E});
  EXPECT_EQ(kbdGetKey(), 0x1E61);
  send({0x9E, 0x9D, kScanAlt, 0x1E});
  EXPECT_EQ(kbdGetKey(), 0x1E61);
}

TEST_F(KbdTest, EitherShiftKeepsTranslationShifted) {
  send({kScanLeftShift, kScanRightShift, 0xAA, 0x1E});
  EXPECT_EQ(kbdModifiers.leftShift, 0);
  EXPECT_EQ(kbdModifiers.rightShift, 1);
  EXPECT_EQ(kbdGetKey(), 0x1E41);
}

TEST_F(KbdTest, EmergencyExitNeedsCtrlAltBackspaceWithoutShift) {
  send({kScanCtrl, kScanAlt, kScanLeftShift, kScanBackspace});
  EXPECT_FALSE(kbdEmergencyExitHeld());
  // Releasing shift clears the remembered key, yet the combination now counts, so it is judged by
  // the held keys.
  send({0xAA});
  EXPECT_TRUE(kbdEmergencyExitHeld());
  send({0x8E});
  EXPECT_FALSE(kbdEmergencyExitHeld());
  EXPECT_EQ(kbdModifiers.ctrl, 1);
  EXPECT_EQ(kbdModifiers.alt, 1);
}

TEST_F(KbdTest, WaitReleasePumpsUntilNoKeyIsHeld) {
  send({0x1E, 0x30});
  int pumpsToRelease = 3;
  // Runs inside the wait loop. The third pump releases both keys, and without it the wait would
  // not end.
  fake->onPump = [&] {
    if (--pumpsToRelease == 0) send({0x9E, 0xB0});
  };
  kbdWaitRelease();
  EXPECT_EQ(fake->pumps, 3);
  EXPECT_EQ(kbdKeyState[0x1E], 0);
}

TEST_F(KbdTest, WithoutTheHandlerTheBiosAnswers) {
  kbdRemove();
  EXPECT_EQ(kbdGetKey(), 0);
  fake->biosKeys = {0x1E61, 0x011B};
  EXPECT_EQ(kbdGetKey(), 0x1E61);
  EXPECT_EQ(kbdGetKey(), 0x011B);
  EXPECT_EQ(kbdGetKey(), 0);
  // No handler, no held keys to wait for.
  kbdKeyState[5] = 1;
  // A state set by hand would never be released, so waiting on it without a handler would hang.
  kbdWaitRelease();
  EXPECT_EQ(fake->pumps, 0);
}

TEST_F(KbdTest, InstallKeepsTheKeyState) {
  send({0x1E});
  kbdRemove();
  kbdInstall();
  EXPECT_EQ(kbdKeyState[0x1E], 1);
}

}  // namespace
}  // namespace screenlib_test
