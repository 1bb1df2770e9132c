#include "dcl/explode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../../dcl/src/codes.h"
#include "dcl_test_support.h"

namespace {

using dcl::testing::explodeBytes;
using Bytes = std::vector<uint8_t>;

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::filesystem::path vectorDir() {
  // Streams made by an independent encoder, so our decoder is not only checked against our encoder.
  return std::filesystem::path(TARNIX_TEST_SOURCE_DIR) / "tests" / "dcl" / "vectors";
}

TEST(Explode, PublicVector) {
  const Bytes stream = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f};
  const auto out = explodeBytes(stream);
  EXPECT_EQ(out.result, dcl::kExplodeOk);
  EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.end()), "AIAIAIAIAIAIA");
}

// Every independent vector, fed whole and one byte per read.
TEST(Explode, IndependentVectorsExpandByteForByte) {
  const auto dir = vectorDir();
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int checked = 0;
  for (const auto& item : std::filesystem::directory_iterator(dir)) {
    if (item.path().extension() != ".imp") continue;
    const std::string stem = item.path().filename().string();
    const auto expected = readFile(dir / (stem.substr(0, stem.find('.')) + ".out"));
    const Bytes stream = readFile(item.path());
    for (unsigned piece : {1u << 20, 1u}) {
      SCOPED_TRACE(stem + " in pieces of " + std::to_string(piece));
      const auto out = explodeBytes(stream, piece);
      EXPECT_EQ(out.result, dcl::kExplodeOk);
      EXPECT_TRUE(out.bytes == expected) << out.bytes.size() << " bytes, want " << expected.size();
      EXPECT_EQ(out.readsAfterEnd, 0);
    }
    ++checked;
  }
  EXPECT_EQ(checked, 34);  // the folder holds 34 streams; fewer means some went missing
}

// Twenty more bytes after the stream, as a damaged stream may well have.
Bytes withTail(Bytes stream) {
  stream.insert(stream.end(), 20, 0x55);
  return stream;
}

struct DamageCase {
  const char* what;
  Bytes stream;
  int result;
  std::string written;  // what explode must have written before it stopped
};

TEST(Explode, DamageHasItsOwnResultCode) {
  const DamageCase cases[] = {
      {"empty input", {}, dcl::kExplodeInputEnded, ""},
      {"header cut after the mode", {0x00}, dcl::kExplodeInputEnded, ""},
      {"literal mode 2", {0x02, 0x04, 0x01, 0xff}, dcl::kExplodeBadLiteralMode, ""},
      {"literal mode 255", {0xff, 0x04, 0x01, 0xff}, dcl::kExplodeBadLiteralMode, ""},
      {"dictionary code 3", {0x00, 0x03, 0x01, 0xff}, dcl::kExplodeBadDictionarySize, ""},
      {"dictionary code 7", {0x01, 0x07, 0x01, 0xff}, dcl::kExplodeBadDictionarySize, ""},
      {"no bit stream", {0x00, 0x04}, dcl::kExplodeInputEnded, ""},
      // The public vector without its last byte: the end code is cut.
      {"end code cut",
       {0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80},
       dcl::kExplodeInputEnded,
       "AIAIAIAIAIAIA"},
      // The same stream cut inside the match: the two literals are kept.
      {"match cut", {0x00, 0x04, 0x82, 0x24, 0x25}, dcl::kExplodeInputEnded, "AI"},
      // "Z" then its end code lost.
      {"literal then nothing", {0x00, 0x04, 0xb4, 0x02}, dcl::kExplodeInputEnded, "Z"},
      // A match (length 3, distance 1) as the first token: bits 1, 11 (length 3), 11 (distance
      // symbol 0), 0000 low bits, then padding.
      {"match before any output", {0x00, 0x04, 0x1f, 0x00}, dcl::kExplodeDistanceTooFar, ""},
      // The public vector with its match at distance 3 instead of 2, after two bytes of output.
      {"match one byte too far",
       {0x00, 0x04, 0x82, 0x24, 0x25, 0x97, 0x80, 0x7f},
       dcl::kExplodeDistanceTooFar,
       "AI"},
      // The same two with input to spare after the damage: the decoder then takes its fast
      // path, which must test distances just as well.
      {"match before any output, more input after it", withTail({0x00, 0x04, 0x1f, 0x00}),
       dcl::kExplodeDistanceTooFar, ""},
      {"match one byte too far, more input after it",
       withTail({0x00, 0x04, 0x82, 0x24, 0x25, 0x97, 0x80, 0x7f}), dcl::kExplodeDistanceTooFar,
       "AI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (unsigned piece : {1u << 20, 1u}) {
      const auto out = explodeBytes(c.stream, piece);
      EXPECT_EQ(out.result, c.result) << dcl::explodeResultText(out.result);
      EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.end()), c.written);
      EXPECT_EQ(out.readsAfterEnd, 0);
    }
  }
}

