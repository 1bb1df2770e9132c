#include "dcl/explode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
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
// the few literals decoded between two checks, one longest match and the overrun of the
// word-wise copy.
constexpr unsigned kCopyOverrun = 32;
// The most literals one step of the fast loop writes before its match: four in binary mode,
// three in ASCII mode.
constexpr unsigned kLiteralsPerStep = 4;
constexpr unsigned kWindowBytes = 10400;
constexpr unsigned kSlideAt = kWindowBytes - kMaxMatch - kCopyOverrun - kLiteralsPerStep;
// The most bits one token takes: flag, length code and its extra bits, distance code and its
// low bits; and one literal.
constexpr unsigned kMaxMatchBits = 1 + 7 + 8 + 8 + 6;
constexpr unsigned kMaxLiteralBits = 1 + kLiteralPeekBits;
constexpr unsigned kLargestDictionary = 4096;
static_assert(kSlideAt > kLargestDictionary + 4096, "too little room between two flushes");

struct State {
  uint64_t bitBuffer;
  // Valid bits in bitBuffer. The bits above them are zero or, after a word-wide refill, the
  // stream's next bits, which the next refill ORs in again at the same places.
  unsigned bitCount;
  unsigned inputPos;
  unsigned inputEnd;
  bool inputEnded;
  unsigned outputPos;  // next byte of window
  unsigned flushed;    // window bytes before this have been written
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
  uint16_t extraMask;
  uint8_t used;   // the literal flag and the length code
  uint8_t total;  // and the extra bits: where the distance code starts
};
// For a distance code: (symbol << low bits) + 1, to which the low bits are added.
struct DistanceEntry {
  uint16_t base;
  uint8_t codeBits;
  uint8_t total;  // the code and the low bits
  uint16_t lowMask;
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

// The same with the flag counted in, so that a literal's shift waits for no addition.
struct LiteralEntry {
  uint8_t symbol;
  uint8_t used;
};
constexpr std::array<LiteralEntry, (1u << kLiteralPeekBits)> buildLiteralEntries() {
  std::array<LiteralEntry, (1u << kLiteralPeekBits)> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = {kLiteralTable[i].symbol, static_cast<uint8_t>(1 + kLiteralTable[i].codeBits)};
  }
  return table;
}
constexpr auto kLiteralEntries = buildLiteralEntries();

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
    table[i] = {kLengthBase[e.symbol], static_cast<uint16_t>((1u << kLengthExtra[e.symbol]) - 1),
                static_cast<uint8_t>(1 + e.codeBits),
                static_cast<uint8_t>(1 + e.codeBits + kLengthExtra[e.symbol])};
  }
  return table;
}
constexpr auto kLengthTable = buildLengthTable();

// One table for the 2 low bits of a match of length 2, one for each dictionary size code.
constexpr std::array<std::array<DistanceEntry, 256>, 4> buildDistanceTables() {
  std::array<std::array<DistanceEntry, 256>, 4> tables{};
  for (unsigned t = 0; t < 4; ++t) {
    const unsigned lowBits = t == 0 ? 2 : t + 3;
    for (std::size_t i = 0; i < 256; ++i) {
      const CodeEntry e = kDistanceTable[i];
      tables[t][i] = {static_cast<uint16_t>((e.symbol << lowBits) + 1), e.codeBits,
                      static_cast<uint8_t>(e.codeBits + lowBits),
                      static_cast<uint16_t>((1u << lowBits) - 1)};
    }
  }
  return tables;
}
constexpr auto kDistanceTables = buildDistanceTables();

