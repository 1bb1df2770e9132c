/*
 * Drives a KeyQueue with made-up nanosecond times and checks which scan-code bytes come out of it
 * and when. Keys go in through push without a time; take(now) hands out what is due, and the
 * moment a make is taken starts that key's hold. A break is held back until kMinHoldNs after that,
 * and whatever was pushed behind it waits too, so order is kept.
 */
#include "pc/sdl/key_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace pc::sdl {
namespace {

constexpr int64_t kHold = KeyQueue::kMinHoldNs;
constexpr int kA = 0x04, kB = 0x05, kUp = 0x52;

std::vector<int> ints(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

void key(KeyQueue& q, int hid, bool release) {
  q.push(hid, release, scanBytesFor(hid, release));
}

TEST(SdlKeyQueue, ATapIsHeldDownForTheMinimumTime) {
  KeyQueue q;
  key(q, kA, false);
  key(q, kA, true);
  EXPECT_EQ(ints(q.take(1000)), (std::vector<int>{0x1E}));
  EXPECT_EQ(q.nextDueNs(), 1000 + kHold);
  EXPECT_EQ(ints(q.take(1000 + kHold - 1)), (std::vector<int>{}));
  EXPECT_EQ(ints(q.take(1000 + kHold)), (std::vector<int>{0x9E}));
  EXPECT_TRUE(q.empty());
  EXPECT_EQ(q.nextDueNs(), 0);
}

// B's hold starts when its make is taken at kHold, behind A's break, so its own break is due at 2
// * kHold.
TEST(SdlKeyQueue, WhatComesAfterAHeldBackBreakWaitsBehindIt) {
  KeyQueue q;
  key(q, kA, false);
  key(q, kA, true);
  key(q, kB, false);
  key(q, kB, true);
  EXPECT_EQ(ints(q.take(0)), (std::vector<int>{0x1E}));
  EXPECT_EQ(ints(q.take(kHold)), (std::vector<int>{0x9E, 0x30}));
  EXPECT_EQ(ints(q.take(kHold + 1)), (std::vector<int>{}));
  EXPECT_EQ(ints(q.take(2 * kHold)), (std::vector<int>{0xB0}));
}

TEST(SdlKeyQueue, ALongPressIsNotDelayed) {
  KeyQueue q;
  key(q, kUp, false);
  EXPECT_EQ(ints(q.take(5)), (std::vector<int>{0xE0, 0x48}));
  key(q, kUp, false);  // typematic: the hold counts from the first make
  EXPECT_EQ(ints(q.take(5 + kHold / 2)), (std::vector<int>{0xE0, 0x48}));
  key(q, kUp, true);
  EXPECT_EQ(ints(q.take(5 + kHold)), (std::vector<int>{0xE0, 0xC8}));
}

TEST(SdlKeyQueue, OtherKeysPressedMeanwhileGoThrough) {
  KeyQueue q;
  key(q, kA, false);
  key(q, kB, false);
  EXPECT_EQ(ints(q.take(0)), (std::vector<int>{0x1E, 0x30}));
  key(q, kB, true);
  key(q, kA, true);
  EXPECT_EQ(ints(q.take(kHold)), (std::vector<int>{0xB0, 0x9E}));
}

TEST(SdlKeyQueue, ABreakWithoutAMakeIsNotHeld) {
  KeyQueue q;
  key(q, kA, true);  // the key went down before the window had the focus
  EXPECT_EQ(ints(q.take(7)), (std::vector<int>{0x9E}));
  // A key number outside the table is dropped even though valid bytes come with it.
  q.push(-1, false, scanBytesFor(kA, false));
  q.push(600, false, scanBytesFor(kA, false));
  q.push(0x68, false, scanBytesFor(0x68, false));  // no PC key: nothing to send
  EXPECT_TRUE(q.empty());
}

TEST(SdlKeyQueue, ClearForgetsQueuedAndHeldKeys) {
  KeyQueue q;
  key(q, kA, false);
  key(q, kA, true);
  q.take(0);
  q.clear();
  EXPECT_TRUE(q.empty());
  // Had clear kept A's hold from time 0, this break would wait until kHold instead of coming out
  // at 1.
  key(q, kA, true);
  EXPECT_EQ(ints(q.take(1)), (std::vector<int>{0x9E}));
}

}  // namespace
}  // namespace pc::sdl
