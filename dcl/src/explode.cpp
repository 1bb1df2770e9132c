#include "dcl/explode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "codes.h"

namespace dcl {
namespace {

using namespace detail;

constexpr unsigned kInputBytes = 2048;
// History for the largest dictionary, room to decode ahead of it before a flush, and slack for
// one longest match plus the 8-byte overrun of the word-wise copy.
constexpr unsigned kCopyOverrun = 8;
constexpr unsigned kWindowBytes = 10400;
constexpr unsigned kSlideAt = kWindowBytes - kMaxMatch - kCopyOverrun;
constexpr unsigned kLargestDictionary = 4096;
static_assert(kSlideAt > kLargestDictionary + 4096, "too little room between two flushes");

struct State {
  uint64_t bitBuffer;
  unsigned bitCount;  // valid bits in bitBuffer; the bits above them are zero
  unsigned inputPos;
  unsigned inputEnd;
  bool inputEnded;
  unsigned outputPos;  // next byte of window
  unsigned flushed;    // window bytes before this have been written
  uint64_t slidOut;    // bytes produced that no longer sit in the window
  ReadCallback read;
  WriteCallback write;
  void* param;
  uint8_t input[kInputBytes];
  uint8_t window[kWindowBytes];
};
static_assert(sizeof(State) + alignof(State) - 1 <= kExplodeWorkAreaBytes,
              "the decoder's state must fit the library's work area");

// Decode tables, indexed by the next bits of the stream.
struct LengthEntry {
  uint16_t base;
  uint8_t codeBits;
  uint8_t extraBits;
};
struct CodeEntry {
  uint8_t symbol;
  uint8_t codeBits;
};

template <std::size_t N>
constexpr std::array<CodeEntry, (1u << 13)> buildTable(const std::array<uint8_t, N>& lengths,
                                                       const std::array<uint16_t, N>& patterns,
                                                       int peekBits) {
  std::array<CodeEntry, (1u << 13)> table{};
  for (std::size_t sym = 0; sym < N; ++sym) {
    for (uint32_t high = 0; high < (1u << (peekBits - lengths[sym])); ++high) {
      table[patterns[sym] | (high << lengths[sym])] = {static_cast<uint8_t>(sym), lengths[sym]};
    }
  }
  return table;
}

constexpr auto kLiteralTable = buildTable(kLiteralBits, kLiteralPatterns, kLiteralPeekBits);

constexpr std::array<CodeEntry, 256> buildDistanceTable() {
  const auto wide = buildTable(kDistanceBits, kDistancePatterns, kDistancePeekBits);
  std::array<CodeEntry, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = wide[i];
  return table;
}
constexpr auto kDistanceTable = buildDistanceTable();

constexpr std::array<LengthEntry, 128> buildLengthTable() {
  const auto wide = buildTable(kLengthBits, kLengthPatterns, kLengthPeekBits);
  std::array<LengthEntry, 128> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    const CodeEntry e = wide[i];
    table[i] = {kLengthBase[e.symbol], e.codeBits, kLengthExtra[e.symbol]};
  }
  return table;
}
constexpr auto kLengthTable = buildLengthTable();

// Fills the input buffer from the read callback once it is used up. False when nothing is left.
bool fillInput(State& s) {
  if (s.inputPos < s.inputEnd) return true;
  if (s.inputEnded) return false;
  unsigned size = kInputBytes;
  const unsigned got = s.read(reinterpret_cast<char*>(s.input), &size, s.param);
  s.inputPos = 0;
  // A callback that claims more than it was asked for delivers no more than the buffer holds.
  s.inputEnd = std::min(got, kInputBytes);
  if (s.inputEnd == 0) s.inputEnded = true;
  return s.inputEnd != 0;
}

// Leaves at least 56 bits in the bit buffer, or all that is left of the input.
inline void refill(State& s) {
  if (s.inputEnd - s.inputPos >= 8) {
    uint64_t word;
    std::memcpy(&word, s.input + s.inputPos, 8);
    s.bitBuffer |= word << s.bitCount;
    s.inputPos += (63 - s.bitCount) >> 3;
    s.bitCount |= 56;
    return;
  }
  while (s.bitCount <= 56 && fillInput(s)) {
    s.bitBuffer |= static_cast<uint64_t>(s.input[s.inputPos++]) << s.bitCount;
    s.bitCount += 8;
  }
}

void flush(State& s) {
  if (s.outputPos == s.flushed) return;
  unsigned size = s.outputPos - s.flushed;
  s.write(reinterpret_cast<char*>(s.window + s.flushed), &size, s.param);
  s.flushed = s.outputPos;
}

// Keeps only the history a match can reach at the front of the window.
void slide(State& s, unsigned dictionaryBytes) {
  const unsigned keep = std::min(s.outputPos, dictionaryBytes);
  std::memmove(s.window, s.window + s.outputPos - keep, keep);
  s.slidOut += s.outputPos - keep;
  s.outputPos = keep;
  s.flushed = keep;
}

inline void copyMatch(uint8_t* dst, unsigned distance, unsigned length) {
  const uint8_t* src = dst - distance;
  if (distance >= 8) {
    // Whole words: each one reads only bytes written before it.
    uint8_t* const end = dst + length;
    do {
      std::memcpy(dst, src, 8);
      dst += 8;
      src += 8;
    } while (dst < end);
  } else if (distance == 1) {
    std::memset(dst, *src, length);
  } else {
    for (unsigned i = 0; i < length; ++i) dst[i] = src[i];
  }
}

// The hot loop keeps the bit buffer and the positions in locals: the window is written byte by
// byte, and stores through a byte pointer could otherwise alias every field of the state.
int decode(State& s, bool ascii, unsigned dictionaryBits) {
  const unsigned dictionaryBytes = 64u << dictionaryBits;
  uint64_t bitBuffer = s.bitBuffer;
  unsigned bitCount = s.bitCount;
  unsigned inputPos = s.inputPos;
  unsigned outputPos = s.outputPos;
  uint8_t* const window = s.window;
  const uint8_t* const input = s.input;
  auto save = [&] {
    s.bitBuffer = bitBuffer;
    s.bitCount = bitCount;
    s.inputPos = inputPos;
    s.outputPos = outputPos;
  };
  auto load = [&] {
    bitBuffer = s.bitBuffer;
    bitCount = s.bitCount;
    inputPos = s.inputPos;
    outputPos = s.outputPos;
  };
  for (;;) {
    if (bitCount < 32) {
      if (s.inputEnd - inputPos >= 8) {
        uint64_t word;
        std::memcpy(&word, input + inputPos, 8);
        bitBuffer |= word << bitCount;
        inputPos += (63 - bitCount) >> 3;
        bitCount |= 56;
      } else {
        save();
        refill(s);
        load();
      }
    }
    const uint64_t bits = bitBuffer;
    unsigned used;
    if ((bits & 1) == 0) {
      unsigned literal;
      if (ascii) {
        const CodeEntry e = kLiteralTable[(bits >> 1) & ((1u << kLiteralPeekBits) - 1)];
        literal = e.symbol;
        used = 1 + e.codeBits;
      } else {
        literal = static_cast<unsigned>(bits >> 1) & 0xFF;
        used = 9;
      }
      if (used > bitCount) {
        save();
        return kExplodeInputEnded;
      }
      window[outputPos++] = static_cast<uint8_t>(literal);
    } else {
      const LengthEntry le = kLengthTable[(bits >> 1) & ((1u << kLengthPeekBits) - 1)];
      used = 1 + le.codeBits;
      const unsigned length =
          le.base + (static_cast<unsigned>(bits >> used) & ((1u << le.extraBits) - 1));
      used += le.extraBits;
      if (length == kEndLength) {
        save();
        return used > bitCount ? kExplodeInputEnded : kExplodeOk;
      }
      const unsigned lowBits = length == 2 ? 2 : dictionaryBits;
      const CodeEntry de = kDistanceTable[(bits >> used) & 0xFF];
      used += de.codeBits;
      const unsigned distance = (static_cast<unsigned>(de.symbol) << lowBits) +
                                (static_cast<unsigned>(bits >> used) & ((1u << lowBits) - 1)) + 1;
      used += lowBits;
      if (used > bitCount) {
        save();
        return kExplodeInputEnded;
      }
      if (distance > s.slidOut + outputPos) {
        save();
        return kExplodeDistanceTooFar;
      }
      copyMatch(window + outputPos, distance, length);
      outputPos += length;
    }
    bitBuffer >>= used;
    bitCount -= used;
    if (outputPos >= kSlideAt) {
      save();
      flush(s);
      slide(s, dictionaryBytes);
      load();
    }
  }
}

}  // namespace