// The most common matches at once: the length code, its extra bits and the distance code in the
// kMatchPeekBits after the flag, one table for each dictionary size. An entry holds where the
// match ends, counted from the flag; 64 less the number of low bits of the distance; the length;
// and the distance without its low bits. 0 where the codes do not fit, and for the end code,
// which has no distance. The low bits are the bits below the end of the match: shifted to the
// top of a word, then down by 64 less their number.
constexpr int kMatchPeekBits = 12;
constexpr unsigned kMatchTableMaxLength = 63;
constexpr uint32_t packMatch(unsigned length, unsigned distanceBase, unsigned lowShift,
                             unsigned total) {
  return total | ((64 - (total - lowShift)) << 6) | (length << 12) | (distanceBase << 18);
}
constexpr std::array<std::array<uint32_t, (1u << kMatchPeekBits)>, 3> buildMatchTables() {
  std::array<std::array<uint32_t, (1u << kMatchPeekBits)>, 3> tables{};
  for (unsigned t = 0; t < 3; ++t) {
    const unsigned dictionaryBits = t + 4;
    for (uint32_t bits = 0; bits < (1u << kMatchPeekBits); ++bits) {
      const LengthEntry le = kLengthTable[bits & ((1u << kLengthPeekBits) - 1)];
      if (le.total - 1u > kMatchPeekBits) continue;
      const unsigned length = le.base + ((bits >> (le.used - 1)) & le.extraMask);
      if (length == kEndLength || length > kMatchTableMaxLength) continue;
      const CodeEntry de = kDistanceTable[(bits >> (le.total - 1)) & 0xFF];
      if (le.total - 1u + de.codeBits > kMatchPeekBits) continue;
      const unsigned lowBits = length == 2 ? 2 : dictionaryBits;
      const unsigned lowShift = le.total + de.codeBits;
      tables[t][bits] = packMatch(length, (de.symbol << lowBits) + 1, lowShift, lowShift + lowBits);
    }
  }
  return tables;
}
constexpr auto kMatchTables = buildMatchTables();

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
  s.outputPos = keep;
  s.flushed = keep;
}

// Copies a match that may overlap what it produces, writing up to kCopyOverrun bytes past its
// end (the window has room for them; they are overwritten before they are ever read).
inline void copyMatch(uint8_t* dst, unsigned distance, unsigned length) {
  const uint8_t* src = dst - distance;
  uint8_t* const end = dst + length;
  if (distance >= 8) {
    // Whole words, each reading only bytes written before it; most matches are done after the
    // first two, without a test between them. No more words than the match needs: every word
    // written past its end is one more store that a nearby match may have to wait for.
    std::memcpy(dst, src, 8);
    std::memcpy(dst + 8, src + 8, 8);
    if (length <= 16) return;
    dst += 16;
    src += 16;
    do {
      std::memcpy(dst, src, 8);
      dst += 8;
      src += 8;
    } while (dst < end);
    return;
  }
  if (distance == 1) {
    uint64_t word = 0x0101010101010101ull * *src;
    do {
      std::memcpy(dst, &word, 8);
      dst += 8;
    } while (dst < end);
    return;
  }
  // A short period: its first repeats byte by byte, until a whole number of periods reaches 8
  // bytes back; from there on words can be copied from that far back.
  const unsigned period = distance * ((8 + distance - 1) / distance);
  uint8_t* const bytewiseEnd = dst + std::min(length, period);
  while (dst < bytewiseEnd) {
    *dst = *src;
    ++dst;
    ++src;
  }
  src = dst - period;
  while (dst < end) {
    std::memcpy(dst, src, 8);
    dst += 8;
    src += 8;
  }
}

// Format notes for the loop below: the literal flag is the lowest bit of the bit buffer; a
// literal takes 9 bits in binary mode and at most kMaxLiteralBits in ASCII mode; a match at
// most kMaxMatchBits.
static_assert(kMaxLiteralBits <= kMaxMatchBits, "a refill that holds a match holds a literal");
// What one refill holds: in binary mode two literals and a match, or four literals; in ASCII mode
// one literal and a match, or three literals. The match after more literals than that waits for
// a second refill.
static_assert(2 * 9 + kMaxMatchBits <= 56 && 4 * 9 <= 56, "binary literals between refills");
static_assert(kMaxLiteralBits + kMaxMatchBits <= 56 && 3 * kMaxLiteralBits <= 56,
              "ASCII literals between refills");

