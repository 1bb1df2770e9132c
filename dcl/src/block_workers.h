#pragma once

// Several blocks of a stream encoded at once, one a thread, into the same bits the stream
// encoder writes block after block.
//
// A block's tokens depend on its bytes and on what the finders hold at its start: the positions
// of the dictionary's worth of bytes before it, added as the stream encoder adds them. So each
// worker starts from empty tables, adds the history positions before its block, and parses the
// block in a buffer of its own. Its bits start at bit 0 of a writer of its own; the blocks are
// then appended to the stream in order.
//
// One thing a block does not decide alone: the lazy parse of the block before may have skipped
// that block's last two positions, or recorded only the pair of the last but one (BlockEnd). A
// worker of a lazy level finds out by parsing the end of the block before once more, from a few
// kilobytes before it: the two parses meet long before the end. Each block's guess is checked
// against what the block before really left, and in the rare case it was wrong the block is
// encoded again, knowing.

#include <cstdint>
#include <memory>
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

  // The parses meet within a few tokens of a match, so this much leaves a wrong guess to data
  // that defeats both.
  static constexpr int kReparseBytes = 4096;

  // Gathers input; every `threads` whole blocks are encoded at once and appended to `out`.
  void write(const uint8_t* data, std::size_t size, BitWriter& out);
  // Encodes and appends what is gathered.
  void flush(BitWriter& out);

  // Blocks encoded a second time because the guess of what the block before left was wrong.
  int blocksEncodedAgain() const { return encodedAgain_; }

 private:
  struct Job {
    const uint8_t* block = nullptr;
    int size = 0;
    bool first = false;              // the stream's first block: nothing before it
    std::optional<BlockEnd> before;  // what the block before was taken to leave
    BlockEnd end;                    // what this block leaves
  };

  void encodeBatch(int blocks, BitWriter& out);
  void encode(int index, const std::optional<BlockEnd>& known);

  LiteralMode mode_;
  int dictionaryBytes_;
  LevelParams params_;
  int threads_;
  int reparseBytes_;
  // The bytes before a block that a worker reads: the dictionary's, and for a lazy level the
  // end of the block before, parsed again.
  int leadBytes_;
  // The lead of the next batch's first block, then the blocks being gathered.
  std::vector<uint8_t> input_;
  int fill_;
  bool started_ = false;  // a block has been encoded: the next has history
  BlockEnd lastEnd_;
  std::vector<Job> jobs_;
  std::vector<std::unique_ptr<BlockCoder>> coders_;
  std::unique_ptr<WorkerPool> pool_;
  int encodedAgain_ = 0;
};

}  // namespace dcl::detail
