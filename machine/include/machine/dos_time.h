#pragma once

// DOS file times: a time word (bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2) and a date word
// (bits 15-9 years since 1980, 8-5 month, 4-0 day), in local time as DOS keeps them.

#include <cstdint>
#include <ctime>
#include <optional>

namespace machine {

struct DosDateTime {
  uint16_t time = 0;
  uint16_t date = 0;

  friend bool operator==(const DosDateTime&, const DosDateTime&) = default;
};

// The DOS words for a host time. Seconds go down to the even second before; times before
// 1980-01-01 give that day at midnight, times after 2107-12-31 23:59:58 give that moment.
DosDateTime dosDateTimeFromHost(std::time_t hostTime);

// The host time the words stand for, or nothing when they name no moment (month 0 or 13, day 0,
// the 30th of February, hour 24, minute 60, seconds 60 and up).
std::optional<std::time_t> hostTimeFromDos(DosDateTime dosTime);

}  // namespace machine
