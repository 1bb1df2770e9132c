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

}  // namespace

DosDateTime dosDateTimeFromHost(std::time_t hostTime) {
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
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = seconds;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return t;
}

}  // namespace machine
