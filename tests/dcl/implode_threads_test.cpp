// The encoder with several threads: its stream is the one-thread stream, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

#include "block_workers.h"
#include "dcl/implode.h"
#include "dcl_test_support.h"
#include "implode_levels.h"

namespace {

using Bytes = std::vector<uint8_t>;
using dcl::DictionarySize;
using dcl::LiteralMode;

constexpr std::size_t kBlock = 1 << 16;

// Text with bursts of noise, runs and repeats of earlier bytes, so that blocks end inside
// matches, inside literals and inside runs.
Bytes mixedInput(std::size_t size, uint32_t seed) {
  static const char* const kWords[] = {"archive ", "member ",   "chunk\n", "the ",   "of ",
                                       "install ", "diskette ", "a ",      "space ", "dir\\"};
  Bytes out;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  while (out.size() < size) {
    const uint32_t what = next() % 16;
    if (what < 10) {
      const std::string w = kWords[next() % 10];
      out.insert(out.end(), w.begin(), w.end());
    } else if (what < 12) {
      for (uint32_t n = next() % 300; n > 0; --n) out.push_back(static_cast<uint8_t>(next()));
    } else if (what < 13) {
      out.insert(out.end(), next() % 700, static_cast<uint8_t>(next()));
    } else if (out.size() > 5000) {
      const std::size_t from = out.size() - 1 - next() % 4500;
      const std::size_t n = 2 + next() % 600;
      for (std::size_t i = 0; i < n; ++i) out.push_back(out[from + i]);
    }
  }
  out.resize(size);
  return out;
}

Bytes imploded(const Bytes& in, LiteralMode mode, DictionarySize dict, int level, int threads) {
  return dcl::implode(in.data(), in.size(), mode, dict, level, threads);
}

std::string caseName(LiteralMode mode, DictionarySize dict, int level, int threads) {
  return std::string(mode == LiteralMode::kBinary ? "binary" : "ascii") + ", dict " +
         std::to_string(unsigned(dict)) + ", level " + std::to_string(level) + ", threads " +
         std::to_string(threads);
}

const LiteralMode kModes[] = {LiteralMode::kBinary, LiteralMode::kAscii};
const DictionarySize kDictionaries[] = {DictionarySize::k1024, DictionarySize::k2048,
                                        DictionarySize::k4096};
const int kThreadCounts[] = {2, 3, dcl::kAllHardwareThreads};

// Six blocks and a short one, at every level.
TEST(ImplodeThreads, EveryLevelGivesTheOneThreadStream) {
  const Bytes in = mixedInput(6 * kBlock + 1234, 11);
  for (LiteralMode mode : kModes) {
    for (int level = dcl::kFastestLevel; level <= dcl::kBestLevel; ++level) {
      const Bytes one = imploded(in, mode, DictionarySize::k4096, level, 1);
      for (int threads : kThreadCounts) {
        SCOPED_TRACE(caseName(mode, DictionarySize::k4096, level, threads));
        EXPECT_EQ(imploded(in, mode, DictionarySize::k4096, level, threads), one);
      }
    }
  }
}

// Far more blocks than threads, and the one-thread buffer slides several times on the way.
TEST(ImplodeThreads, AcrossSlidesEveryModeAndDictionaryGiveTheOneThreadStream) {
  const Bytes in = mixedInput(1200000, 5);
  for (int level : {3, 6, 9}) {
    for (LiteralMode mode : kModes) {
      for (DictionarySize dict : kDictionaries) {
        const Bytes one = imploded(in, mode, dict, level, 1);
        for (int threads : kThreadCounts) {
          SCOPED_TRACE(caseName(mode, dict, level, threads));
          const Bytes many = imploded(in, mode, dict, level, threads);
          EXPECT_EQ(many, one);
          if (threads == 2) {
            const auto out = dcl::testing::explodeBytes(many);
            EXPECT_EQ(out.result, dcl::kExplodeOk);
            EXPECT_TRUE(out.bytes == in);
          }
        }
      }
    }
  }
}

// Writes of any size, block boundaries anywhere inside them.
TEST(ImplodeThreads, WritesCutAnywhereGiveTheOneCallStream) {
  const Bytes in = mixedInput(11 * kBlock + 77, 23);
  const std::size_t kCuts[] = {1, 4097, 65535, 65537, 3, 2 * kBlock + 5, 65536, 2};
  for (int level : {2, 6, 8}) {
    const Bytes one = imploded(in, LiteralMode::kAscii, DictionarySize::k2048, level, 1);
    for (int threads : {1, 3, dcl::kAllHardwareThreads}) {
      SCOPED_TRACE(caseName(LiteralMode::kAscii, DictionarySize::k2048, level, threads));
      Bytes streamed;
      dcl::Imploder imploder(
          LiteralMode::kAscii, DictionarySize::k2048,
          [&](const uint8_t* p, std::size_t n) { streamed.insert(streamed.end(), p, p + n); },
          level, threads);
      std::size_t at = 0;
      for (std::size_t cut = 0; at < in.size(); ++cut) {
        const std::size_t n = std::min(kCuts[cut % std::size(kCuts)], in.size() - at);
        imploder.write(in.data() + at, n);
        at += n;
      }
      imploder.finish();
      EXPECT_EQ(streamed, one);
    }
  }
}

TEST(ImplodeThreads, ShortInputsGiveTheOneThreadStream) {
  const Bytes inputs[] = {{},
                          {0x41},
                          mixedInput(3000, 2),
                          mixedInput(kBlock - 1, 3),
                          mixedInput(kBlock, 4),
                          mixedInput(kBlock + 1, 6)};
  for (const Bytes& in : inputs) {
    for (int level : {1, 3, 6, 9}) {
      const Bytes one = imploded(in, LiteralMode::kBinary, DictionarySize::k1024, level, 1);
      for (int threads : kThreadCounts) {
        SCOPED_TRACE(std::to_string(in.size()) + " bytes, " +
                     caseName(LiteralMode::kBinary, DictionarySize::k1024, level, threads));
        const Bytes many =
            imploded(in, LiteralMode::kBinary, DictionarySize::k1024, level, threads);
        EXPECT_EQ(many, one);
        const auto out = dcl::testing::explodeBytes(many);
        EXPECT_EQ(out.result, dcl::kExplodeOk);
        EXPECT_TRUE(out.bytes == in);
      }
    }
  }
}

// After reset() every stream is the one a new encoder makes, whether the stream before was
// finished or dropped halfway, on one thread or on several.
TEST(ImplodeThreads, AResetEncoderMakesEachStreamAsANewOne) {
  const Bytes inputs[] = {mixedInput(5 * kBlock + 999, 41),
                          mixedInput(100, 42),
                          mixedInput(3 * kBlock, 43),
                          {},
                          mixedInput(9 * kBlock + 1, 44)};
  for (int level : {3, 6, 9}) {
    for (int threads : {1, 3}) {
      SCOPED_TRACE(caseName(LiteralMode::kAscii, DictionarySize::k1024, level, threads));
      Bytes streamed;
      dcl::Imploder imploder(
          LiteralMode::kAscii, DictionarySize::k1024,
          [&](const uint8_t* p, std::size_t n) { streamed.insert(streamed.end(), p, p + n); },
          level, threads);
      for (const Bytes& in : inputs) {
        streamed.clear();
        imploder.write(in.data(), in.size());
        imploder.finish();
        EXPECT_EQ(streamed, imploded(in, LiteralMode::kAscii, DictionarySize::k1024, level, 1));
        imploder.reset();
        // A stream dropped before its end leaves nothing behind.
        imploder.write(in.data(), in.size() / 2);
        imploder.reset();
      }
    }
  }
}

// The caller's sink is never called from a worker thread.
TEST(ImplodeThreads, TheSinkHearsFromTheCallingThread) {
  const Bytes in = mixedInput(9 * kBlock, 8);
  const std::thread::id caller = std::this_thread::get_id();
  int calls = 0;
  int fromElsewhere = 0;
  dcl::Imploder imploder(
      LiteralMode::kBinary, DictionarySize::k4096,
      [&](const uint8_t*, std::size_t) {
        ++calls;
        if (std::this_thread::get_id() != caller) ++fromElsewhere;
      },
      dcl::kDefaultLevel, 4);
  imploder.write(in.data(), in.size());
  imploder.finish();
  EXPECT_GT(calls, 1);
  EXPECT_EQ(fromElsewhere, 0);
}

// The threads of this process now, from the kernel's account of it.
int threadsNow() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

// The most threads the process had while the sink heard from the encoder, written to in pieces
// of a block.
int mostThreadsWhileEncoding(const Bytes& in, int threads) {
  int most = 0;
  dcl::Imploder imploder(
      LiteralMode::kBinary, DictionarySize::k4096,
      [&](const uint8_t*, std::size_t) { most = std::max(most, threadsNow()); }, dcl::kDefaultLevel,
      threads);
  for (std::size_t at = 0; at < in.size(); at += kBlock) {
    imploder.write(in.data() + at, std::min(kBlock, in.size() - at));
  }
  imploder.finish();
  return most;
}

// Library callers see no thread unless they ask; a stream of one block starts none; and never
// more start than asked for.
TEST(ImplodeThreads, ThreadsStartOnlyWhenAskedAndNeeded) {
  const int before = threadsNow();
  ASSERT_GT(before, 0);
  const Bytes blocks = mixedInput(12 * kBlock, 12);
  const Bytes oneBlock = mixedInput(kBlock, 13);

  int most = 0;
  dcl::Imploder byDefault(
      LiteralMode::kBinary, DictionarySize::k4096,
      [&](const uint8_t*, std::size_t) { most = std::max(most, threadsNow()); });
  byDefault.write(blocks.data(), blocks.size());
  byDefault.finish();
  EXPECT_EQ(most, before);

  EXPECT_EQ(mostThreadsWhileEncoding(oneBlock, 4), before);
  const int asked = mostThreadsWhileEncoding(blocks, 3);
  EXPECT_GT(asked, before);
  EXPECT_LE(asked, before + 3);
  EXPECT_EQ(threadsNow(), before);
}

// A lazy level's worker guesses what the block before left at its end; with nothing of that
// block parsed again the guess is often wrong, and the block is encoded again to the same bits.
TEST(BlockWorkers, AWrongGuessOfTheBlockBeforeIsEncodedAgainToTheSameBits) {
  // Sixteen byte values: pairs recur within reach of a match of 2 everywhere, so the pair a
  // block's last search but one recorded is found at the next block's start.
  Bytes fewValues(40 * kBlock);
  uint32_t seed = 31;
  for (uint8_t& b : fewValues) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>('a' + (seed >> 28));
  }
  const Bytes mixed = mixedInput(40 * kBlock, 9);
  struct Case {
    const char* name;
    const Bytes& in;
    int level;
  };
  for (const Case& c :
       {Case{"mixed", mixed, 1}, Case{"mixed", mixed, 2}, Case{"mixed", mixed, 3},
        Case{"sixteen values", fewValues, 1}, Case{"sixteen values", fewValues, 3}}) {
    SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(c.level));
    const Bytes& in = c.in;
    const int level = c.level;
    const Bytes one = imploded(in, LiteralMode::kBinary, DictionarySize::k4096, level, 1);
    dcl::detail::BitWriter bits;
    bits.reserve(16);
    bits.putByte(static_cast<uint8_t>(LiteralMode::kBinary));
    bits.putByte(6);
    dcl::detail::BlockWorkers workers(LiteralMode::kBinary, 4096, dcl::detail::levelParams(level),
                                      4, 0);
    workers.write(in.data(), in.size(), bits);
    workers.flush(bits);
    dcl::detail::putEndOfStream(bits);
    EXPECT_GT(workers.blocksEncodedAgain(), 0);
    EXPECT_EQ(Bytes(bits.data(), bits.data() + bits.size()), one);
  }
}

}  // namespace
