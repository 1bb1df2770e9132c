/*
 * Checks a byte coder that adds a repeating key to a buffer modulo 256 and subtracts it again.
 * scrInit has to come first, then scrSetKey, which turns a phrase into the 21-byte number scrKey;
 * only then do scrEncode and scrDecode change anything. Calls answer 1 when done and 0 when
 * refused. State and key are globals, so the fixture resets them on both sides of each test.
 */
#include "screenlib/scr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

namespace screenlib_test {
namespace {

class ScrTest : public ::testing::Test {
 protected:
  void SetUp() override { scrResetForTest(); }
  void TearDown() override { scrResetForTest(); }
};

std::vector<uint8_t> sample(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 37 + 11);
  return v;
}

// The value of a phrase character in the documented order.
int value(char c) {
  // A character's place is its value: 'a' is 0, '0' is 26, 'A' is 36 and 'Z' is 61.
  const std::string order = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return static_cast<int>(order.find(c));
}

TEST_F(ScrTest, NothingWorksBeforeInitOrAfterOff) {
  auto buf = sample(30);
  const auto before = buf;
  EXPECT_EQ(scrDecode(buf.data(), 30), 0);
  EXPECT_EQ(scrEncode(buf.data(), 30), 0);
  EXPECT_EQ(scrSetKey("KORVADENT"), 0);
  EXPECT_EQ(buf, before);

  scrInit();
  ASSERT_EQ(scrSetKey("KORVADENT"), 1);
  scrOff();
  EXPECT_EQ(scrState, kScrStopped);
  EXPECT_EQ(scrDecode(buf.data(), 30), 0);
  EXPECT_EQ(buf, before);
}

TEST_F(ScrTest, RejectedPhrases) {
  scrInit();
  // A phrase of only 'a' has nothing but zero digits, so however often it is repeated the number
  // stays 0 and its top byte never reaches 2. A single 'b' is enough to make it grow.
  for (const char* phrase : {"", "KOR VADENT", "KORVADENT!", "a", "aaaa", "\xC4"}) {
    EXPECT_EQ(scrSetKey(phrase), 0) << testing::PrintToString(phrase);
  }
  EXPECT_EQ(scrSetKey("b"), 1);
  EXPECT_EQ(scrSetKey("ab"), 1) << "one character of value 0 is fine";
}

TEST_F(ScrTest, KeyIsThePhraseRepeatedInBase62) {
  // Dividing the key by 62 again and again gives the phrase's values back, last character
  // used first, and the key is the smallest such number with its top byte at 2 or more.
  for (const char* phrase : {"KORVADENT", "b", "Zz09", "Tarnix"}) {
    SCOPED_TRACE(phrase);
    scrInit();
    ASSERT_EQ(scrSetKey(phrase), 1);
    ASSERT_GE(scrKey[0], 2);
    std::array<uint8_t, 21> k = scrKey;
    // Long division from the top byte down: the remainder stays below 62, so each quotient fits a
    // byte. What is left over is the lowest base 62 digit.
    auto divide = [&k] {
      int rem = 0;
      for (uint8_t& b : k) {
        const int cur = rem * 256 + b;
        b = static_cast<uint8_t>(cur / 62);
        rem = cur % 62;
      }
      return rem;
    };
    std::vector<int> digits;
    // Leading zero digits would be lost when the number reaches 0, so none of the phrases begins
    // with 'a'.
    while (std::any_of(k.begin(), k.end(), [](uint8_t b) { return b != 0; }))
      digits.push_back(divide());
    const std::string p = phrase;
    const size_t n = digits.size();
    // The last digit found, i = n - 1, is the phrase's first character, and the index wraps when
    // the phrase is shorter than the key.
    for (size_t i = 0; i < n; ++i) {
      // digits[0] is the last character taken, character (n - 1) % |p|.
      EXPECT_EQ(digits[i], value(p[(n - 1 - i) % p.size()])) << i;
    }
    // One character fewer would not have reached 2 in the top byte: the key without its last
    // digit is below 2 * 2^160.
    k = scrKey;
    divide();
    EXPECT_LT(k[0], 2);
    scrResetForTest();
  }
}

TEST_F(ScrTest, EncodeThenDecodeRestoresAndKeyBytesRepeatEvery21) {
  scrInit();
  ASSERT_EQ(scrSetKey("KORVADENT"), 1);
  const auto original = sample(50);
  auto buf = original;
  ASSERT_EQ(scrEncode(buf.data(), 50), 1);
  EXPECT_NE(buf, original);
  // The key is used from its last byte backwards: offset 0 adds scrKey[20], offset 20 adds
  // scrKey[0], and offset 21 starts over.
  for (int i : {0, 21, 42}) {
    EXPECT_EQ(static_cast<uint8_t>(buf[i] - original[i]), scrKey[20]) << i;
  }
  EXPECT_EQ(static_cast<uint8_t>(buf[20] - original[20]), scrKey[0]);
  ASSERT_EQ(scrDecode(buf.data(), 50), 1);
  EXPECT_EQ(buf, original);
}

TEST_F(ScrTest, DecodeSubtractsModulo256AndZeroLengthChangesNothing) {
  scrInit();
  ASSERT_EQ(scrSetKey("Zz09"), 1);
  std::vector<uint8_t> zeros(21, 0);
  ASSERT_EQ(scrDecode(zeros.data(), 21), 1);
  // Subtracting from 0 leaves the key byte's complement: 5 gives 251, and 0 gives 256, which the
  // cast brings back to 0.
  for (int i = 0; i < 21; ++i)
    EXPECT_EQ(zeros[i], static_cast<uint8_t>(256 - scrKey[20 - i]) % 256);
  auto buf = sample(5);
  const auto before = buf;
  EXPECT_EQ(scrDecode(buf.data(), 0), 1);
  EXPECT_EQ(buf, before);
}

// While the coder is on, another scrInit changes nothing; after scrOff it starts with a zeroed
// key, so a phrase must be set again.
TEST_F(ScrTest, SecondInitKeepsTheKeyAndInitAfterOffClearsIt) {
  scrInit();
  ASSERT_EQ(scrSetKey("KORVADENT"), 1);
  const auto key = scrKey;
  scrInit();
  EXPECT_EQ(scrKey, key);
  scrOff();
  scrInit();
  EXPECT_EQ(scrState, kScrOn);
  EXPECT_TRUE(std::all_of(scrKey.begin(), scrKey.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(ScrTest, AFailedSetKeyLeavesTheStateOn) {
  scrInit();
  ASSERT_EQ(scrSetKey("KORVADENT"), 1);
  // A refused phrase does not switch the coder off, so no new scrInit is needed.
  EXPECT_EQ(scrSetKey("bad phrase"), 0);
  EXPECT_EQ(scrState, kScrOn);
}

}  // namespace
}  // namespace screenlib_test
