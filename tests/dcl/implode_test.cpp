#include "dcl/implode.h"

#include <gtest/gtest.h>

#include <string>

#include "dcl/explode.h"
#include "dcl_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using dcl::DictionarySize;
using dcl::LiteralMode;

Bytes pseudoRandom(std::size_t size, uint32_t seed) {
  Bytes out(size);
  for (auto& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return out;
}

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
         Bytes b;
         for (int r = 0; r < 3; ++r)
           for (int v = 0; v < 256; ++v) b.push_back(static_cast<uint8_t>(v));
         return b;
       }()},
      {"text chunk of 262144 bytes", textOf(262144)},
      {"text, noise, text", mixed},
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
        ASSERT_GE(packed.size(), 4u);
        EXPECT_EQ(packed[0], static_cast<uint8_t>(mode));
        EXPECT_EQ(64u << packed[1], static_cast<unsigned>(dict));
        const auto out = dcl::testing::explodeBytes(packed);
        EXPECT_EQ(out.result, dcl::kExplodeOk);
        EXPECT_TRUE(out.bytes == in.bytes) << out.bytes.size() << " of " << in.bytes.size();
      }
    }
  }
}

TEST(Implode, EmptyInputIsHeaderAndEndCode) {
  const Bytes packed = dcl::implode(nullptr, 0, LiteralMode::kBinary, DictionarySize::k1024);
  EXPECT_EQ(packed, (Bytes{0x00, 0x04, 0x01, 0xff}));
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
  EXPECT_LT(
      dcl::implode(run.data(), run.size(), LiteralMode::kBinary, DictionarySize::k4096).size(),
      40u);
  const Bytes text = textOf(262144);
  EXPECT_LT(
      dcl::implode(text.data(), text.size(), LiteralMode::kBinary, DictionarySize::k4096).size(),
      text.size() / 3);
  const Bytes noise = pseudoRandom(100000, 9);
  EXPECT_LE(
      dcl::implode(noise.data(), noise.size(), LiteralMode::kBinary, DictionarySize::k1024).size(),
      noise.size() * 9 / 8 + 5);
}

}  // namespace