// A stream cut anywhere ends with "input ended" after writing a prefix of what it expands to:
// long enough that the cut falls in the fast path, near its end and in the careful path.
TEST(Explode, CutStreamsWriteAPrefixAndReportTheEnd) {
  const auto dir = vectorDir();
  for (const char* name : {"text.ascii.4096.imp", "code.binary.1024.imp", "mixed.ascii.2048.imp"}) {
    const Bytes stream = readFile(dir / name);
    const std::string stem(name);
    const Bytes expected = readFile(dir / (stem.substr(0, stem.find('.')) + ".out"));
    ASSERT_GT(stream.size(), 64u) << name;
    for (std::size_t cut = 2; cut < stream.size(); cut += 1 + cut / 7) {
      SCOPED_TRACE(stem + " cut at " + std::to_string(cut));
      const auto out = explodeBytes(Bytes(stream.begin(), stream.begin() + cut));
      EXPECT_EQ(out.result, dcl::kExplodeInputEnded);
      ASSERT_LE(out.bytes.size(), expected.size());
      EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.end(), expected.begin()));
      EXPECT_EQ(out.readsAfterEnd, 0);
    }
  }
}

// Input after the end code, as a stream stored inside a larger file has: the decoder then meets
// the end code in its fast path, and must stop there just as at the end of the input.
TEST(Explode, EndCodeWithMoreInputAfterIt) {
  for (unsigned piece : {1u << 20, 1u}) {
    const auto out =
        explodeBytes(withTail({0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f}), piece);
    EXPECT_EQ(out.result, dcl::kExplodeOk) << dcl::explodeResultText(out.result);
    EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.end()), "AIAIAIAIAIAIA");
  }
}

// Bits of a hand-made stream, least significant bit first, padded to whole bytes at the end.
class StreamBits {
 public:
  void put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1u) << (used_ % 8));
      ++used_;
    }
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  int used_ = 0;
};

// The codes with the most bits are the last ones of a canonical code, all ones, and travel
// inverted: a flag, then seven 0 bits for the longest lengths (264 and up, 8 extra bits), eight
// 0 bits for the farthest distances (6 low bits in the largest dictionary). The longest match at
// the farthest distance takes 30 bits. It comes after a run of binary literals, the run after up
// to seven matches of 11 bits each: between them they put the match at every position relative
// to the decoder's refills, among them where the fewest bits are left in its bit buffer after a
// run of literals. Literals follow it, then the end code; the whole stream fits the decoder's
// input buffer, so that nothing but the stream decides where its refills fall.
TEST(Explode, LongestMatchAfterRunsOfLiteralsAtEveryBitPosition) {
  for (unsigned shortMatches = 0; shortMatches < 8; ++shortMatches) {
    for (unsigned run = 0; run < 16; ++run) {
      SCOPED_TRACE(std::to_string(shortMatches) + " short matches, then " + std::to_string(run) +
                   " literals");
      StreamBits bits;
      bits.put(0x00, 8);  // binary literals
      bits.put(0x06, 8);  // a dictionary of 4096 bytes
      Bytes expected;
      auto literal = [&](uint8_t byte) {
        bits.put(0, 1);
        bits.put(byte, 8);
        expected.push_back(byte);
      };
      // Length 264 + extra, at a distance of 4032 + low + 1 for the longest distance code, or
      // of low + 1 for the shortest (code 11).
      auto longMatch = [&](unsigned extra, bool far, unsigned low) {
        bits.put(1, 1);
        bits.put(0, 7);
        bits.put(extra, 8);
        bits.put(far ? 0 : 0b11, far ? 8 : 2);
        bits.put(low, 6);
        const std::size_t distance = (far ? 4032 : 0) + low + 1;
        for (unsigned i = 0; i < 264 + extra; ++i) {
          expected.push_back(expected[expected.size() - distance]);
        }
      };
      // A dictionary's worth of history, quickly.
      literal('x');
      for (int i = 0; i < 8; ++i) longMatch(254, false, 0);
      for (unsigned i = 0; i < shortMatches; ++i) {
        // Length 3 (code 11), distance 1 (code 11, low bits 000000).
        bits.put(1, 1);
        bits.put(0b11, 2);
        bits.put(0b11, 2);
        bits.put(0, 6);
        expected.insert(expected.end(), 3, 'x');
      }
      for (unsigned i = 0; i < run; ++i) literal(static_cast<uint8_t>('a' + i));
      longMatch(254, true, 63);
      // A decoder that lost count of its bits shows it in what follows.
      for (unsigned i = 0; i < 64; ++i) literal(static_cast<uint8_t>(i * 5));
      // The end code: the longest length symbol with all its extra bits set.
      bits.put(1, 1);
      bits.put(0, 7);
      bits.put(255, 8);
      for (unsigned piece : {1u << 20, 1u}) {
        const auto out = explodeBytes(bits.bytes(), piece);
        EXPECT_EQ(out.result, dcl::kExplodeOk) << dcl::explodeResultText(out.result);
        EXPECT_TRUE(out.bytes == expected)
            << out.bytes.size() << " bytes, want " << expected.size();
      }
    }
  }
}

