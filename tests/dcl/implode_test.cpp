/*
 * Checks the encoder from outside, through dcl::implode and dcl::Imploder, on byte strings
 * generated from fixed seeds and patterns, so a failure repeats exactly. The round-trip tests pack
 * each input for every mode and dictionary and unpack it again with the test support's
 * explodeBytes. Other tests pin down what a round trip cannot see: the exact bytes of an empty
 * stream, the size of the output, the clamping of levels, and that a stream written in pieces
 * equals the one from a single call. The tests share generators and constant tables but no state
 * that changes.
 */
#include "dcl/implode.h"

#include <gtest/gtest.h>

#include <string>

#include "dcl/explode.h"
#include "dcl_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using dcl::DictionarySize;
using dcl::LiteralMode;

// The same size and seed give the same bytes on every run. The multiplication wraps modulo 2^32,
// which is well defined for uint32_t.
Bytes pseudoRandom(std::size_t size, uint32_t seed) {
  Bytes out(size);
  for (auto& b : out) {
    seed = seed * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods,
    // which would give the encoder matches in what should be noise.
    b = static_cast<uint8_t>(seed >> 24);
  }
  return out;
}

// Repetitive text: ten words in a pseudo-random order, each followed by a space or, about one time
// in eleven, a newline. The seed is fixed, so a shorter text is a prefix of a longer one.
Bytes textOf(std::size_t size) {
  static const char* const kWords[] = {"archive", "member", "chunk", "the",   "of",
                                       "install", "disk",   "a",     "space", "directory"};
  Bytes out;
  uint32_t seed = 7;
  while (out.size() < size) {
    seed = seed * 1664525u + 1013904223u;
    const std::string w = kWords[(seed >> 16) % 10];
    out.insert(out.end(), w.begin(), w.end());
    out.push_back((seed >> 8) % 11 == 0 ? '\n' : ' ');
  }
  // The loop stops at or past the size, so this only cuts, often in the middle of a word.
  out.resize(size);
  return out;
}

struct Input {
  const char* name;
  Bytes bytes;
};

std::vector<Input> inputs() {
  Bytes mixed = textOf(100000);
  const Bytes noise = pseudoRandom(50000, 3);
  // Gives 40000 bytes of text, 50000 of noise and the remaining 60000 of text, so the encoder has
  // to go from matches to literals and back.
  mixed.insert(mixed.begin() + 40000, noise.begin(), noise.end());
  return {
      {"empty", {}},
      {"one byte", {0x5a}},
      {"two equal bytes", {7, 7}},
      {"run longer than the longest match", Bytes(5000, 'a')},
      {"run of zeros across a block", Bytes(70000, 0)},
      {"incompressible", pseudoRandom(300000, 1)},
      {"every byte value",
       [] {
         // 768 bytes: the first 256 have no earlier match, and from then on each byte repeats the
         // one 256 before it.
         Bytes b;
         for (int r = 0; r < 3; ++r)
           for (int v = 0; v < 256; ++v) b.push_back(static_cast<uint8_t>(v));
         return b;
       }()},
      {"text chunk of 262144 bytes", textOf(262144)},
      {"text, noise, text", mixed},
      // The buffer slides after several blocks: matches reach back across two slides.
      {"text across two slides of the buffer", textOf(1200000)},
  };
}

const LiteralMode kModes[] = {LiteralMode::kBinary, LiteralMode::kAscii};
const DictionarySize kDictionaries[] = {DictionarySize::k1024, DictionarySize::k2048,
                                        DictionarySize::k4096};

TEST(Implode, RoundTripsThroughExplode) {
  for (const Input& in : inputs()) {
    for (LiteralMode mode : kModes) {
      for (DictionarySize dict : kDictionaries) {
        SCOPED_TRACE(std::string(in.name) + ", mode " + std::to_string(int(mode)) + ", dict " +
                     std::to_string(unsigned(dict)));
        const Bytes packed = dcl::implode(in.bytes.data(), in.bytes.size(), mode, dict);
        // An assertion that ends the test, because the next lines index the header. Four bytes is
        // the size of the empty stream: two of header and two of end code.
        ASSERT_GE(packed.size(), 4u);
        EXPECT_EQ(packed[0], static_cast<uint8_t>(mode));
        // The second header byte is a shift count: 4 gives 64 << 4 = 1024, 5 gives 2048 and 6
        // gives 4096.
        EXPECT_EQ(64u << packed[1], static_cast<unsigned>(dict));
        const auto out = dcl::testing::explodeBytes(packed);
        EXPECT_EQ(out.result, dcl::kExplodeOk);
        // Compared inside EXPECT_TRUE so that a failure reports the two sizes rather than a dump
        // of the bytes.
        EXPECT_TRUE(out.bytes == in.bytes) << out.bytes.size() << " of " << in.bytes.size();
      }
    }
  }
}

