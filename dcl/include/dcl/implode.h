#pragma once

// implode: our encoder of the PKWARE DCL compressed format (the format is described in
// explode.h), for the authoring tools. Unlike explode() it allocates; the installer never links
// it into its own work.
//
// The format's codes are fixed, so the cost in bits of every literal and every match is known
// before encoding. Levels 1 to 9 trade speed for size as gzip's do: the low levels find matches
// with short hash-chain searches and take them greedily or one byte lazily; the higher levels
// choose, block by block, the sequence of literals and matches of least total cost, level 9
// over the nearest match of every length the dictionary holds at every position. Every level's
// output is a stream of the same format, which explode() expands the same way.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace dcl {

enum class LiteralMode : uint8_t {
  kBinary = 0,  // every literal costs 9 bits: best for data that is not text
  kAscii = 1,   // literals coded for text: letters and spaces cost less, upper half 14 bits
};

enum class DictionarySize : unsigned { k1024 = 1024, k2048 = 2048, k4096 = 4096 };

// Compression levels, as gzip's -1 (--fast) to -9 (--best). A level outside 1 to 9 is taken as
// the nearest of them.
inline constexpr int kFastestLevel = 1;
inline constexpr int kDefaultLevel = 6;
inline constexpr int kBestLevel = 9;

// The thread count that means one thread for each the machine runs at once.
inline constexpr int kAllHardwareThreads = 0;

// The threads a count stands for: kAllHardwareThreads the machine's, a count below it one.
int threadsFor(int threads);

// Receives the compressed bytes in order.
using ImplodeSink = std::function<void(const uint8_t* data, std::size_t size)>;

// A stream encoder for input of any length: memory stays the same however much is written.
//
// With more than one thread it encodes that many blocks of 64 KiB at once, on threads of its own,
// started once a second block is gathered and ended by the destructor; the stream is the same
// byte for byte whatever the count, and however the input is cut into writes. The sink hears
// only from the thread that calls write() and finish(). kAllHardwareThreads: one for each the
// machine runs at once; a count below 0 is taken as 1.
class Imploder {
 public:
  Imploder(LiteralMode mode, DictionarySize dictionary, ImplodeSink sink, int level = kDefaultLevel,
           int threads = 1);
  ~Imploder();
  Imploder(const Imploder&) = delete;
  Imploder& operator=(const Imploder&) = delete;

  void write(const uint8_t* data, std::size_t size);
  // Encodes what is left and the end-of-stream code. Nothing may be written afterwards.
  void finish();
  // Starts a new stream with the same settings and sink, keeping the memory and the threads, as
  // a new encoder would; what was not finished is dropped unheard.
  void reset();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The whole input as one stream.
std::vector<uint8_t> implode(const uint8_t* data, std::size_t size, LiteralMode mode,
                             DictionarySize dictionary, int level = kDefaultLevel, int threads = 1);

}  // namespace dcl
