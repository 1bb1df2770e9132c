#pragma once

// Scan-code bytes on their way to the program. Host events come in batches, once per delivery
// point, so a quick tap (or a remote desktop that sends press and release together) would put a
// key's make and break into one batch, and a program that polls held keys once a frame would
// never see it down. The queue lets a break through only once its key has been seen down for
// kMinHoldNs (two retrace periods: at least one whole frame), holding back whatever came after
// it so that the order stays that of the keyboard.

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "pc/sdl/scan_codes.h"

namespace pc::sdl {

class KeyQueue {
 public:
  static constexpr int64_t kMinHoldNs = 2'000'000'000 / 70;

  KeyQueue();

  // The bytes of one host key event; `key` tells which key it is (any number below 512).
  void push(int key, bool release, const ScanBytes& bytes);

  // The bytes due at `nowNs`, in order; marks the makes among them as delivered at `nowNs`.
  std::vector<uint8_t> take(int64_t nowNs);

  // After take(): when the held-back break at the front becomes due; 0 when nothing waits.
  int64_t nextDueNs() const;
  bool empty() const { return events_.empty(); }
  void clear();

 private:
  struct Event {
    int key;
    bool release;
    ScanBytes bytes;
  };
  std::deque<Event> events_;
  static constexpr int64_t kNotDown = INT64_MIN;
  std::array<int64_t, 512> downSince_{};  // when each key's make was delivered
};

}  // namespace pc::sdl