// While at least 16 bytes of input remain in the buffer and the window has room, the loop takes
// the fast path: a refill that always leaves 56 bits or more in the bit buffer, so that no token
// needs a test for running out of bits, then a few literals and a match. Near the end of the
// input it takes one token at a time with every test.
//
// A match may reach back no further than the first byte of the output. After a slide the
// window always holds a whole dictionary of history, which no distance the format can code
// exceeds, so the test needs only the position in the window.
//
// The hot loop keeps the bit buffer and pointers in locals: the window is written byte by byte,
// and stores through a byte pointer could otherwise alias every field of the state; and few
// enough of them to stay in registers.
template <bool kAscii>
[[gnu::always_inline]] inline int decodeBody(State& s, unsigned dictionaryBits) {
  const unsigned dictionaryBytes = 64u << dictionaryBits;
  const DistanceEntry* const distances = kDistanceTables[dictionaryBits - 3].data();
  const std::ptrdiff_t distanceTableGap = distances - kDistanceTables[0].data();
  const auto* const matchBytes =
      reinterpret_cast<const uint8_t*>(kMatchTables[dictionaryBits - 4].data());
  const auto* const literalBytes = reinterpret_cast<const uint8_t*>(kLiteralEntries.data());
  uint8_t* const window = s.window;
  uint8_t* const slideAt = window + kSlideAt;
  const uint8_t* const input = s.input;
  uint64_t bitBuffer = s.bitBuffer;
  unsigned bitCount = s.bitCount;
  const uint8_t* in = input + s.inputPos;
  // The fast path runs while in + 16 <= input + inputEnd.
  auto fastStop = [&] { return input + (s.inputEnd >= 15 ? s.inputEnd - 15 : 0); };
  const uint8_t* inFastStop = fastStop();
  uint8_t* out = window + s.outputPos;
  auto save = [&] {
    s.bitBuffer = bitBuffer;
    s.bitCount = bitCount;
    s.inputPos = static_cast<unsigned>(in - input);
    s.outputPos = static_cast<unsigned>(out - window);
  };
  auto load = [&] {
    bitBuffer = s.bitBuffer;
    bitCount = s.bitCount;
    in = input + s.inputPos;
    inFastStop = fastStop();
    out = window + s.outputPos;
  };
  auto slideIfFull = [&] {
    if (out < slideAt) return;
    save();
    flush(s);
    slide(s, dictionaryBytes);
    load();
  };
  // Leaves at least 56 bits in the bit buffer; needs 8 bytes of input in the buffer.
  auto refillWord = [&] {
    uint64_t word;
    std::memcpy(&word, in, 8);
    bitBuffer |= word << bitCount;
    in += (63 - bitCount) >> 3;
    bitCount |= 56;
  };
  auto consume = [&](unsigned bits) {
    bitBuffer >>= bits;
    bitCount -= bits;
  };
  // The entries for the code above the literal flag. The flag stays in the index, masked off:
  // the code's bits, one place up, are the byte offset of a 2-byte entry and half that of a
  // 4-byte one, which the load's address takes without a shift, one step less before each load.
  static_assert(sizeof(LiteralEntry) == 2 && offsetof(LiteralEntry, used) == 1 &&
                sizeof(kMatchTables[0][0]) == 4);
  // Two byte loads, not one of the pair: the bit count then comes straight from its load, where
  // taking it out of the pair's upper byte is one more step before the shift.
  auto literalAt = [&](uint64_t bits) -> LiteralEntry {
    const uint8_t* const e = literalBytes + (bits & (((1u << kLiteralPeekBits) - 1) << 1));
    return {e[0], e[1]};
  };
  auto matchAt = [&](uint64_t bits) {
    uint32_t e;
    std::memcpy(&e, matchBytes + 2 * (bits & (((1u << kMatchPeekBits) - 1) << 1)), sizeof e);
    return e;
  };
  // Decodes the literal at the bottom of the bit buffer; returns the bits it took.
  auto literal = [&](uint64_t bits) -> unsigned {
    if (kAscii) {
      const LiteralEntry e = literalAt(bits);
      *out++ = e.symbol;
      return e.used;
    }
    *out++ = static_cast<uint8_t>(bits >> 1);
    return 9;
  };
  // The length and distance of the match at the bottom of the bit buffer, and the bits it took.
  struct MatchCode {
    unsigned length;
    unsigned distance;
    unsigned used;
  };
  // The codes the match table leaves out: long lengths, far distances and the end code.
  auto uncommonMatch = [&](uint64_t bits) -> MatchCode {
    const LengthEntry le = kLengthTable[(bits >> 1) & ((1u << kLengthPeekBits) - 1)];
    const unsigned length = le.base + (static_cast<unsigned>(bits >> le.used) & le.extraMask);
    // A select, not a branch: matches of 2 are as unforeseeable as they are rare.
    const DistanceEntry* const table = distances - (length == 2 ? distanceTableGap : 0);
    const uint64_t distanceBits = bits >> le.total;
    const DistanceEntry de = table[distanceBits & ((1u << kDistancePeekBits) - 1)];
    const unsigned distance =
        de.base + (static_cast<unsigned>(distanceBits >> de.codeBits) & de.lowMask);
    // The end code has no distance: its bits are only the length's.
    const unsigned lengthBits = le.total;
    return {length, distance, length == kEndLength ? lengthBits : lengthBits + de.total};
  };
  auto commonMatch = [&](uint32_t e, uint64_t bits) -> MatchCode {
    const unsigned total = e & 63;
    const auto low = static_cast<unsigned>((bits << (64 - total)) >> ((e >> 6) & 63));
    return {(e >> 12) & 63, (e >> 18) + low, total};
  };
  auto match = [&](uint64_t bits) -> MatchCode {
    const uint32_t e = matchAt(bits);
    if (e != 0) [[likely]]
      return commonMatch(e, bits);
    return uncommonMatch(bits);
  };

  for (;;) {
    while (in < inFastStop && out < slideAt) {
      refillWord();
      if (!kAscii) {
        // Two binary literals without a branch: both bytes are always written, and kept, with
        // their 9 bits each, only while the flags say literal.
        const uint64_t first = (bitBuffer & 1) ^ 1;
        const uint64_t second = first & (((bitBuffer >> 9) & 1) ^ 1);
        out[0] = static_cast<uint8_t>(bitBuffer >> 1);
        out[first] = static_cast<uint8_t>(bitBuffer >> 10);
        out += first + second;
        consume(static_cast<unsigned>((first + second) * 9));
        // Up to two more with a test each: a run of literals ends here more often than not,
        // and a test is cheaper than going round the loop again for its refill.
        if ((bitBuffer & 1) == 0) {
          *out++ = static_cast<uint8_t>(bitBuffer >> 1);
          consume(9);
          if ((bitBuffer & 1) == 0) {
            *out++ = static_cast<uint8_t>(bitBuffer >> 1);
            consume(9);
            // A fifth literal in a row waits for the next refill.
            if ((bitBuffer & 1) == 0) continue;
          }
          if (bitCount < kMaxMatchBits) refillWord();
        }
      } else {
        // The first literal without a branch, as in binary mode: its byte is always written,
        // and kept, with its bits, only if the flag says literal. The literals after it are
        // tested one by one, their table read before the test.
        LiteralEntry e = literalAt(bitBuffer);
        const unsigned isLiteral = static_cast<unsigned>(bitBuffer & 1) ^ 1;
        *out = e.symbol;
        out += isLiteral;
        consume(e.used & (0u - isLiteral));
        e = literalAt(bitBuffer);
        if ((bitBuffer & 1) == 0) {
          *out++ = e.symbol;
          consume(e.used);
          e = literalAt(bitBuffer);
          if ((bitBuffer & 1) == 0) {
            *out++ = e.symbol;
            consume(e.used);
            continue;
          }
          if (bitCount < kMaxMatchBits) refillWord();
        }
      }
      const uint32_t e = matchAt(bitBuffer);
      MatchCode m;
      if (e != 0) [[likely]] {
        m = commonMatch(e, bitBuffer);
      } else {
        m = uncommonMatch(bitBuffer);
        if (m.length == kEndLength) {
          consume(m.used);
          save();
          return kExplodeOk;
        }
      }
      consume(m.used);
      if (m.distance > static_cast<std::size_t>(out - window)) {
        save();
        return kExplodeDistanceTooFar;
      }
      copyMatch(out, m.distance, m.length);
      out += m.length;
    }

    // One token with every test: the input may end inside it.
    slideIfFull();
    if (bitCount < 32) {
      save();
      refill(s);
      load();
    }
    const uint64_t bits = bitBuffer;
    if ((bits & 1) == 0) {
      uint8_t* const before = out;
      const unsigned used = literal(bits);
      if (used > bitCount) {
        out = before;
        save();
        return kExplodeInputEnded;
      }
      consume(used);
      continue;
    }
    const MatchCode m = match(bits);
    if (m.used > bitCount) {
      save();
      return kExplodeInputEnded;
    }
    consume(m.used);
    if (m.length == kEndLength) {
      save();
      return kExplodeOk;
    }
    if (m.distance > static_cast<std::size_t>(out - window)) {
      save();
      return kExplodeDistanceTooFar;
    }
    copyMatch(out, m.distance, m.length);
    out += m.length;
  }
}

template <bool kAscii>
int decode(State& s, unsigned dictionaryBits) {
  return decodeBody<kAscii>(s, dictionaryBits);
}

int decodeStream(State& s, bool ascii, unsigned dictionaryBits) {
  return ascii ? decode<true>(s, dictionaryBits) : decode<false>(s, dictionaryBits);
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

  const int result = decodeStream(s, header[0] == 1, header[1]);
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
