#include "block_workers.h"

#include <algorithm>
#include <cstring>

namespace dcl::detail {
BlockWorkers::BlockWorkers(LiteralMode mode, int dictionaryBytes, const LevelParams& params,
                           int threads, int reparseBytes)
    : mode_(mode),
      dictionaryBytes_(dictionaryBytes),
      params_(params),
      threads_(threads),
      reparseBytes_(params.parser == Parser::kLazy ? reparseBytes : 0),
      leadBytes_(dictionaryBytes + reparseBytes_),
      input_(static_cast<std::size_t>(leadBytes_) +
             static_cast<std::size_t>(threads) * kBlockBytes),
      fill_(leadBytes_),
      jobs_(static_cast<std::size_t>(threads)),
      coders_(static_cast<std::size_t>(threads)) {}

void BlockWorkers::write(const uint8_t* data, std::size_t size, BitWriter& out) {
  while (size > 0) {
    const std::size_t n = std::min<std::size_t>(size, input_.size() - fill_);
    std::memcpy(input_.data() + fill_, data, n);
    fill_ += static_cast<int>(n);
    data += n;
    size -= n;
    if (fill_ == static_cast<int>(input_.size())) {
      encodeBatch(threads_, out);
      // The batch's last bytes are the next one's lead.
      std::memmove(input_.data(), input_.data() + fill_ - leadBytes_, leadBytes_);
      fill_ = leadBytes_;
    }
  }
}

void BlockWorkers::flush(BitWriter& out) {
  const int gathered = fill_ - leadBytes_;
  if (gathered == 0) return;
  encodeBatch((gathered + kBlockBytes - 1) / kBlockBytes, out);
  fill_ = leadBytes_;
}

void BlockWorkers::encodeBatch(int blocks, BitWriter& out) {
  for (int i = 0; i < blocks; ++i) {
    Job& job = jobs_[i];
    const int begin = leadBytes_ + i * kBlockBytes;
    job.block = input_.data() + begin;
    job.size = std::min(kBlockBytes, fill_ - begin);
    job.first = !started_ && i == 0;
  }
  auto task = [this](int index) { encode(index, std::nullopt); };
  if (blocks > 1) {
    if (!pool_) pool_ = std::make_unique<WorkerPool>(threads_ - 1);
    pool_->run(blocks, task);
  } else {
    task(0);
  }
  // In stream order, each block's guess against what the block before did leave.
  for (int i = 0; i < blocks; ++i) {
    if (!jobs_[i].first && jobs_[i].before != lastEnd_) {
      encode(i, lastEnd_);
      ++encodedAgain_;
    }
    out.append(coders_[i]->out);
    lastEnd_ = jobs_[i].end;
  }
  started_ = true;
}

// The worker's buffer: the lead, the block from `start`, the compare pad.
void BlockWorkers::encode(int index, const std::optional<BlockEnd>& known) {
  Job& job = jobs_[index];
  const int start = leadBytes_;
  if (!coders_[index]) {
    coders_[index] = std::make_unique<BlockCoder>(mode_, dictionaryBytes_, params_,
                                                  start + kBlockBytes + kComparePadBytes);
  }
  BlockCoder& c = *coders_[index];
  c.clearTables();
  c.out.clear();
  // Every block but the first has a whole block before it, longer than any lead.
  std::memcpy(c.buffer.data() + (job.first ? start : 0), job.block - (job.first ? 0 : start),
              static_cast<std::size_t>(job.size + (job.first ? 0 : start)));
  const int end = start + job.size;
  if (job.first) {
    c.firstValid = c.nextInsert = start;
    job.before.reset();
  } else if (!known && params_.parser == Parser::kLazy) {
    // The end of the block before, parsed again as the stream encoder parsed it, where its end
    // was the end of the bytes.
    c.firstValid = c.nextInsert = 0;
    c.fill = start;
    c.blockBegin = start - reparseBytes_;
    c.insertUpTo(c.blockBegin);
    c.parseKeepingWhatFollows(start);
    job.before = c.blockEnd(start);
    c.out.clear();
  } else {
    // The positions of the history were added while the block before was the end of the bytes.
    c.firstValid = c.nextInsert = start - dictionaryBytes_;
    c.fill = start;
    c.insertUpTo(start);
    const BlockEnd before = known.value_or(BlockEnd{});
    if (before.pairBeforeLast) c.insertPairOnly(start - 2);
    c.nextInsert = start - before.unadded;
    job.before = before;
  }
  c.blockBegin = start;
  c.fill = end;
  c.parseBlock(end);
  job.end = c.blockEnd(end);
}

}  // namespace dcl::detail
