#include "machine/dos_time.h"

namespace machine {

namespace {

bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// The zone is read once. mktime() asks the C library to look at the zone file again on every
// call (a stat of /etc/localtime when TZ is unset: one for every file a copy stamps), so the
// conversion to host time goes through localtime_r(), which uses the zone as read.
void readZoneOnce() {
  static const bool read = [] {
    ::tzset();
    return true;
  }();
  (void)read;
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
int64_t daysSinceEpoch(int year, int month, int day) {
  const int y = month <= 2 ? year - 1 : year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<int64_t>(era) * 146097 + dayOfEra - 719468;
}

// How far the zone's clock is ahead of UTC at `t`.
long zoneOffsetAt(std::time_t t) {
  std::tm tm{};
  return ::localtime_r(&t, &tm) == nullptr ? 0 : tm.tm_gmtoff;
}

}  // namespace

DosDateTime dosDateTimeFromHost(std::time_t hostTime) {
  readZoneOnce();
  std::tm tm{};
  if (::localtime_r(&hostTime, &tm) == nullptr) return {0, (0 << 9) | (1 << 5) | 1};
  int year = tm.tm_year + 1900;
  if (year < 1980) {
    tm = std::tm{};
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    year = 1980;
  } else if (year > 2107) {
    tm.tm_mon = 11;
    tm.tm_mday = 31;
    tm.tm_hour = 23;
    tm.tm_min = 59;
    tm.tm_sec = 58;
    year = 2107;
  }
  DosDateTime out;
  // A leap second (tm_sec 60) is the last even second of that minute on FAT.
  const int seconds = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  out.time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (seconds / 2));
  out.date = static_cast<uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  return out;
}

std::optional<std::time_t> hostTimeFromDos(DosDateTime dosTime) {
  const int year = 1980 + (dosTime.date >> 9);
  const int month = (dosTime.date >> 5) & 0x0F;
  const int day = dosTime.date & 0x1F;
  const int hour = dosTime.time >> 11;
  const int minute = (dosTime.time >> 5) & 0x3F;
  const int seconds = (dosTime.time & 0x1F) * 2;
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
  if (hour > 23 || minute > 59 || seconds > 58) return std::nullopt;
  readZoneOnce();
  // The clock reading taken as UTC, then moved back by the zone's offset. Offsets a day before
  // and a day after bracket any change of the clock near the reading.
  const std::time_t reading = static_cast<std::time_t>(daysSinceEpoch(year, month, day) * 86400 +
                                                       hour * 3600 + minute * 60 + seconds);
  const long before = zoneOffsetAt(reading - 86400);
  const long after = zoneOffsetAt(reading + 86400);
  const std::time_t early = reading - before;
  const std::time_t late = reading - after;
  const bool earlyShows = zoneOffsetAt(early) == before;
  const bool lateShows = zoneOffsetAt(late) == after;
  // A reading the clock shows twice (the hour it is set back) is its first moment; one it skips
  // (the hour it is put forward) counts with the offset before the skip, so 02:30 in a skipped
  // hour is 03:30 after it, as mktime() has it.
  if (earlyShows && lateShows) return early < late ? early : late;
  if (lateShows) return late;
  return early;
}

}  // namespace machine
