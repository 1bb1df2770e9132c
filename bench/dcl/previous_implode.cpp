// The encoder as it was before compression levels, kept unchanged but for its name so that
// the benchmark can hold the default level to its promise: no output larger than this one's.
#include "previous_implode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "codes.h"

namespace dclbench::previous {
namespace {

using namespace dcl::detail;
using dcl::DictionarySize;
using dcl::LiteralMode;

// Positions parsed together; the cheapest path is found over one block at a time.
constexpr int kBlockBytes = 1 << 16;
constexpr int kHashBits = 15;
// Candidates tried per position, and the match length beyond which the first match that long is
// taken as it is: searching on inside a long match gains little and costs much.
constexpr int kChainDepth = 32;
constexpr int kNiceLength = 128;
// Bytes read past the end of the data by the word-wise compare.
constexpr int kPadBytes = 8;

constexpr int kNoPosition = -1;
constexpr uint32_t kInfinite = std::numeric_limits<uint32_t>::max();

// One length, ready to write: the code word in pattern (bits wide), then extra (extraBits wide),
// which picks the length among those sharing the code word.
struct LengthCode {
  uint16_t pattern;
  uint8_t bits;
  uint8_t extraBits;
  uint16_t extra;
};

// Turns the table of 16 length symbols inside out, so that a length finds its code by index. A
// symbol with k extra bits covers 1 << k consecutive lengths from its base; the break keeps a
// range that runs past kEndLength from writing outside the array.
constexpr std::array<LengthCode, kEndLength + 1> buildLengthCodes() {
  std::array<LengthCode, kEndLength + 1> codes{};
  for (int sym = 0; sym < 16; ++sym) {
    const int count = 1 << kLengthExtra[sym];
    for (int e = 0; e < count; ++e) {
      const int length = kLengthBase[sym] + e;
      if (length > kEndLength) break;
      codes[length] = {kLengthPatterns[sym], kLengthBits[sym], kLengthExtra[sym],
                       static_cast<uint16_t>(e)};
    }
  }
  return codes;
}
constexpr auto kLengthCodes = buildLengthCodes();

class BitWriter {
 public:
  // Bits go out lowest first. bits must have nothing set above count, or it would be ORed into
  // whatever is put next. Fewer than 32 bits are waiting on entry, so up to 32 more fit the 64-bit
  // accumulator, and moving four bytes out brings it below 32 again.
  void put(uint64_t bits, int count) {
    acc_ |= bits << count_;
    count_ += count;
    if (count_ >= 32) {
      const std::size_t at = out_.size();
      out_.resize(at + 4);
      for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<uint8_t>(acc_ >> (8 * i));
      acc_ >>= 32;
      count_ -= 32;
    }
  }
  // Goes straight to the bytes, past the accumulator, so it keeps its place in the stream only
  // while no bits are waiting, as in Encoder's constructor.
  void putByte(uint8_t byte) { out_.push_back(byte); }
  // Pads the last byte with zero bits.
  void align() {
    // With 11 bits waiting this writes two bytes: 11 becomes 3, then 0. The bits above count_ are
    // zero already, which makes the padding.
    while (count_ > 0) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      count_ = std::max(0, count_ - 8);
    }
  }
  std::vector<uint8_t>& bytes() { return out_; }