int explode(ReadCallback read, WriteCallback write, char* workArea, void* param) {
  void* place = workArea;
  std::size_t space = kExplodeWorkAreaBytes;
  place = std::align(alignof(State), sizeof(State), place, space);
  State& s = *new (place) State{};
  s.read = read;
  s.write = write;
  s.param = param;

  uint8_t header[2];
  for (uint8_t& byte : header) {
    if (!fillInput(s)) return kExplodeInputEnded;
    byte = s.input[s.inputPos++];
  }
  if (header[0] > 1) return kExplodeBadLiteralMode;
  if (header[1] < 4 || header[1] > 6) return kExplodeBadDictionarySize;

  const int result = decode(s, header[0] == 1, header[1]);
  flush(s);
  return result;
}

const char* explodeResultText(int result) {
  switch (result) {
    case kExplodeOk:
      return "no error";
    case kExplodeBadLiteralMode:
      return "literal mode is neither binary nor ASCII";
    case kExplodeBadDictionarySize:
      return "dictionary size code is not 4, 5 or 6";
    case kExplodeInputEnded:
      return "compressed data ended early";
    case kExplodeDistanceTooFar:
      return "a match reaches back before the start of the data";
    case kExplodeInvalidCode:
      return "invalid code in the compressed data";
    default:
      return "unknown result code";
  }
}

}  // namespace dcl
