/*
 * Feeds raw scan-code bytes to the BIOS keyboard and compares the key words it queues. Presses may
 * add a word, while releases and modifiers only change the state that later presses are translated
 * with. That state and the queue live in the BiosKeyboard object, so each test, and each case of
 * the table, starts with a new one. Words are read back through peek, which leaves them, or take,
 * which removes them.
 */
#include "pc/sdl/bios_keyboard.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace pc::sdl {
namespace {

void feed(BiosKeyboard& bios, std::initializer_list<int> bytes) {
  for (int b : bytes) bios.feed(static_cast<uint8_t>(b));
}

// Asks empty() rather than waiting for a zero word, and leaves the queue empty for further
// feeding.
std::vector<int> drain(BiosKeyboard& bios) {
  std::vector<int> words;
  while (!bios.empty()) words.push_back(bios.take());
  return words;
}

// Scan-code streams as the keyboard sends them, and the words int 16h 00h then returns.
struct Case {
  const char* name;
  std::vector<int> bytes;
  std::vector<int> words;
  bool numLock = false;
};

// Each word is a scan code above a character: 0x1E61 is 0x1E with 'a', and Alt a keeps the code
// but has character 0. Some combinations change the code as well, so F1 gives 0x3B, 0x54, 0x5E or
// 0x68 depending on the modifier. Shift reverses Caps Lock for letters and Num Lock on the keypad.
// A lock key toggles on its first press only, until it is released. The a after Pause shows that
// the 0x1D inside that sequence leaves no Ctrl held.
const Case kCases[] = {
    {"a", {0x1E, 0x9E}, {0x1E61}},
    {"Esc", {0x01, 0x81}, {0x011B}},
    {"Enter", {0x1C, 0x9C}, {0x1C0D}},
    {"Backspace", {0x0E, 0x8E}, {0x0E08}},
    {"Space", {0x39, 0xB9}, {0x3920}},
    {"left Shift a", {0x2A, 0x1E, 0x9E, 0xAA}, {0x1E41}},
    {"right Shift 1", {0x36, 0x02, 0x82, 0xB6}, {0x0221}},
    {"Shift released before the key", {0x2A, 0xAA, 0x1E, 0x9E}, {0x1E61}},
    {"Ctrl a", {0x1D, 0x1E, 0x9E, 0x9D}, {0x1E01}},
    {"right Ctrl a", {0xE0, 0x1D, 0x1E, 0x9E, 0xE0, 0x9D}, {0x1E01}},
    {"Alt a", {0x38, 0x1E, 0x9E, 0xB8}, {0x1E00}},
    {"Alt 1", {0x38, 0x02, 0x82, 0xB8}, {0x7800}},
    {"Ctrl Enter", {0x1D, 0x1C, 0x9C, 0x9D}, {0x1C0A}},
    {"Shift Tab", {0x2A, 0x0F, 0x8F, 0xAA}, {0x0F00}},
    {"apostrophe and quote", {0x28, 0xA8, 0x2A, 0x28, 0xA8, 0xAA}, {0x2827, 0x2822}},
    {"102nd key is backslash", {0x56, 0xD6}, {0x2B5C}},
    {"F1, Shift F1, Ctrl F1, Alt F1",
     {0x3B, 0xBB, 0x2A, 0x3B, 0xBB, 0xAA, 0x1D, 0x3B, 0xBB, 0x9D, 0x38, 0x3B, 0xBB, 0xB8},
     {0x3B00, 0x5400, 0x5E00, 0x6800}},
    {"F11 needs the enhanced service", {0x57, 0xD7}, {}},
    {"grey Up", {0xE0, 0x48, 0xE0, 0xC8}, {0x4800}},
    {"keypad Up without Num Lock", {0x48, 0xC8}, {0x4800}},
    {"keypad 8 with Num Lock", {0x48, 0xC8}, {0x4838}, true},
    {"grey Up with Num Lock", {0xE0, 0x48, 0xE0, 0xC8}, {0x4800}, true},
    {"Shift keypad 8 with Num Lock", {0x2A, 0x48, 0xC8, 0xAA}, {0x4800}, true},
    {"Ctrl Left", {0x1D, 0x4B, 0xCB, 0x9D}, {0x7300}},
    {"keypad Enter", {0xE0, 0x1C, 0xE0, 0x9C}, {0x1C0D}},
    {"keypad slash", {0xE0, 0x35, 0xE0, 0xB5}, {0x352F}},
    {"fake shift around a grey key",
     {0xE0, 0x2A, 0xE0, 0x52, 0xE0, 0xD2, 0xE0, 0xAA, 0x1E, 0x9E},
     {0x5200, 0x1E61}},
    {"Caps Lock a, Shift a", {0x3A, 0xBA, 0x1E, 0x9E, 0x2A, 0x1E, 0x9E, 0xAA}, {0x1E41, 0x1E61}},
    {"Caps Lock leaves digits", {0x3A, 0xBA, 0x02, 0x82}, {0x0231}},
    {"held Caps Lock toggles once", {0x3A, 0x3A, 0x3A, 0xBA, 0x1E, 0x9E}, {0x1E41}},
    {"Num Lock pressed twice", {0x45, 0xC5, 0x45, 0xC5, 0x48, 0xC8}, {0x4800}},
    {"typematic repeats", {0x1E, 0x1E, 0x1E, 0x9E}, {0x1E61, 0x1E61, 0x1E61}},
    {"Pause is swallowed whole", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E, 0x9E}, {0x1E61}},
    {"a lone modifier gives nothing", {0x2A, 0xAA, 0x1D, 0x9D, 0x38, 0xB8}, {}},
};

