/*
 * Compresses a stream of bytes and hands the result piece by piece to a sink. With one thread,
 * input gathers behind a stretch of history in the coder's buffer, and each full block is parsed
 * and its bits sent on. With more threads, the workers take the input and their bits arrive in a
 * shared stream. Either way the output is a two-byte header, the coded blocks and an end code,
 * which only finish() writes.
 */
#include "dcl/implode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <thread>

#include "bit_writer.h"
#include "block_coder.h"
#include "block_workers.h"
#include "implode_levels.h"

namespace dcl {
namespace {

using namespace detail;

// Blocks the buffer holds after the history. It slides only once they are all encoded: each
// slide moves every position the finders hold, and a buffer of several blocks spares most of
// those passes over the tables.
constexpr int kBlocksPerSlide = 8;

}  // namespace

int threadsFor(int threads) {
  // Any other count below 1 becomes 1. The hardware query may return 0 when the number is unknown,
  // so that is raised to 1 too.
  if (threads != kAllHardwareThreads) return std::max(1, threads);
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

struct Imploder::Impl {
  ImplodeSink sink;
  bool finished = false;
  // One thread: the blocks one after another in a buffer that slides. More: the workers take
  // the blocks as they come, and their bits are appended to `stream` in order.
  std::optional<BlockCoder> coder;
  // Exactly one of `coder` and `workers` is set, by the constructor, and stays so for the object's
  // life.
  std::optional<BlockWorkers> workers;
  BitWriter stream;

  LiteralMode mode;
  DictionarySize dictionary;

  Impl(LiteralMode m, DictionarySize d, ImplodeSink s, int level, int threads)
      : sink(std::move(s)), mode(m), dictionary(d) {
    const int dictionaryBytes = static_cast<int>(d);
    const LevelParams params = levelParams(level);
    const int count = threadsFor(threads);
    if (count == 1) {
      coder.emplace(mode, dictionaryBytes, params,
                    dictionaryBytes + kBlocksPerSlide * kBlockBytes + kComparePadBytes);
    } else {
      workers.emplace(mode, dictionaryBytes, params, count);
    }
    putHeader();
  }

  void putHeader() {
    BitWriter& out = bits();
    out.reserve(16);
    out.putByte(static_cast<uint8_t>(mode));
    // The size code is the power of two less 6: 1024 bytes give 10 - 6 = 4, 4096 give 6. The
    // decoder gets the size back as 64 << code.
    out.putByte(static_cast<uint8_t>(std::countr_zero(static_cast<unsigned>(dictionary)) - 6));
  }

  void reset() {
    if (workers) {
      if (!finished) {
        // An unfinished stream may still have blocks with the workers; their bits are collected
        // here and thrown away before the restart.
        BitWriter dropped;
        workers->flush(dropped);
      }
      workers->restart();
    } else {
      BlockCoder& c = *coder;
      // Input begins at dictionaryBytes, not 0, leaving the room for history in front of it.
      c.blockBegin = c.fill = c.firstValid = c.nextInsert = c.dictionaryBytes;
      c.clearTables();
    }
    bits().clear();
    finished = false;
    putHeader();
  }

  BitWriter& bits() { return coder ? coder->out : stream; }

  void flushOutput() {
    BitWriter& out = bits();
    if (out.size() > 0) sink(out.data(), out.size());
    out.drop();
  }

  void write(const uint8_t* data, std::size_t size) {
    if (workers) {
      workers->write(data, size, stream);
      flushOutput();
      return;
    }
    BlockCoder& c = *coder;
    while (size > 0) {
      // Copying stops at the block's end, so blocks split at the same places however the caller
      // divides its data.
      const int capacity = c.blockStart() + kBlockBytes;
      const std::size_t n = std::min<std::size_t>(size, capacity - c.fill);
      std::memcpy(c.buffer.data() + c.fill, data, n);
      c.fill += static_cast<int>(n);
      data += n;
      size -= n;
      if (c.fill == capacity) {
        c.parseBlock(c.fill);
        flushOutput();
        c.blockBegin = c.fill;
        // Without this slide the next block would run past the buffer's end.
        if (c.fill == c.dictionaryBytes + kBlocksPerSlide * kBlockBytes) c.slide();
      }
    }
  }

  void finish() {
    if (workers) {
      // A partly filled last block is coded here; empty input yields just the header and the end
      // code.
      workers->flush(stream);
    } else if (coder->fill > coder->blockStart()) {
      coder->parseBlock(coder->fill);
    }
    putEndOfStream(bits());
    flushOutput();
    finished = true;
  }
};

Imploder::Imploder(LiteralMode mode, DictionarySize dictionary, ImplodeSink sink, int level,
                   int threads)
    : impl_(std::make_unique<Impl>(mode, dictionary, std::move(sink), level, threads)) {}

// Does not call finish(): a stream dropped early has no end code.
Imploder::~Imploder() = default;

void Imploder::write(const uint8_t* data, std::size_t size) {
  // Data after the end code would never be decoded, so it is ignored until reset().
  if (!impl_->finished) impl_->write(data, size);
}

void Imploder::finish() {
  if (!impl_->finished) impl_->finish();
}

void Imploder::reset() {
  impl_->reset();
}

std::vector<uint8_t> implode(const uint8_t* data, std::size_t size, LiteralMode mode,
                             DictionarySize dictionary, int level, int threads) {
  std::vector<uint8_t> result;
  Imploder imploder(
      mode, dictionary,
      [&result](const uint8_t* bytes, std::size_t n) {
        result.insert(result.end(), bytes, bytes + n);
      },
      level, threads);
  imploder.write(data, size);
  imploder.finish();
  return result;
}

}  // namespace dcl
