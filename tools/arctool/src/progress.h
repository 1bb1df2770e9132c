#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace arctool {

// Shown on standard error while it is a terminal, at most a few times a second.
class Progress {
 public:
  Progress(std::string label, uint64_t total);
  ~Progress() { finish(); }

  void advance(uint64_t bytes);
  void finish();

 private:
  std::string label_;
  uint64_t total_;
  uint64_t done_ = 0;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace arctool
