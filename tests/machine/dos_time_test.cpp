#include "machine/dos_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace machine {
namespace {

// The words are local time; the tests fix the zone so that the expected words are known.
class DosTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_ = tz == nullptr ? std::optional<std::string>() : std::string(tz);
    useZone("UTC0");
  }
  static void useZone(const char* zone) {
    ::setenv("TZ", zone, 1);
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

// Moments where the clock is put forward or set back, in two zones with different rules.
TEST_F(DosTimeTest, LocalTimesAcrossTheChangesOfTheClock) {
  struct Case {
    const char* zone;
    DosDateTime reading;
    std::time_t host;
  };
  const Case cases[] = {
      {"Europe/Berlin", {dosTime(1, 59, 58), dosDate(2024, 3, 31)}, 1711846798},  // CET
      {"Europe/Berlin", {dosTime(3, 0, 0), dosDate(2024, 3, 31)}, 1711846800},    // CEST
      // 02:30 does not happen that night: it counts as 03:30 CEST.
      {"Europe/Berlin", {dosTime(2, 30, 0), dosDate(2024, 3, 31)}, 1711848600},
      // 02:30 happens twice in October: the first, still in summer time.
      {"Europe/Berlin", {dosTime(2, 30, 0), dosDate(2024, 10, 27)}, 1729989000},
      {"Europe/Berlin", {dosTime(3, 0, 0), dosDate(2024, 10, 27)}, 1729994400},
      {"Europe/Berlin", {dosTime(12, 0, 0), dosDate(1996, 7, 14)}, 837338400},
      {"Europe/Berlin", {dosTime(12, 0, 0), dosDate(1996, 12, 24)}, 851425200},
      {"America/New_York", {dosTime(1, 59, 58), dosDate(2024, 3, 10)}, 1710053998},  // EST
      {"America/New_York", {dosTime(2, 30, 0), dosDate(2024, 3, 10)}, 1710055800},   // 03:30 EDT
      {"America/New_York", {dosTime(3, 0, 0), dosDate(2024, 3, 10)}, 1710054000},    // EDT
      {"America/New_York", {dosTime(1, 30, 0), dosDate(2024, 11, 3)}, 1730611800},   // first, EDT
      {"America/New_York", {dosTime(2, 0, 0), dosDate(2024, 11, 3)}, 1730617200},    // EST
      // The rules before 2007: the first Sunday of April.
      {"America/New_York", {dosTime(2, 30, 0), dosDate(1996, 4, 7)}, 828862200},
      {"America/New_York", {dosTime(12, 0, 0), dosDate(1996, 4, 6)}, 828810000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.host));
    useZone(c.zone);
    EXPECT_EQ(hostTimeFromDos(c.reading), std::optional<std::time_t>(c.host));
  }
}

// Every half hour of two years in both zones: a reading the clock shows comes back from the
// host time as the C library's localtime_r() shows that moment, and agrees with mktime() where
// the reading is not one of the hour set back.
TEST_F(DosTimeTest, EveryReadingOfAYearAgreesWithTheCLibrary) {
  for (const char* zone : {"Europe/Berlin", "America/New_York"}) {
    SCOPED_TRACE(zone);
    useZone(zone);
    int checked = 0;
    for (int year : {1996, 2024}) {
      for (int month = 1; month <= 12; ++month) {
        const int days = month == 2
                             ? (year % 4 == 0 ? 29 : 28)
                             : (month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31);
        for (int day = 1; day <= days; ++day) {
          for (int half = 0; half < 48; ++half) {
            const DosDateTime reading{dosTime(half / 2, half % 2 * 30, 0),
                                      dosDate(year, month, day)};
            const auto host = hostTimeFromDos(reading);
            ASSERT_TRUE(host.has_value());
            std::tm shown{};
            ASSERT_NE(::localtime_r(&*host, &shown), nullptr);
            if (shown.tm_hour != half / 2 || shown.tm_min != half % 2 * 30) continue;  // skipped
            ++checked;
            EXPECT_EQ(dosDateTimeFromHost(*host), reading) << year << "-" << month << "-" << day;
            std::tm asked{};
            asked.tm_year = year - 1900;
            asked.tm_mon = month - 1;
            asked.tm_mday = day;
            asked.tm_hour = half / 2;
            asked.tm_min = half % 2 * 30;
            asked.tm_isdst = shown.tm_isdst;
            EXPECT_EQ(std::mktime(&asked), *host) << year << "-" << month << "-" << day;
          }
        }
      }
    }
    // Only the skipped hour of each spring is left out.
    EXPECT_EQ(checked, (366 + 366) * 48 - 2 * 2);
  }
}

}  // namespace
}  // namespace machine