TEST(Implode, EmptyInputIsHeaderAndEndCode) {
  // A null pointer goes with a size of zero here, so implode must accept that pair.
  const Bytes packed = dcl::implode(nullptr, 0, LiteralMode::kBinary, DictionarySize::k1024);
  EXPECT_EQ(packed, (Bytes{0x00, 0x04, 0x01, 0xff}));
}

// Small inputs and the edges of the encoder's buffers, for every level: the lazy levels, the
// cheapest-path levels on hash chains and on the binary tree each have their own ways to go
// wrong at a block boundary, in a run, or where nothing matches.
std::vector<Input> smallInputs() {
  Bytes code;  // instruction-like bytes: a few opcodes with varying operands
  uint32_t seed = 11;
  while (code.size() < 30000) {
    seed = seed * 1664525u + 1013904223u;
    const uint8_t opcodes[] = {0x48, 0x89, 0xe8, 0x8b, 0x0f, 0xc3, 0x55, 0x41};
    // One step of the generator supplies the opcode, the operand and the choice of a trailing
    // zero, so units are two or three bytes long. The result is not cut back and can end up to two
    // bytes past 30000.
    code.push_back(opcodes[(seed >> 20) % 8]);
    code.push_back(static_cast<uint8_t>(seed >> 8));
    if ((seed >> 4) % 3 == 0) code.push_back(0);
  }
  Bytes period3;
  // Every match at distance 3 that is longer than 3 overlaps the bytes it produces, so the decoder
  // must copy byte by byte in order.
  for (int i = 0; i < 9000; ++i) period3.push_back("xyz"[i % 3]);
  return {
      {"empty", {}},
      {"one byte", {0xff}},
      {"two bytes", {0, 0}},
      {"three equal bytes", {9, 9, 9}},
      {"run longer than the largest dictionary", Bytes(10000, 'q')},
      {"period of 3 longer than the largest dictionary", period3},
      {"incompressible", pseudoRandom(20000, 5)},
      {"text", textOf(40000)},
      {"instruction-like bytes", code},
      {"one block of 65536", textOf(65536)},
      {"one block and one byte", textOf(65537)},
      {"every byte value",
       [] {
         Bytes b;
         for (int v = 0; v < 256; ++v) b.push_back(static_cast<uint8_t>(v));
         return b;
       }()},
  };
}

TEST(Implode, EveryLevelRoundTripsThroughExplode) {
  for (const Input& in : smallInputs()) {
    for (int level = dcl::kFastestLevel; level <= dcl::kBestLevel; ++level) {
      for (LiteralMode mode : kModes) {
        for (DictionarySize dict : kDictionaries) {
          SCOPED_TRACE(std::string(in.name) + ", level " + std::to_string(level) + ", mode " +
                       std::to_string(int(mode)) + ", dict " + std::to_string(unsigned(dict)));
          const Bytes packed = dcl::implode(in.bytes.data(), in.bytes.size(), mode, dict, level);
          const auto out = dcl::testing::explodeBytes(packed);
          // Fatal here, unlike in the test above: the first failing combination ends the test, and
          // the trace names it.
          ASSERT_EQ(out.result, dcl::kExplodeOk);
          ASSERT_TRUE(out.bytes == in.bytes) << out.bytes.size() << " of " << in.bytes.size();
        }
      }
    }
  }
}

// Level 9 finds the nearest match of every length at every position and the cheapest path over
// them: on inputs without matches of the longest length no level can do better.
TEST(Implode, BestLevelIsNeverLarger) {
  // This local array hides the function inputs() for the rest of the test.
  const Input inputs[] = {{"text", textOf(40000)}, {"text, noise, text", [] {
                                                      Bytes b = textOf(20000);
                                                      const Bytes noise = pseudoRandom(5000, 4);
                                                      b.insert(b.begin() + 9000, noise.begin(),
                                                               noise.end());
                                                      return b;
                                                    }()}};
  for (const Input& in : inputs) {
    for (LiteralMode mode : kModes) {
      for (DictionarySize dict : kDictionaries) {
        SCOPED_TRACE(std::string(in.name) + ", mode " + std::to_string(int(mode)) + ", dict " +
                     std::to_string(unsigned(dict)));
        const std::size_t best =
            dcl::implode(in.bytes.data(), in.bytes.size(), mode, dict, dcl::kBestLevel).size();
        for (int level = dcl::kFastestLevel; level < dcl::kBestLevel; ++level) {
          // Equal sizes pass; the trace and the message together name the level that beat the best
          // one.
          EXPECT_LE(best, dcl::implode(in.bytes.data(), in.bytes.size(), mode, dict, level).size())
              << "level " << level;
        }
      }
    }
  }
}

