#pragma once

// The encoder's output: bits packed least significant first, as the decoder reads them.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dcl::detail {

class BitWriter {
 public:
  // Makes room for `bits` more bits, so that put() needs no test of its own.
  void reserve(std::size_t bits) {
    const std::size_t need = used_ + bits / 8 + 16;
    if (need > out_.size()) out_.resize(std::max(need, out_.size() * 2));
  }
  // At most 57 bits at a time; the caller has reserved room for them.
  void put(uint64_t bits, int count) {
    acc_ |= bits << count_;
    count_ += count;
    // The whole accumulator goes out; only the bytes already complete count as written.
    std::memcpy(out_.data() + used_, &acc_, 8);
    used_ += count_ >> 3;
    acc_ = count_ >= 64 ? 0 : acc_ >> (count_ & ~7);
    count_ &= 7;
  }
  void putByte(uint8_t byte) { put(byte, 8); }
  // Pads the last byte with zero bits.
  void align() {
    if (count_ > 0) put(0, 8 - count_);
  }
  // Bytes complete so far; the bits of a byte still open stay behind for the next call.
  const uint8_t* data() const { return out_.data(); }
  std::size_t size() const { return used_; }
  void drop() { used_ = 0; }
  // Forgets everything, the bits of the open byte as well.
  void clear() {
    used_ = 0;
    acc_ = 0;
    count_ = 0;
  }
  // Puts every bit `other` holds after these. Where these end inside a byte, each word of the
  // other's goes out shifted past the open bits, and its top bits are the open ones after it.
  void append(const BitWriter& other) {
    reserve(other.used_ * 8 + 64);
    const uint8_t* p = other.out_.data();
    std::size_t n = other.used_;
    if (count_ == 0) {
      std::memcpy(out_.data() + used_, p, n);
      used_ += n;
    } else {
      for (; n >= 8; n -= 8, p += 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        const uint64_t joined = acc_ | (word << count_);
        std::memcpy(out_.data() + used_, &joined, 8);
        used_ += 8;
        acc_ = word >> (64 - count_);
      }
      for (; n > 0; --n) put(*p++, 8);
    }
    if (other.count_ > 0) put(other.acc_ & ((uint64_t{1} << other.count_) - 1), other.count_);
  }

 private:
  std::vector<uint8_t> out_;
  std::size_t used_ = 0;
  uint64_t acc_ = 0;
  int count_ = 0;
};

}  // namespace dcl::detail
