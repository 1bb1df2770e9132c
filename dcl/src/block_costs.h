#pragma once

// What everything the encoder writes costs in bits, fixed by the format's codes, and the steps
// of the cheapest-path search built on those costs.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "codes.h"
#include "dcl/implode.h"

namespace dcl::detail {

inline constexpr uint32_t kInfinite = std::numeric_limits<uint32_t>::max();

struct LengthCode {
  uint16_t pattern;
  uint8_t bits;
  uint8_t extraBits;
  uint16_t extra;
};

constexpr std::array<LengthCode, kEndLength + 1> buildLengthCodes() {
  std::array<LengthCode, kEndLength + 1> codes{};
  for (int sym = 0; sym < 16; ++sym) {
    const int count = 1 << kLengthExtra[sym];
    for (int e = 0; e < count; ++e) {
      const int length = kLengthBase[sym] + e;
      if (length > kEndLength) break;
      codes[length] = {kLengthPatterns[sym], kLengthBits[sym], kLengthExtra[sym],
                       static_cast<uint16_t>(e)};
    }
  }
  return codes;
}
inline constexpr auto kLengthCodes = buildLengthCodes();

// The cost in bits of everything the encoder can write, fixed by the format's codes.
struct Costs {
  std::array<uint32_t, 256> literal{};
  std::array<uint32_t, kMaxMatch + 1> length{};  // the flag bit and the length code
  std::array<uint32_t, 4097> distance{};         // matches longer than 2
  std::array<uint32_t, 257> shortDistance{};     // matches of 2

  Costs(LiteralMode mode, int dictionaryBits) {
    for (int b = 0; b < 256; ++b) {
      literal[b] = mode == LiteralMode::kBinary ? 9 : 1 + kLiteralBits[b];
    }
    for (int len = kMinMatch; len <= kMaxMatch; ++len) {
      length[len] = 1 + kLengthCodes[len].bits + kLengthCodes[len].extraBits;
    }
    for (int dist = 1; dist <= 4096; ++dist) {
      distance[dist] = kDistanceBits[std::min(63, (dist - 1) >> dictionaryBits)] + dictionaryBits;
    }
    for (int dist = 1; dist <= 256; ++dist) {
      shortDistance[dist] = kDistanceBits[(dist - 1) >> 2] + 2;
    }
  }
};

// The cheapest path to a position, packed so that the smaller of two is the cheaper: its
// total cost in bits, then the length (1 for a literal) and distance of the token ending there.
using Step = uint64_t;
constexpr Step packStep(uint32_t price, int length, int distance) {
  return (static_cast<uint64_t>(price) << 32) | (static_cast<uint32_t>(length) << 16) |
         static_cast<uint32_t>(distance);
}
constexpr int stepLength(Step s) {
  return static_cast<int>((s >> 16) & 0xFFFF);
}
constexpr int stepDistance(Step s) {
  return static_cast<int>(s & 0xFFFF);
}
inline constexpr Step kUnreached = packStep(kInfinite, 0, 0);
// More than any path through a block costs, and still far from overflowing when added to one.
inline constexpr uint32_t kUnreachablePrice = 1u << 30;
inline constexpr Step kPriceBits = ~uint64_t{0} << 32;

// The costs again, as steps to add to a step's price: adding one to a price gives the step of
// that token at once.
struct StepCosts {
  std::array<Step, 256> literal{};
  std::array<Step, kMaxMatch + 1> length{};  // its cost and the length
  std::array<Step, 4097> distance{};         // its cost and the distance
  // A whole match of 2: cost, length and distance. The last stands for no pair within reach: its
  // price is so high that the literals to the same position always beat it.
  std::array<Step, 258> pair{};

  explicit StepCosts(const Costs& c) {
    for (int b = 0; b < 256; ++b) literal[b] = packStep(c.literal[b], 1, 0);
    for (int l = kMinMatch; l <= kMaxMatch; ++l) length[l] = packStep(c.length[l], l, 0);
    for (int d = 1; d <= 4096; ++d) distance[d] = packStep(c.distance[d], 0, d);
    for (int d = 1; d <= 256; ++d) pair[d] = packStep(c.length[2] + c.shortDistance[d], 2, d);
    pair[257] = packStep(kUnreachablePrice, 2, 0);
  }
};

}  // namespace dcl::detail
