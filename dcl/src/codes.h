#pragma once

// The format's fixed prefix codes, shared by the decoder and the encoder.
//
// Each code is given only by the bit length of every symbol. The codes are canonical (shorter
// codes first, equal lengths in symbol order) and travel with every bit inverted, most
// significant code bit first. Since the stream is read least significant bit first, the bits of
// a code as they sit in the bit buffer are the inverted canonical code, reversed; that pattern is
// what both the decode tables and the encode tables hold.

#include <array>
#include <cstdint>

namespace dcl::detail {

inline constexpr int kMinMatch = 2;
// Length 519 is not a match: it is the end-of-stream code.
inline constexpr int kMaxMatch = 518;
inline constexpr int kEndLength = 519;

// Length symbols. Symbol 0 is the 2-bit code and stands for length 3, symbol 1 for length 2:
// lengths 2 to 9 are single symbols, longer ones a base plus extra bits.
inline constexpr std::array<uint8_t, 16> kLengthBits = {2, 3, 3, 3, 4, 4, 4, 5,
                                                        5, 5, 5, 6, 6, 6, 7, 7};
inline constexpr std::array<uint16_t, 16> kLengthBase = {3,  2,  4,  5,  6,  7,  8,   9,
                                                         10, 12, 16, 24, 40, 72, 136, 264};
inline constexpr std::array<uint8_t, 16> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0,
                                                         1, 2, 3, 4, 5, 6, 7, 8};

// Distance symbols: the high six bits of (distance - 1); the low bits follow uncoded.
inline constexpr std::array<uint8_t, 64> kDistanceBits = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};

// Literal codes of the ASCII mode, one length per byte value: short codes for the letters,
// digits and punctuation of text, 12 and 13 bits for control codes and the upper half.
inline constexpr std::array<uint8_t, 256> kLiteralBits = {
    // 0x00: control codes; tab 8 bits, line feed and carriage return 7
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8, 7, 12, 12, 7, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 13, 12, 12, 12, 12, 12,
    // 0x20: space, punctuation, digits
    4, 10, 8, 12, 10, 12, 10, 8, 7, 7, 8, 9, 7, 6, 7, 8, 7, 6, 7, 7, 7, 7, 8, 7, 7, 8, 8, 12, 11, 7,
    9, 11,
    // 0x40: capitals
    12, 6, 7, 6, 6, 5, 7, 8, 8, 6, 11, 9, 6, 7, 6, 6, 7, 11, 6, 6, 6, 7, 9, 8, 9, 9, 11, 8, 11, 9,
    12, 8,
    // 0x60: small letters
    12, 5, 6, 6, 6, 5, 6, 6, 6, 5, 11, 7, 5, 6, 5, 5, 6, 10, 5, 5, 5, 5, 8, 7, 8, 8, 10, 11, 11, 12,
    12, 12,
    // 0x80 to 0xFF
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13, 13, 13, 12, 12, 12, 13, 13, 13,
    13, 13, 13, 13, 13, 13, 13, 13};

inline constexpr int kLengthPeekBits = 7;
inline constexpr int kDistancePeekBits = 8;
inline constexpr int kLiteralPeekBits = 13;

// The bit patterns of a canonical code as they appear in the stream (see the top of the file).
template <std::size_t N>
constexpr std::array<uint16_t, N> streamPatterns(const std::array<uint8_t, N>& lengths) {
  std::array<uint16_t, N> patterns{};
  uint32_t code = 0;
  for (int len = 1; len <= 16; ++len) {
    for (std::size_t sym = 0; sym < N; ++sym) {
      if (lengths[sym] != len) continue;
      const uint32_t inverted = ~code & ((1u << len) - 1);
      uint32_t reversed = 0;
      for (int i = 0; i < len; ++i) reversed |= ((inverted >> (len - 1 - i)) & 1u) << i;
      patterns[sym] = static_cast<uint16_t>(reversed);
      ++code;
    }
    code <<= 1;
  }
  return patterns;
}

// True when the lengths describe a complete prefix code: every bit sequence then starts with
// exactly one code, so a decode table filled from it has no holes.
template <std::size_t N>
constexpr bool isCompleteCode(const std::array<uint8_t, N>& lengths, int maxBits) {
  uint64_t sum = 0;
  for (uint8_t len : lengths) {
    if (len == 0 || len > maxBits) return false;
    sum += uint64_t{1} << (maxBits - len);
  }
  return sum == (uint64_t{1} << maxBits);
}

static_assert(isCompleteCode(kLengthBits, kLengthPeekBits));
static_assert(isCompleteCode(kDistanceBits, kDistancePeekBits));
static_assert(isCompleteCode(kLiteralBits, kLiteralPeekBits));

inline constexpr auto kLengthPatterns = streamPatterns(kLengthBits);
inline constexpr auto kDistancePatterns = streamPatterns(kDistanceBits);
inline constexpr auto kLiteralPatterns = streamPatterns(kLiteralBits);

}  // namespace dcl::detail
