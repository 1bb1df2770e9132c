#include "dcl/implode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

#include "bit_writer.h"
#include "codes.h"
#include "implode_levels.h"
#include "match_finders.h"

namespace dcl {
namespace {

using namespace detail;

// Bytes encoded together: the cheapest path is found over one block at a time.
constexpr int kBlockBytes = 1 << 16;
// Blocks the buffer holds after the history. It slides only once they are all encoded: each
// slide moves every position the finders hold, and a buffer of several blocks spares most of
// those passes over the tables.
constexpr int kBlocksPerSlide = 8;
constexpr uint32_t kInfinite = std::numeric_limits<uint32_t>::max();
// Most matches a finder reports at one position: one per length from 3 up.
constexpr int kMaxMatchesAtOnce = kMaxMatch - 2;

struct LengthCode {
  uint16_t pattern;
  uint8_t bits;
  uint8_t extraBits;
  uint16_t extra;
};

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

// The cost in bits of everything the encoder can write, fixed by the format's codes.
struct Costs {
  std::array<uint32_t, 256> literal{};
  std::array<uint32_t, kMaxMatch + 1> length{};  // the flag bit and the length code
  std::array<uint32_t, 4097> distance{};         // matches longer than 2
  std::array<uint32_t, 257> shortDistance{};     // matches of 2

  Costs(LiteralMode mode, int dictionaryBits) {
    for (int b = 0; b < 256; ++b) {
      literal[b] = mode == LiteralMode::kBinary ? 9 : 1 + kLiteralBits[b];
    }
    for (int len = kMinMatch; len <= kMaxMatch; ++len) {
      length[len] = 1 + kLengthCodes[len].bits + kLengthCodes[len].extraBits;
    }
    for (int dist = 1; dist <= 4096; ++dist) {
      distance[dist] = kDistanceBits[std::min(63, (dist - 1) >> dictionaryBits)] + dictionaryBits;
    }
    for (int dist = 1; dist <= 256; ++dist) {
      shortDistance[dist] = kDistanceBits[(dist - 1) >> 2] + 2;
    }
  }
};

// The cheapest path to a position, packed so that the smaller of two is the cheaper: its
// total cost in bits, then the length (1 for a literal) and distance of the token ending there.
using Step = uint64_t;
constexpr Step packStep(uint32_t price, int length, int distance) {
  return (static_cast<uint64_t>(price) << 32) | (static_cast<uint32_t>(length) << 16) |
         static_cast<uint32_t>(distance);
}
constexpr int stepLength(Step s) {
  return static_cast<int>((s >> 16) & 0xFFFF);
}
constexpr int stepDistance(Step s) {
  return static_cast<int>(s & 0xFFFF);
}
constexpr Step kUnreached = packStep(kInfinite, 0, 0);
// More than any path through a block costs, and still far from overflowing when added to one.
constexpr uint32_t kUnreachablePrice = 1u << 30;
constexpr Step kPriceBits = ~uint64_t{0} << 32;

// The costs again, as steps to add to a step's price: adding one to a price gives the step of
// that token at once.
struct StepCosts {
  std::array<Step, 256> literal{};
  std::array<Step, kMaxMatch + 1> length{};  // its cost and the length
  std::array<Step, 4097> distance{};         // its cost and the distance
  // A whole match of 2: cost, length and distance. The last stands for no pair within reach: its
  // price is so high that the literals to the same position always beat it.
  std::array<Step, 258> pair{};

  explicit StepCosts(const Costs& c) {
    for (int b = 0; b < 256; ++b) literal[b] = packStep(c.literal[b], 1, 0);
    for (int l = kMinMatch; l <= kMaxMatch; ++l) length[l] = packStep(c.length[l], l, 0);
    for (int d = 1; d <= 4096; ++d) distance[d] = packStep(c.distance[d], 0, d);
    for (int d = 1; d <= 256; ++d) pair[d] = packStep(c.length[2] + c.shortDistance[d], 2, d);
    pair[257] = packStep(kUnreachablePrice, 2, 0);
  }
};

}  // namespace

struct Imploder::Impl {
  LiteralMode mode;
  int dictionaryBytes;
  int dictionaryBits;  // the low distance bits of matches longer than 2
  ImplodeSink sink;
  LevelParams params;
  bool finished = false;

