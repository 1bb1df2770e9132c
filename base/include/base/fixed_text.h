#pragma once

// A fixed-width, NUL-terminated text of the kind the installer's tables hold.
// Every write is bounded: copying or appending cuts the text at the capacity and
// never runs past the buffer. Capacity counts characters, not the terminator.

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace base {

template <std::size_t Capacity>
class FixedText {
 public:
  static constexpr std::size_t kCapacity = Capacity;

  FixedText() { buf_[0] = '\0'; }
  FixedText(std::string_view text) { assign(text); }  // NOLINT: texts convert freely

  // Returns false when the text had to be cut.
  bool assign(std::string_view text) {
    const std::size_t n = std::min(text.size(), Capacity);
    copyIn(0, text.data(), n);
    return n == text.size();
  }
  bool append(std::string_view text) {
    const std::size_t len = size();
    const std::size_t n = std::min(text.size(), Capacity - len);
    copyIn(len, text.data(), n);
    return n == text.size();
  }
  bool push_back(char c) { return append(std::string_view(&c, 1)); }

  // printf into the buffer; returns false when the result was cut.
  bool format(const char* fmt, ...) __attribute__((format(__printf__, 2, 3))) {
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(buf_, Capacity + 1, fmt, args);
    va_end(args);
    if (n < 0) {
      buf_[0] = '\0';
      return false;
    }
    return static_cast<std::size_t>(n) <= Capacity;
  }

  void clear() { buf_[0] = '\0'; }
  // Cuts the text to at most n characters.
  void truncate(std::size_t n) {
    if (n < size()) buf_[n] = '\0';
  }

  std::size_t size() const { return std::strlen(buf_); }
  bool empty() const { return buf_[0] == '\0'; }
  const char* c_str() const { return buf_; }
  // Raw access for code that fills the buffer itself; it must keep the terminator
  // within kCapacity + 1 bytes.
  char* data() { return buf_; }
  std::string_view view() const { return std::string_view(buf_); }
  operator std::string_view() const { return view(); }  // NOLINT

  char operator[](std::size_t i) const { return buf_[i]; }
  char& operator[](std::size_t i) { return buf_[i]; }

  friend bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }

 private:
  // Byte by byte, because the source may overlap the buffer (a text assigned from itself) and
  // may be null when n is 0.
  void copyIn(std::size_t at, const char* src, std::size_t n) {
    if (src >= buf_ && src < buf_ + sizeof buf_) {
      std::memmove(buf_ + at, src, n);
    } else {
      for (std::size_t i = 0; i < n; ++i) buf_[at + i] = src[i];
    }
    buf_[at + n] = '\0';
  }

  char buf_[Capacity + 1];
};

}  // namespace base