TEST(SdlBiosKeyboard, TranslatesScanCodeStreams) {
  for (const Case& c : kCases) {
    BiosKeyboard bios;
    // Num Lock is set directly, so no key bytes for it appear in the stream.
    bios.setLocks(false, c.numLock);
    for (int b : c.bytes) bios.feed(static_cast<uint8_t>(b));
    EXPECT_EQ(drain(bios), c.words) << c.name;
  }
}

TEST(SdlBiosKeyboard, TracksShiftStates) {
  BiosKeyboard bios;
  // Left down, right down, left up: the two Shift keys are tracked apart, so releasing one must
  // not clear the other.
  feed(bios, {0x2A, 0x36, 0xAA});
  EXPECT_FALSE(bios.flags().leftShift);
  EXPECT_TRUE(bios.flags().rightShift);
  feed(bios, {0x1E});
  EXPECT_EQ(bios.take(), 0x1E41) << "right Shift still held keeps letters shifted";
  // With the 0xE0 prefix this is the right Alt, which sets the same flag as the left one.
  feed(bios, {0xE0, 0x38});
  EXPECT_TRUE(bios.flags().alt);
  feed(bios, {0xE0, 0xB8});
  EXPECT_FALSE(bios.flags().alt);
}

TEST(SdlBiosKeyboard, PeekLeavesTheKeyAndTakeRemovesIt) {
  BiosKeyboard bios;
  // An empty queue gives 0 from both calls instead of blocking.
  EXPECT_EQ(bios.peek(), 0);
  EXPECT_EQ(bios.take(), 0);
  feed(bios, {0x1E, 0x9E, 0x30, 0xB0});
  EXPECT_EQ(bios.peek(), 0x1E61);
  EXPECT_EQ(bios.peek(), 0x1E61);
  EXPECT_EQ(bios.take(), 0x1E61);
  EXPECT_EQ(bios.take(), 0x3062);
  EXPECT_TRUE(bios.empty());
}

TEST(SdlBiosKeyboard, AFullBufferDropsFurtherKeysAndKeepsOrder) {
  BiosKeyboard bios;
  // Seventeen letters go in without a read, so kCapacity must stay below 17 for this test to reach
  // a full buffer.
  const int letters[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                         0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24};
  // Setting bit 7 turns a press into its release, 0x10 into 0x90, so each key adds one word.
  for (int code : letters) feed(bios, {code, code | 0x80});
  const std::vector<int> words = drain(bios);
  ASSERT_EQ(words.size(), static_cast<std::size_t>(BiosKeyboard::kCapacity));
  // The high byte is the scan code; comparing from the start shows that the oldest keys stay and
  // the latest are lost.
  for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(words[i] >> 8, letters[i]) << i;
  // The ring wraps correctly after being emptied from the middle.
  feed(bios, {0x1E, 0x9E});
  EXPECT_EQ(bios.take(), 0x1E61);
}

}  // namespace
}  // namespace pc::sdl