// A hand-made stream in ASCII mode, from the format's code tables.
class AsciiStream {
 public:
  explicit AsciiStream(unsigned dictionaryBits) : dictionaryBits_(dictionaryBits) {
    bits_.put(1, 8);
    bits_.put(dictionaryBits, 8);
  }
  void literal(uint8_t byte) {
    bits_.put(0, 1);
    bits_.put(dcl::detail::kLiteralPatterns[byte], dcl::detail::kLiteralBits[byte]);
    expected_.push_back(byte);
  }
  void match(unsigned length, unsigned distance) {
    lengthCode(length);
    const unsigned lowBits = length == 2 ? 2 : dictionaryBits_;
    const unsigned symbol = (distance - 1) >> lowBits;
    bits_.put(dcl::detail::kDistancePatterns[symbol], dcl::detail::kDistanceBits[symbol]);
    bits_.put((distance - 1) & ((1u << lowBits) - 1), static_cast<int>(lowBits));
    for (unsigned i = 0; i < length; ++i)
      expected_.push_back(expected_[expected_.size() - distance]);
  }
  void end() { lengthCode(dcl::detail::kEndLength); }
  const Bytes& bytes() const { return bits_.bytes(); }
  const Bytes& expected() const { return expected_; }

 private:
  void lengthCode(unsigned length) {
    bits_.put(1, 1);
    for (std::size_t s = 0; s < dcl::detail::kLengthBase.size(); ++s) {
      const unsigned base = dcl::detail::kLengthBase[s];
      const unsigned extra = dcl::detail::kLengthExtra[s];
      if (length < base || length >= base + (1u << extra)) continue;
      bits_.put(dcl::detail::kLengthPatterns[s], dcl::detail::kLengthBits[s]);
      bits_.put(length - base, static_cast<int>(extra));
      return;
    }
    ADD_FAILURE() << "no length code for " << length;
  }
  StreamBits bits_;
  Bytes expected_;
  unsigned dictionaryBits_;
};

// Every byte as an ASCII literal, codes of 4 to 13 bits, and matches whose length and distance
// codes end on either side of the 12 bits the decoder looks at together, with the nearest and
// farthest distances of each dictionary size; the whole body after 0 to 15 leading literals, so
// that each code falls at many bit positions relative to the bytes and to the decoder's refills.
TEST(Explode, AsciiCodesOfEveryLengthAtManyBitPositions) {
  const unsigned lengths[] = {2,  3,  4,  5,  6,  7,  8,  9,  10,  11,  12,  15,  16, 17,
                              23, 24, 39, 40, 63, 64, 71, 72, 135, 136, 263, 264, 518};
  for (unsigned dictionaryBits = 4; dictionaryBits <= 6; ++dictionaryBits) {
    const unsigned dictionaryBytes = 64u << dictionaryBits;
    const unsigned distances[] = {1,
                                  2,
                                  3,
                                  7,
                                  8,
                                  15,
                                  16,
                                  17,
                                  64,
                                  65,
                                  255,
                                  256,
                                  257,
                                  dictionaryBytes / 2,
                                  dictionaryBytes - 1,
                                  dictionaryBytes};
    for (unsigned lead = 0; lead < 16; ++lead) {
      SCOPED_TRACE(std::to_string(dictionaryBytes) + " byte dictionary, " + std::to_string(lead) +
                   " leading literals");
      AsciiStream stream(dictionaryBits);
      for (unsigned i = 0; i < lead; ++i) stream.literal('a');
      for (unsigned byte = 0; byte < 256; ++byte) stream.literal(static_cast<uint8_t>(byte * 97));
      // History for the farthest distance.
      while (stream.expected().size() < dictionaryBytes) stream.match(255, 256);
      for (unsigned length : lengths) {
        for (unsigned distance : distances) {
          if (length == 2 && distance > 256) continue;
          stream.match(length, distance);
          stream.literal(static_cast<uint8_t>(length * 7 + distance));
        }
      }
      stream.end();
      for (unsigned piece : {1u << 20, 1u}) {
        const auto out = explodeBytes(stream.bytes(), piece);
        EXPECT_EQ(out.result, dcl::kExplodeOk) << dcl::explodeResultText(out.result);
        EXPECT_TRUE(out.bytes == stream.expected())
            << out.bytes.size() << " bytes, want " << stream.expected().size();
      }
    }
  }
}

TEST(Explode, ResultTextsAreDistinct) {
  const int codes[] = {
      dcl::kExplodeOk,         dcl::kExplodeBadLiteralMode, dcl::kExplodeBadDictionarySize,
      dcl::kExplodeInputEnded, dcl::kExplodeDistanceTooFar, dcl::kExplodeInvalidCode};
  for (int a : codes) {
    for (int b : codes) {
      if (a != b) {
        EXPECT_STRNE(dcl::explodeResultText(a), dcl::explodeResultText(b));
      }
    }
  }
}

}  // namespace