  // The last dictionary's worth of history, the blocks encoded since the last slide, then the
  // block being gathered, from `blockBegin`. Before the first slide the history is not there yet
  // and positions below `firstValid` hold nothing.
  std::vector<uint8_t> buffer;
  int blockBegin;
  int fill;
  int firstValid;
  int nextInsert;  // the first position not yet added to the finders
  Costs costs;
  StepCosts stepCosts;
  PairTable pairs;
  std::optional<HashChainFinder> chains;
  std::optional<BinaryTreeFinder> tree;
  std::vector<Step> steps;
  std::vector<uint32_t> path;
  std::array<Match, kMaxMatchesAtOnce> matches;
  BitWriter out;

  Impl(LiteralMode m, DictionarySize d, ImplodeSink s, int level)
      : mode(m),
        dictionaryBytes(static_cast<int>(d)),
        dictionaryBits(std::countr_zero(static_cast<unsigned>(d)) - 6),
        sink(std::move(s)),
        params(levelParams(level)),
        buffer(dictionaryBytes + kBlocksPerSlide * kBlockBytes + kComparePadBytes),
        blockBegin(dictionaryBytes),
        fill(dictionaryBytes),
        firstValid(dictionaryBytes),
        nextInsert(dictionaryBytes),
        costs(m, dictionaryBits),
        stepCosts(costs),
        steps(params.parser == Parser::kCheapestPath ? kBlockBytes + 1 : 0) {
    if (params.finder == Finder::kBinaryTree) {
      tree.emplace(dictionaryBytes, params.hashBits, params.depth, params.niceLength);
    } else {
      chains.emplace(dictionaryBytes, params.hashBits, params.depth, params.niceLength);
    }
    out.reserve(16);
    out.putByte(static_cast<uint8_t>(mode));
    out.putByte(static_cast<uint8_t>(dictionaryBits));
  }

  int blockStart() const { return blockBegin; }

  // Adds the positions before `end` to the finders; a position needs three bytes to hash.
  template <class FinderT>
  void insertUpTo(FinderT& finder, int end) {
    const uint8_t* data = buffer.data();
    const int last = std::min(end, fill - 2);
    for (; nextInsert < last; ++nextInsert) {
      pairs.insert(data, nextInsert);
      finder.insert(data, nextInsert, firstValid, std::min(kMaxMatch, fill - nextInsert));
    }
  }

