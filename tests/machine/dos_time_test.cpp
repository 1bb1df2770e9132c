#include "machine/dos_time.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace machine {
namespace {

// The words are local time; the tests fix the zone so that the expected words are known.
class DosTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_ = tz == nullptr ? std::optional<std::string>() : std::string(tz);
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

constexpr uint16_t dosTime(int h, int m, int s) {
  return static_cast<uint16_t>(h << 11 | m << 5 | s / 2);
}
constexpr uint16_t dosDate(int y, int mo, int d) {
  return static_cast<uint16_t>((y - 1980) << 9 | mo << 5 | d);
}

TEST_F(DosTimeTest, HostTimesBecomeWordsInTwoSecondSteps) {
  struct Case {
    std::time_t host;
    DosDateTime dos;
  };
  const Case cases[] = {
      {315532800, {dosTime(0, 0, 0), dosDate(1980, 1, 1)}},  // the first DOS day
      {315532801, {dosTime(0, 0, 0), dosDate(1980, 1, 1)}},  // odd second goes down
      {951782399, {dosTime(23, 59, 58), dosDate(2000, 2, 28)}},
      {951868800, {dosTime(0, 0, 0), dosDate(2000, 3, 1)}},  // after 29 February
      {951825600, {dosTime(12, 0, 0), dosDate(2000, 2, 29)}},
      {0, {dosTime(0, 0, 0), dosDate(1980, 1, 1)}},                // before 1980: clamped
      {4354819200, {dosTime(23, 59, 58), dosDate(2107, 12, 31)}},  // 2108: clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(dosDateTimeFromHost(c.host), c.dos);
  }
}

TEST_F(DosTimeTest, WordsRoundTrip) {
  const DosDateTime words[] = {
      {dosTime(0, 0, 0), dosDate(1980, 1, 1)},
      {dosTime(13, 37, 42), dosDate(1996, 7, 14)},
      {dosTime(23, 59, 58), dosDate(2107, 12, 31)},
      {dosTime(6, 1, 2), dosDate(2024, 2, 29)},
  };
  for (const DosDateTime& w : words) {
    SCOPED_TRACE(w.date);
    const auto host = hostTimeFromDos(w);
    ASSERT_TRUE(host.has_value());
    EXPECT_EQ(dosDateTimeFromHost(*host), w);
  }
}

TEST_F(DosTimeTest, WordsThatNameNoMomentAreRefused) {
  const DosDateTime words[] = {
      {dosTime(0, 0, 0), dosDate(1996, 0, 1)},   // month 0
      {dosTime(0, 0, 0), dosDate(1996, 13, 1)},  // month 13
      {dosTime(0, 0, 0), dosDate(1996, 1, 0)},   // day 0
      {dosTime(0, 0, 0), dosDate(1997, 2, 29)},  // not a leap year
      {dosTime(0, 0, 0), dosDate(1996, 4, 31)},
      {static_cast<uint16_t>(24 << 11), dosDate(1996, 1, 1)},
      {static_cast<uint16_t>(60 << 5), dosDate(1996, 1, 1)},
      {static_cast<uint16_t>(30), dosDate(1996, 1, 1)},  // 60 seconds
  };
  for (const DosDateTime& w : words) {
    SCOPED_TRACE(std::to_string(w.time) + " " + std::to_string(w.date));
    EXPECT_FALSE(hostTimeFromDos(w).has_value());
  }
}

}  // namespace
}  // namespace machine