// A level outside 1 to 9 is taken as the nearest of them.
TEST(Implode, LevelsOutsideTheRangeAreClamped) {
  const Bytes data = textOf(30000);
  const struct {
    int given;
    int meant;
  } cases[] = {{0, 1}, {-5, 1}, {10, 9}, {100, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    // Whole streams are compared, so a clamped level must give the same bytes, not merely the same
    // size.
    EXPECT_EQ(dcl::implode(data.data(), data.size(), LiteralMode::kBinary, DictionarySize::k2048,
                           c.given),
              dcl::implode(data.data(), data.size(), LiteralMode::kBinary, DictionarySize::k2048,
                           c.meant));
  }
}

// Written in uneven pieces, the stream is the one a single call makes, whatever the level.
TEST(Implode, StreamingMatchesOneCallAtEveryKindOfLevel) {
  const Bytes data = textOf(150000);
  for (int level : {1, 3, 5, 8}) {
    SCOPED_TRACE(level);
    const Bytes whole =
        dcl::implode(data.data(), data.size(), LiteralMode::kBinary, DictionarySize::k4096, level);
    Bytes streamed;
    // The sink appends to streamed by reference, so streamed is declared first and outlives the
    // encoder.
    dcl::Imploder imploder(
        LiteralMode::kBinary, DictionarySize::k4096,
        [&](const uint8_t* p, std::size_t n) { streamed.insert(streamed.end(), p, p + n); }, level);
    std::size_t at = 0;
    // Pieces grow as 7, 17, 37, 77 and so on. Thirteen of them make 81871 bytes, and the
    // fourteenth is cut to the remaining 68129, which is more than a block of 65536 in one write.
    for (std::size_t piece = 7; at < data.size(); piece = piece * 2 + 3) {
      const std::size_t n = std::min(piece, data.size() - at);
      imploder.write(data.data() + at, n);
      at += n;
    }
    // The stream is complete only after finish(), so the comparison has to follow it.
    imploder.finish();
    EXPECT_EQ(streamed, whole);
  }
}

// Written in uneven pieces, the stream is the one a single call makes.
TEST(Implode, StreamingMatchesOneCall) {
  const Bytes data = textOf(200000);
  const Bytes whole =
      dcl::implode(data.data(), data.size(), LiteralMode::kAscii, DictionarySize::k2048);
  Bytes streamed;
  dcl::Imploder imploder(
      LiteralMode::kAscii, DictionarySize::k2048,
      [&](const uint8_t* p, std::size_t n) { streamed.insert(streamed.end(), p, p + n); });
  std::size_t at = 0;
  // Pieces of 1, 4, 13, 40 and so on: eleven make 132854 bytes, and the twelfth is cut to the last
  // 67146.
  for (std::size_t piece = 1; at < data.size(); piece = piece * 3 + 1) {
    const std::size_t n = std::min(piece, data.size() - at);
    imploder.write(data.data() + at, n);
    at += n;
  }
  imploder.finish();
  EXPECT_EQ(streamed, whole);
}

// Matches are found: repetitive data shrinks far below its literal cost, and noise costs no
// more than its literals plus the header and the end code.
TEST(Implode, SizesShowTheMatchFinderAtWork) {
  const Bytes run(5000, 'a');
  // As literals of nine bits the run would take 5625 bytes, so a limit of 40 can be met only with
  // long matches.
  EXPECT_LT(
      dcl::implode(run.data(), run.size(), LiteralMode::kBinary, DictionarySize::k4096).size(),
      40u);
  const Bytes text = textOf(262144);
  EXPECT_LT(
      dcl::implode(text.data(), text.size(), LiteralMode::kBinary, DictionarySize::k4096).size(),
      text.size() / 3);
  const Bytes noise = pseudoRandom(100000, 9);
  // A binary literal costs nine bits, a flag and the byte: 100000 * 9 / 8 = 112500. The 5 covers
  // two bytes of header and two of end code, with one to spare.
  EXPECT_LE(
      dcl::implode(noise.data(), noise.size(), LiteralMode::kBinary, DictionarySize::k1024).size(),
      noise.size() * 9 / 8 + 5);
}

}  // namespace