  // The cheapest encoding of the block, by the costs of the format's codes, over the matches
  // the finder reports at every position it searches.
  //
  // A match of niceLength or more is taken as it is: the positions inside it are added to the
  // finder and may still end the match early or enter it late, but they are not searched. The
  // first search after it looks whether the matches it finds began inside it.
  template <class FinderT>
  void parseCheapest(FinderT& finder, int end) {
    const uint8_t* const data = buffer.data();
    const int start = blockStart();
    const int count = end - start;
    Step* const at = steps.data();
    Match* const found = matches.data();
    const Step* const literalStep = stepCosts.literal.data();
    const Step* const lengthStep = stepCosts.length.data();
    const Step* const distanceStep = stepCosts.distance.data();
    const Step* const pairStep = stepCosts.pair.data();
    const uint32_t* const lengthCost = costs.length.data();
    const int nice = params.niceLength;
    const int lowest = firstValid;
    const int lastSearch = count - 3;  // a search needs three bytes
    std::fill(at + 1, at + count + 1, kUnreached);
    at[0] = packStep(0, 0, 0);
    insertUpTo(finder, start);

    // Of all matches tried, the one reaching furthest: where it ends, and the price at or above
    // which a match from a later position, to a position before that end, cannot be cheaper
    // than the same position reached by a shorter length of it.
    int reachEnd = 0;
    Step reachLimit = 0;
    // The same less the cheapest distance: a start at this price or above is no cheaper than
    // the limit, whatever the distance of its match.
    Step reachBar = 0;
    const Step nearestDistance = distanceStep[1];
    // The match being taken as it is.
    int carryEnd = 0;
    Step carryStep = 0;  // its distance
    int carryFrom = 0;   // its first position not searched; 0 once searched past it

    int i = 0;
    for (; i <= lastSearch; ++i) {
      const int pos = start + i;
      const Step here = at[i] & kPriceBits;
      at[i + 1] = std::min(at[i + 1], here + literalStep[data[pos]]);
      if (i < carryEnd) {
        pairs.insert(data, pos);
        finder.insert(data, pos, lowest, std::min(kMaxMatch, fill - pos));
        const int length = carryEnd - i;
        if (length >= 3) {
          at[carryEnd] = std::min(at[carryEnd], here + carryStep + lengthStep[length]);
        }
        continue;
      }
      // A position reached for no less than the next one needs no deep search: whatever can
      // follow it can follow the next one too, since the cost of coding the rest does not grow
      // as its start moves on. Only the format's length 2 and 3 codes break that rule, so the
      // nearest candidates, where those are found, are still tried.
      const bool dominated = (at[i + 1] & kPriceBits) <= here;
      const int maxLength = std::min(kMaxMatch, end - pos);
      // Positions out of reach are far below: the distance is then past the last entry.
      const unsigned pair =
          std::min(static_cast<unsigned>(pos - pairs.nearestThenInsert(data, pos)), 257u);
      at[i + 2] = std::min(at[i + 2], here + pairStep[pair]);
      // Where every start from here is no cheaper than the furthest match's limit, a match is of
      // use only if it reaches past that match's end (see the pruning below); the search after a
      // long match taken as it is needs all it finds.
      const int inside = (carryFrom == 0) & (i + 3 <= reachEnd) & (here >= reachBar);
      const int longerThan = 2 + ((reachEnd - i - 2) & -inside);
      const int n = dominated ? finder.findNearest(data, pos, lowest, maxLength, found, longerThan)
                              : finder.find(data, pos, lowest, maxLength, found, longerThan);
      int from = 3;
      for (int m = 0; m < n; ++m) {
        const int length = found[m].length;
        const Step base = here + distanceStep[found[m].distance];
        if (i + from <= reachEnd && base >= reachLimit) from = reachEnd - i + 1;
        for (int l = from; l <= length; ++l) at[i + l] = std::min(at[i + l], base + lengthStep[l]);
        if (i + length > reachEnd) {
          reachEnd = i + length;
          reachLimit = (base + lengthStep[length]) - (Step{lengthCost[3]} << 32);
          reachBar = reachLimit - nearestDistance;
        }
        from = length + 1;
      }
      if (carryFrom > 0) {
        for (int m = 0; m < n; ++m) {
          const int length = found[m].length;
          const int distance = found[m].distance;
          const int reach = std::min({i - carryFrom, kMaxMatch - length, pos - distance - lowest});
          int back = 0;
          while (back < reach && data[pos - 1 - back] == data[pos - 1 - back - distance]) ++back;
          if (back == 0) continue;
          const int from = i - back;
          const Step base = (at[from] & kPriceBits) + distanceStep[distance];
          for (int l = back + 3; l <= back + length; ++l) {
            at[from + l] = std::min(at[from + l], base + lengthStep[l]);
          }
        }
        carryFrom = 0;
      }
      if (n > 0 && found[n - 1].length >= nice) {
        carryEnd = i + found[n - 1].length;
        carryStep = distanceStep[found[n - 1].distance];
        carryFrom = i + 1;
      }
    }
    nextInsert = std::max(nextInsert, start + i);
    for (; i < count; ++i) {
      const int pos = start + i;
      const Step here = at[i] & kPriceBits;
      at[i + 1] = std::min(at[i + 1], here + literalStep[data[pos]]);
      if (i < carryEnd || i + 2 > count) continue;
      const int pair = pairs.nearest(data, pos);
      if (pair >= lowest && pos - pair <= 256) {
        at[i + 2] = std::min(at[i + 2], here + pairStep[pos - pair]);
      }
    }
    emitPath(count);
  }

