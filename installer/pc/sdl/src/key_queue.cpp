/*
 * Holds a key's release back until kMinHoldNs after its press was taken, so a quick tap stays down
 * for a while. Events leave in the order they came, and taking them records the press times that
 * the next due time is computed from.
 */
#include "pc/sdl/key_queue.h"

namespace pc::sdl {

KeyQueue::KeyQueue() {
  downSince_.fill(kNotDown);
}

void KeyQueue::push(int key, bool release, const ScanBytes& bytes) {
  // Later lookups index downSince_ by this key unchecked.
  if (key < 0 || key >= static_cast<int>(downSince_.size()) || bytes.empty()) return;
  events_.push_back({key, release, bytes});
}

std::vector<uint8_t> KeyQueue::take(int64_t nowNs) {
  std::vector<uint8_t> out;
  while (!events_.empty()) {
    const Event& e = events_.front();
    int64_t& since = downSince_[static_cast<std::size_t>(e.key)];
    if (e.release) {
      // An early release also holds back everything queued behind it.
      if (since != kNotDown && nowNs < since + kMinHoldNs) break;
      since = kNotDown;
    } else if (since == kNotDown) {
      // A typematic repeat keeps the time of the first make.
      since = nowNs;
    }
    out.insert(out.end(), e.bytes.bytes.begin(), e.bytes.bytes.begin() + e.bytes.count);
    events_.pop_front();
  }
  return out;
}

int64_t KeyQueue::nextDueNs() const {
  if (events_.empty()) return 0;
  const Event& e = events_.front();
  const int64_t since = downSince_[static_cast<std::size_t>(e.key)];
  // 0 means there is nothing to wait for.
  return e.release && since != kNotDown ? since + kMinHoldNs : 0;
}

void KeyQueue::clear() {
  events_.clear();
  downSince_.fill(kNotDown);
}

}  // namespace pc::sdl