 private:
  uint64_t acc_ = 0;
  int count_ = 0;
  std::vector<uint8_t> out_;
};

// The top 15 bits of the wrapped product index head. Different triples may share a slot, so a
// candidate found this way still has to be compared.
inline uint32_t hash3(const uint8_t* p) {
  const uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
  return (v * 2654435761u) >> (32 - kHashBits);
}
// Exact, not a hash: head2 has a slot for each of the 65536 values, so a hit there needs no
// compare.
inline uint32_t pair(const uint8_t* p) {
  return p[0] | (p[1] << 8);
}

inline int matchLength(const uint8_t* a, const uint8_t* b, int limit) {
  int n = 0;
  while (n + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    // On a little-endian host the lowest set bit of the XOR lies in the first byte that differs:
    // if that bit is bit 16, two more bytes match.
    if (x != y) return n + (std::countr_zero(x ^ y) >> 3);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// write() gathers input behind the history; when a block is full, parseBlock() finds its cheapest
// path, emit() writes that path to out and the sink, and slide() moves the history down. finish()
// ends the stream and is called once, last. The members up to buffer are initialised in the order
// declared, as the later sizes depend on dictionaryBytes.
struct Encoder {
  LiteralMode mode;
  int dictionaryBytes;
  int dictionaryBits;  // the low distance bits of matches longer than 2
  std::function<void(const uint8_t*, std::size_t)> sink;
  bool finished = false;

  std::vector<uint8_t> buffer;  // history, then the block being gathered
  int fill = 0;
  int blockStart = 0;
  // First position not yet in the hash tables; it can lag behind the parse, and insertUpTo()
  // catches up.
  int nextInsert = 0;
  // Latest position for a hash of three bytes; prev links it to older ones of the same hash. head2
  // holds the latest position of a byte pair, without a chain.
  std::vector<int> head;
  std::vector<int> head2;
  std::vector<int> prev;

  // Cost in bits of each literal, each length and each distance.
  std::array<uint32_t, 256> literalCost{};
  std::array<uint32_t, kMaxMatch + 1> lengthCost{};
  std::vector<uint32_t> distanceCost;             // index distance, lengths above 2
  std::array<uint32_t, 257> shortDistanceCost{};  // lengths of 2

  // The cheapest way to reach each position of the block: its cost, and the last step.
  std::vector<uint32_t> price;
  std::vector<uint16_t> stepLength;  // 1 for a literal
  std::vector<uint16_t> stepDistance;
  // End positions of the chosen steps, last step first.
  std::vector<uint32_t> path;

  BitWriter out;

  Encoder(LiteralMode m, DictionarySize d, std::function<void(const uint8_t*, std::size_t)> s)
      : mode(m),
        dictionaryBytes(static_cast<int>(d)),
        dictionaryBits(std::countr_zero(static_cast<unsigned>(d)) - 6),
        sink(std::move(s)),
        buffer(dictionaryBytes + kBlockBytes + kPadBytes),
        head(1u << kHashBits, kNoPosition),
        head2(1u << 16, kNoPosition),
        prev(dictionaryBytes + kBlockBytes, kNoPosition),
        distanceCost(dictionaryBytes + 1),
        price(kBlockBytes + 1),
        stepLength(kBlockBytes + 1),
        stepDistance(kBlockBytes + 1) {
    for (int b = 0; b < 256; ++b) {
      literalCost[b] = mode == LiteralMode::kBinary ? 9 : 1 + kLiteralBits[b];
    }
    for (int len = kMinMatch; len <= kMaxMatch; ++len) {
      lengthCost[len] = 1 + kLengthCodes[len].bits + kLengthCodes[len].extraBits;
    }
    // A distance costs its symbol plus the low bits sent as they are. For a dictionary of 4096
    // bytes dictionaryBits is 12 - 6 = 6, so distance 4096 gives symbol 4095 >> 6 = 63.
    for (int dist = 1; dist <= dictionaryBytes; ++dist) {
      distanceCost[dist] = kDistanceBits[(dist - 1) >> dictionaryBits] + dictionaryBits;
    }
    for (int dist = 1; dist <= 256; ++dist) {
      shortDistanceCost[dist] = kDistanceBits[(dist - 1) >> 2] + 2;
    }
    // The two header bytes have to come before the first put(). They wait in out until the first
    // flush, so even empty input gets them.
    out.putByte(static_cast<uint8_t>(mode));
    out.putByte(static_cast<uint8_t>(dictionaryBits));
  }

  void insertUpTo(int end) {
    const uint8_t* data = buffer.data();
    // hash3 reads three bytes, so the last two filled positions wait until more data arrives: with
    // fill at 100, position 97 is the last one inserted.
    while (nextInsert < end && nextInsert + 2 < fill) {
      const int p = nextInsert++;
      int& h = head[hash3(data + p)];
      prev[p] = h;
      h = p;
      head2[pair(data + p)] = p;
    }
  }

  void relax(int to, uint32_t cost, int length, int distance) {
    // The strict comparison keeps the earlier step on a tie, which among the candidates tried from
    // one position is the nearer one.
    if (cost < price[to]) {
      price[to] = cost;
      stepLength[to] = static_cast<uint16_t>(length);
      stepDistance[to] = static_cast<uint16_t>(distance);
    }
  }

  // Finds the cheapest encoding of buffer[blockStart, end) and writes it out.
  void parseBlock(int end) {
    const uint8_t* data = buffer.data();
    const int count = end - blockStart;
    std::fill(price.begin(), price.begin() + count + 1, kInfinite);
    price[0] = 0;

    // Steps lead forward only, so price[i] is final by the time i is reached.
    for (int i = 0; i < count;) {
      const int pos = blockStart + i;
      const uint32_t here = price[i];
      relax(i + 1, here + literalCost[data[pos]], 1, 0);
      // Inserts the positions before pos but not pos itself, which would otherwise be found as a
      // match at distance 0.
      insertUpTo(pos);

      // No match may cross the end of the block, though it may start in the history.
      const int maxLength = std::min(kMaxMatch, end - pos);
      int best = 0;
      int bestDistance = 0;
      if (maxLength >= 2) {
        const int c2 = head2[pair(data + pos)];
        // Matches of 2 carry just two low distance bits, which limits them to 256 bytes back. If
        // the latest occurrence is farther than that, older ones are too.
        if (c2 != kNoPosition && pos - c2 <= 256) {
          const int d = pos - c2;
          relax(i + 2, here + lengthCost[2] + shortDistanceCost[d], 2, d);
        }
      }
      if (maxLength >= 3) {
        best = 2;
        int cand = head[hash3(data + pos)];
        const int lowest = pos - dictionaryBytes;
        // Near the start of the data lowest is negative and kNoPosition would pass the first test,
        // so it needs its own.
        for (int depth = 0; depth < kChainDepth && cand >= lowest && cand != kNoPosition; ++depth) {
          // A candidate can beat best only if it also matches at index best, so that byte is
          // tested before the full compare. best stays below maxLength here, which keeps the read
          // inside the block.
          if (data[cand + best] == data[pos + best] && data[cand] == data[pos]) {
            const int len = matchLength(data + cand, data + pos, maxLength);
            if (len > best) {
              const int d = pos - cand;
              const uint32_t base = here + distanceCost[d];
              if (len >= kNiceLength) {
                best = len;
                bestDistance = d;
                break;
              }
              // Shorter lengths were already offered by nearer candidates. If distance 10 matches
              // 5 bytes and distance 900 matches 8, the first offers lengths 3 to 5 and the second
              // 6 to 8.
              for (int l = best + 1; l <= len; ++l) relax(i + l, base + lengthCost[l], l, d);
              best = len;
              if (len == maxLength) break;
            }
          }
          cand = prev[cand];
        }
      }
      // A long match is offered at its full length and the positions inside it are not searched.
      // The next insertUpTo() still enters them in the tables.
      if (best >= kNiceLength) {
        relax(i + best, here + distanceCost[bestDistance] + lengthCost[best], best, bestDistance);
        i += best;
      } else {
        ++i;
      }
    }
    insertUpTo(end);
    emit(count);
  }

  void emit(int count) {
    path.clear();
    // Walks back from the end of the block by the recorded steps. A literal, a match of 5 and a
    // literal give 7, 6, 1, which is then read in reverse.
    for (int at = count; at > 0; at -= stepLength[at]) path.push_back(static_cast<uint32_t>(at));
    const uint8_t* data = buffer.data() + blockStart;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      const int at = static_cast<int>(*it);
      const int length = stepLength[at];
      if (length == 1) {
        const uint8_t b = data[at - 1];
        if (mode == LiteralMode::kBinary) {
          out.put(static_cast<uint64_t>(b) << 1, 9);
        } else {
          out.put(static_cast<uint64_t>(kLiteralPatterns[b]) << 1, 1 + kLiteralBits[b]);
        }
      } else {
        putMatch(length, stepDistance[at]);
      }
    }
    flushOutput();
  }

  void putMatch(int length, int distance) {
    const LengthCode& lc = kLengthCodes[length];
    // From the lowest bit up: the flag 1 that marks a match, the length's code word, its extra
    // bits. A literal has the flag 0 instead.
    out.put(1 | (static_cast<uint64_t>(lc.pattern) << 1) |
                (static_cast<uint64_t>(lc.extra) << (1 + lc.bits)),
            1 + lc.bits + lc.extraBits);
    // The end marker is a length without a distance; the 0 passed by finish() must not reach the
    // subtraction below.
    if (length == kEndLength) return;
    const int lowBits = length == 2 ? 2 : dictionaryBits;
    const unsigned v = static_cast<unsigned>(distance - 1);
    // Distance 200 is sent as 199: for length 2 that is symbol 49 and low bits 3, with 6 low bits
    // symbol 3 and low bits 7.
    const unsigned sym = v >> lowBits;
    out.put(kDistancePatterns[sym] |
                (static_cast<uint64_t>(v & ((1u << lowBits) - 1)) << kDistanceBits[sym]),
            kDistanceBits[sym] + lowBits);
  }

  void flushOutput() {
    auto& bytes = out.bytes();
    // Whole bytes only; up to 31 bits stay in the accumulator and join the next block. The sink
    // has to use the bytes during the call, since the buffer is cleared and filled again.
    if (!bytes.empty()) sink(bytes.data(), bytes.size());
    bytes.clear();
  }

  // Keeps the last dictionary's worth of bytes as history for the next block.
  void slide() {
    const int shift = std::max(0, fill - dictionaryBytes);
    if (shift == 0) return;
    std::memmove(buffer.data(), buffer.data() + shift, fill - shift);
    // Positions that fall off the front become kNoPosition, which ends a chain there.
    auto rebase = [shift](int& p) { p = p >= shift ? p - shift : kNoPosition; };
    for (int& p : head) rebase(p);
    for (int& p : head2) rebase(p);
    // Going upwards is what makes the move in place work: an entry is read before a lower-numbered
    // source can land on it.
    for (int p = shift; p < fill; ++p) {
      int q = prev[p];
      rebase(q);
      prev[p - shift] = q;
    }
    fill -= shift;
    blockStart = fill;
    nextInsert -= shift;
  }

  void write(const uint8_t* data, std::size_t size) {
    while (size > 0) {
      // fill is below capacity whenever the loop starts, because a full block is parsed and slid
      // at once. Blocks therefore fall in the same places however the input is divided among
      // calls.
      const int capacity = blockStart + kBlockBytes;
      const std::size_t n = std::min<std::size_t>(size, capacity - fill);
      std::memcpy(buffer.data() + fill, data, n);
      fill += static_cast<int>(n);
      data += n;
      size -= n;
      if (fill == capacity) {
        parseBlock(fill);
        slide();
      }
    }
  }

  void finish() {
    // Nothing is pending when the input was empty or ended exactly on a block boundary.
    if (fill > blockStart) parseBlock(fill);
    putMatch(kEndLength, 0);
    out.align();
    flushOutput();
    finished = true;
  }
};

}  // namespace

std::vector<uint8_t> implode(const uint8_t* data, std::size_t size, LiteralMode mode,
                             DictionarySize dictionary) {
  // The sink refers to result, so result is declared first and outlives the encoder. Empty input
  // yields the two header bytes and the end marker.
  std::vector<uint8_t> result;
  Encoder encoder(mode, dictionary, [&result](const uint8_t* bytes, std::size_t n) {
    result.insert(result.end(), bytes, bytes + n);
  });
  encoder.write(data, size);
  encoder.finish();
  return result;
}

}  // namespace dclbench::previous