  void emitPath(int count) {
    path.clear();
    for (int at = count; at > 0; at -= stepLength(steps[at])) {
      path.push_back(static_cast<uint32_t>(at));
    }
    const uint8_t* data = buffer.data() + blockStart();
    out.reserve(static_cast<std::size_t>(count) * 14 + 64);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      const int at = static_cast<int>(*it);
      const Step step = steps[at];
      if (stepLength(step) == 1) {
        putLiteral(data[at - 1]);
      } else {
        putMatch(stepLength(step), stepDistance(step));
      }
    }
  }

  // Greedy with one step of lazy evaluation: a match is put off by a literal when the match at
  // the next position saves more bits.
  template <class FinderT>
  void parseLazy(FinderT& finder, int end) {
    const uint8_t* data = buffer.data();
    const int start = blockStart();
    out.reserve(static_cast<std::size_t>(end - start) * 14 + 64);
    Match pending{0, 0};
    int32_t pendingSaving = 0;
    for (int pos = start; pos < end;) {
      insertUpTo(finder, pos);
      Match best{0, 0};
      int32_t saving = 0;
      const int maxLength = std::min(kMaxMatch, end - pos);
      if (maxLength >= 2) {
        const int lowest = firstValid;
        const int pair = pairs.nearestThenInsert(data, pos);
        if (pair >= lowest && pos - pair <= 256) {
          best = {2, pos - pair};
          saving = static_cast<int32_t>(costs.literal[data[pos]] + costs.literal[data[pos + 1]] -
                                        costs.length[2] - costs.shortDistance[pos - pair]);
        }
        if (maxLength >= 3) {
          // A long match waiting to be taken needs less of a search for a better one.
          const int depth =
              pending.length >= params.goodLength ? params.depth / 4 + 1 : params.depth;
          const int found =
              finder.findWithDepth(data, pos, lowest, maxLength, depth, matches.data());
          int32_t literals =
              static_cast<int32_t>(costs.literal[data[pos]] + costs.literal[data[pos + 1]]);
          int counted = 2;
          for (int m = 0; m < found; ++m) {
            const auto [length, distance] = matches[m];
            for (; counted < length; ++counted) literals += costs.literal[data[pos + counted]];
            const int32_t s =
                literals - static_cast<int32_t>(costs.length[length] + costs.distance[distance]);
            if (s > saving) {
              saving = s;
              best = matches[m];
            }
          }
        }
        nextInsert = pos + 1;
      }
      if (pending.length > 0) {
        if (saving > pendingSaving && params.lazy) {
          // The match one byte on is better: the byte before it goes as a literal.
          putLiteral(data[pos - 1]);
          pending = best;
          pendingSaving = saving;
          ++pos;
          continue;
        }
        putMatch(pending.length, pending.distance);
        const int matchEnd = pos - 1 + pending.length;
        pending = {0, 0};
        insertUpTo(finder, matchEnd);
        pos = matchEnd;
        nextInsert = std::max(nextInsert, pos);
        continue;
      }
      if (saving <= 0) {
        putLiteral(data[pos]);
        ++pos;
        continue;
      }
      if (!params.lazy || best.length >= params.niceLength) {
        putMatch(best.length, best.distance);
        insertUpTo(finder, pos + best.length);
        pos += best.length;
        continue;
      }
      pending = best;
      pendingSaving = saving;
      ++pos;
    }
    if (pending.length > 0) putMatch(pending.length, pending.distance);
    insertUpTo(finder, end);
  }

