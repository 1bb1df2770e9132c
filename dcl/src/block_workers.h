#pragma once

// The blocks of a stream encoded on several threads at once, into the same bits the stream
// encoder writes block after block.
//
// A block's tokens depend on its bytes and on what the finders hold at its start: the positions
// of the dictionary's worth of bytes before it, added as the stream encoder adds them. So each
// worker starts from empty tables, adds the history positions before its block, and parses the
// block in a buffer of its own. Its bits start at bit 0 of a writer of its own; the caller's
// thread appends the blocks to the stream in order as they are done.
//
// Each block waits in a slot of a ring, with the bytes before it, until a worker is free: a
// worker goes on to the next block as soon as it is done with one, and the caller gathers the
// next blocks and appends the done ones meanwhile. The ring holds two slots a thread, so that
// the workers have a block waiting while the caller appends.
//
// One thing a block does not decide alone: the lazy parse of the block before may have skipped
// that block's last two positions, or recorded only the pair of the last but one (BlockEnd). A
// worker of a lazy level finds out by parsing the end of the block before once more, from a few
// kilobytes before it: the two parses meet long before the end. Each block's guess is checked
// against what the block before really left, and in the rare case it was wrong the block is
// encoded again, knowing.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "bit_writer.h"
#include "block_coder.h"
#include "worker_pool.h"

namespace dcl::detail {

class BlockWorkers {
 public:
  // `reparseBytes`: how much of the block before a lazy level's worker parses again.
  BlockWorkers(LiteralMode mode, int dictionaryBytes, const LevelParams& params, int threads,
               int reparseBytes = kReparseBytes);
  ~BlockWorkers();

  // Gathers input, hands whole blocks to the workers and appends to `out` those done so far.
  void write(const uint8_t* data, std::size_t size, BitWriter& out);
  // Encodes what is left and appends every block to `out`.
  void flush(BitWriter& out);
  // Starts again as for a new stream, keeping the threads and the coders; after flush().
  void restart();

  // Blocks encoded a second time because the guess of what the block before left was wrong.
  int blocksEncodedAgain() const { return encodedAgain_; }

  // The parses meet within a few tokens of a match, so this much leaves a wrong guess to data
  // that defeats both.
  static constexpr int kReparseBytes = 4096;

 private:
  struct Slot {
    std::vector<uint8_t> bytes;  // the lead, then the block
    int size = 0;
    bool first = false;              // the stream's first block: nothing before it
    std::optional<BlockEnd> before;  // what the block before was taken to leave
    BlockEnd end;                    // what this block leaves
    BitWriter bits;
    bool done = false;  // under mutex_
    std::exception_ptr failure;
  };

  void handOut(BitWriter& out);
  // Appends the blocks done, in order, waiting for those before `waitBefore`.
  void collect(BitWriter& out, uint64_t waitBefore);
  void encode(Slot& slot, int coder, const std::optional<BlockEnd>& known);
  Slot& slotOf(uint64_t block) { return slots_[block % slots_.size()]; }

  LiteralMode mode_;
  int dictionaryBytes_;
  LevelParams params_;
  int threads_;
  int reparseBytes_;
  // The bytes before a block that a worker reads: the dictionary's, and for a lazy level the
  // end of the block before, parsed again.
  int leadBytes_;
  std::vector<Slot> slots_;
  uint64_t handedOut_ = 0;  // blocks given to the workers; the next is being gathered
  uint64_t collected_ = 0;  // blocks appended to the stream
  int fill_ = 0;            // bytes of the block being gathered
  BlockEnd lastEnd_;
  int encodedAgain_ = 0;
  // A coder for each worker thread, and the last for the caller's thread.
  std::vector<std::unique_ptr<BlockCoder>> coders_;
  std::mutex mutex_;
  std::condition_variable doneOne_;
  // Last, so that its threads end before what their tasks use goes.
  std::unique_ptr<WorkerPool> pool_;
};

}  // namespace dcl::detail
