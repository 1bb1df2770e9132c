#include "block_workers.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dcl::detail {

BlockWorkers::BlockWorkers(LiteralMode mode, int dictionaryBytes, const LevelParams& params,
                           int threads, int reparseBytes)
    : mode_(mode),
      dictionaryBytes_(dictionaryBytes),
      params_(params),
      threads_(threads),
      reparseBytes_(params.parser == Parser::kLazy ? reparseBytes : 0),
      leadBytes_(dictionaryBytes + reparseBytes_),
      slots_(static_cast<std::size_t>(2 * threads)),
      coders_(static_cast<std::size_t>(threads + 1)) {}

BlockWorkers::~BlockWorkers() = default;

void BlockWorkers::write(const uint8_t* data, std::size_t size, BitWriter& out) {
  while (size > 0) {
    // A whole block goes out once more follows: a stream of one block needs no thread.
    if (fill_ == kBlockBytes) handOut(out);
    Slot& s = slotOf(handedOut_);
    // A short stream needs few of the slots.
    if (s.bytes.empty()) s.bytes.resize(static_cast<std::size_t>(leadBytes_ + kBlockBytes));
    const std::size_t n = std::min<std::size_t>(size, kBlockBytes - fill_);
    std::memcpy(s.bytes.data() + leadBytes_ + fill_, data, n);
    fill_ += static_cast<int>(n);
    data += n;
    size -= n;
  }
  collect(out, 0);
}

void BlockWorkers::flush(BitWriter& out) {
  if (fill_ > 0 && handedOut_ == 0) {
    // The stream's only block, on the caller's thread.
    Slot& s = slotOf(0);
    s.size = fill_;
    s.first = true;
    encode(s, threads_, std::nullopt);
    out.append(s.bits);
    handedOut_ = collected_ = 1;
  } else if (fill_ > 0) {
    handOut(out);
  }
  fill_ = 0;
  collect(out, handedOut_);
}

void BlockWorkers::restart() {
  handedOut_ = collected_ = 0;
  fill_ = 0;
  lastEnd_ = BlockEnd{};
}

void BlockWorkers::handOut(BitWriter& out) {
  Slot& s = slotOf(handedOut_);
  s.size = fill_;
  s.first = handedOut_ == 0;
  // The next block's slot must be free before its lead is copied from this one.
  const uint64_t next = handedOut_ + 1;
  if (next >= slots_.size()) collect(out, next - slots_.size() + 1);
  Slot& following = slotOf(next);
  if (following.bytes.empty()) {
    following.bytes.resize(static_cast<std::size_t>(leadBytes_ + kBlockBytes));
  }
  std::memcpy(following.bytes.data(), s.bytes.data() + s.size, leadBytes_);
  if (!pool_) pool_ = std::make_unique<WorkerPool>(threads_);
  pool_->submit([this, &s](int thread) {
    try {
      encode(s, thread, std::nullopt);
    } catch (...) {
      s.failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      s.done = true;
    }
    doneOne_.notify_all();
  });
  handedOut_ = next;
  fill_ = 0;
}

void BlockWorkers::collect(BitWriter& out, uint64_t waitBefore) {
  while (collected_ < handedOut_) {
    Slot& s = slotOf(collected_);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!s.done) {
        if (collected_ >= waitBefore) return;
        doneOne_.wait(lock, [&s] { return s.done; });
      }
      s.done = false;
    }
    if (s.failure) std::rethrow_exception(std::exchange(s.failure, nullptr));
    // In stream order, the block's guess against what the block before did leave.
    if (!s.first && s.before != lastEnd_) {
      encode(s, threads_, lastEnd_);
      ++encodedAgain_;
    }
    out.append(s.bits);
    lastEnd_ = s.end;
    ++collected_;
  }
}

// The coder's buffer: the lead, the block from `start`, the compare pad.
void BlockWorkers::encode(Slot& slot, int coder, const std::optional<BlockEnd>& known) {
  const int start = leadBytes_;
  std::unique_ptr<BlockCoder>& owned = coders_[static_cast<std::size_t>(coder)];
  if (!owned) {
    owned = std::make_unique<BlockCoder>(mode_, dictionaryBytes_, params_,
                                         start + kBlockBytes + kComparePadBytes);
  }
  BlockCoder& c = *owned;
  c.clearTables();
  c.out.clear();
  std::memcpy(c.buffer.data(), slot.bytes.data(), static_cast<std::size_t>(start + slot.size));
  const int end = start + slot.size;
  if (slot.first) {
    c.firstValid = c.nextInsert = start;
    slot.before.reset();
  } else if (!known && params_.parser == Parser::kLazy) {
    // The end of the block before, parsed again as the stream encoder parsed it, where its end
    // was the end of the bytes. Every block but the first has a whole block before it, longer
    // than any lead.
    c.firstValid = c.nextInsert = 0;
    c.fill = start;
    c.blockBegin = start - reparseBytes_;
    c.insertUpTo(c.blockBegin);
    c.parseKeepingWhatFollows(start);
    slot.before = c.blockEnd(start);
    c.out.clear();
  } else {
    // The positions of the history were added while the block before was the end of the bytes.
    c.firstValid = c.nextInsert = start - dictionaryBytes_;
    c.fill = start;
    c.insertUpTo(start);
    const BlockEnd before = known.value_or(BlockEnd{});
    if (before.pairBeforeLast) c.insertPairOnly(start - 2);
    c.nextInsert = start - before.unadded;
    slot.before = before;
  }
  c.blockBegin = start;
  c.fill = end;
  c.parseBlock(end);
  slot.end = c.blockEnd(end);
  std::swap(slot.bits, c.out);
}

}  // namespace dcl::detail