  void putLiteral(uint8_t b) {
    if (mode == LiteralMode::kBinary) {
      out.put(static_cast<uint64_t>(b) << 1, 9);
    } else {
      out.put(static_cast<uint64_t>(kLiteralPatterns[b]) << 1, 1 + kLiteralBits[b]);
    }
  }

  void putMatch(int length, int distance) {
    const LengthCode& lc = kLengthCodes[length];
    out.put(1 | (static_cast<uint64_t>(lc.pattern) << 1) |
                (static_cast<uint64_t>(lc.extra) << (1 + lc.bits)),
            1 + lc.bits + lc.extraBits);
    if (length == kEndLength) return;
    const int lowBits = length == 2 ? 2 : dictionaryBits;
    const unsigned v = static_cast<unsigned>(distance - 1);
    const unsigned sym = v >> lowBits;
    out.put(kDistancePatterns[sym] |
                (static_cast<uint64_t>(v & ((1u << lowBits) - 1)) << kDistanceBits[sym]),
            kDistanceBits[sym] + lowBits);
  }

  void parseBlock(int end) {
    // The word-wise reads may look past the end; what they see there must not vary.
    std::memset(buffer.data() + fill, 0, kComparePadBytes);
    if (tree) {
      parseCheapest(*tree, end);
    } else if (params.parser == Parser::kCheapestPath) {
      parseCheapest(*chains, end);
    } else {
      parseLazy(*chains, end);
    }
    flushOutput();
  }

  void flushOutput() {
    if (out.size() > 0) sink(out.data(), out.size());
    out.drop();
  }

  // Keeps the last dictionary's worth of bytes as history for the next block.
  void slide() {
    const int shift = fill - dictionaryBytes;
    blockBegin -= shift;
    std::memmove(buffer.data(), buffer.data() + shift, dictionaryBytes);
    pairs.rebase(shift);
    if (chains) chains->rebase(shift);
    if (tree) tree->rebase(shift);
    fill -= shift;
    nextInsert -= shift;
    firstValid = 0;
  }

  void write(const uint8_t* data, std::size_t size) {
    while (size > 0) {
      const int capacity = blockStart() + kBlockBytes;
      const std::size_t n = std::min<std::size_t>(size, capacity - fill);
      std::memcpy(buffer.data() + fill, data, n);
      fill += static_cast<int>(n);
      data += n;
      size -= n;
      if (fill == capacity) {
        parseBlock(fill);
        blockBegin = fill;
        if (fill == dictionaryBytes + kBlocksPerSlide * kBlockBytes) slide();
      }
    }
  }

  void finish() {
    if (fill > blockStart()) parseBlock(fill);
    out.reserve(64);
    putMatch(kEndLength, 0);
    out.align();
    flushOutput();
    finished = true;
  }
};

Imploder::Imploder(LiteralMode mode, DictionarySize dictionary, ImplodeSink sink, int level)
    : impl_(std::make_unique<Impl>(mode, dictionary, std::move(sink), level)) {}

Imploder::~Imploder() = default;

void Imploder::write(const uint8_t* data, std::size_t size) {
  if (!impl_->finished) impl_->write(data, size);
}

void Imploder::finish() {
  if (!impl_->finished) impl_->finish();
}

std::vector<uint8_t> implode(const uint8_t* data, std::size_t size, LiteralMode mode,
                             DictionarySize dictionary, int level) {
  std::vector<uint8_t> result;
  Imploder imploder(
      mode, dictionary,
      [&result](const uint8_t* bytes, std::size_t n) {
        result.insert(result.end(), bytes, bytes + n);
      },
      level);
  imploder.write(data, size);
  imploder.finish();
  return result;
}

}  // namespace dcl
