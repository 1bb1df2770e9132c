#include "block_coder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dcl::detail {

BlockCoder::BlockCoder(LiteralMode m, int dictionary, const LevelParams& p, int bufferBytes)
    : mode(m),
      dictionaryBytes(dictionary),
      dictionaryBits(std::countr_zero(static_cast<unsigned>(dictionary)) - 6),
      params(p),
      buffer(bufferBytes),
      blockBegin(dictionary),
      fill(dictionary),
      firstValid(dictionary),
      nextInsert(dictionary),
      costs(m, dictionaryBits),
      stepCosts(costs),
      steps(params.parser == Parser::kCheapestPath ? kBlockBytes + 1 : 0) {
  if (params.finder == Finder::kBinaryTree) {
    tree.emplace(dictionaryBytes, params.hashBits, params.depth, params.niceLength);
  } else {
    chains.emplace(dictionaryBytes, params.hashBits, params.depth, params.niceLength);
  }
}

// Adds the positions before `end` to the finders; a position needs three bytes to hash.
template <class FinderT>
void BlockCoder::insertUpTo(FinderT& finder, int end) {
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
void BlockCoder::parseCheapest(FinderT& finder, int end) {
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

void BlockCoder::emitPath(int count) {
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
void BlockCoder::parseLazy(FinderT& finder, int end) {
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
        const int depth = pending.length >= params.goodLength ? params.depth / 4 + 1 : params.depth;
        const int found = finder.findWithDepth(data, pos, lowest, maxLength, depth, matches.data());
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

void BlockCoder::putLiteral(uint8_t b) {
  if (mode == LiteralMode::kBinary) {
    out.put(static_cast<uint64_t>(b) << 1, 9);
  } else {
    out.put(static_cast<uint64_t>(kLiteralPatterns[b]) << 1, 1 + kLiteralBits[b]);
  }
}

namespace {

// The match flag, then the length's code and extra bits: a match's first part, and the whole of
// the end code.
void putLength(BitWriter& out, int length) {
  const LengthCode& lc = kLengthCodes[length];
  out.put(1 | (static_cast<uint64_t>(lc.pattern) << 1) |
              (static_cast<uint64_t>(lc.extra) << (1 + lc.bits)),
          1 + lc.bits + lc.extraBits);
}

}  // namespace

void BlockCoder::putMatch(int length, int distance) {
  putLength(out, length);
  const int lowBits = length == 2 ? 2 : dictionaryBits;
  const unsigned v = static_cast<unsigned>(distance - 1);
  const unsigned sym = v >> lowBits;
  out.put(kDistancePatterns[sym] |
              (static_cast<uint64_t>(v & ((1u << lowBits) - 1)) << kDistanceBits[sym]),
          kDistanceBits[sym] + lowBits);
}

void BlockCoder::insertUpTo(int end) {
  if (tree) {
    insertUpTo(*tree, end);
  } else {
    insertUpTo(*chains, end);
  }
}

void BlockCoder::parseBlock(int end) {
  // The word-wise reads may look past the end; what they see there must not vary.
  std::memset(buffer.data() + fill, 0, kComparePadBytes);
  parseKeepingWhatFollows(end);
}

void BlockCoder::parseKeepingWhatFollows(int end) {
  if (tree) {
    parseCheapest(*tree, end);
  } else if (params.parser == Parser::kCheapestPath) {
    parseCheapest(*chains, end);
  } else {
    parseLazy(*chains, end);
  }
}

BlockEnd BlockCoder::blockEnd(int end) const {
  BlockEnd e;
  e.unadded = std::max(0, end - nextInsert);
  e.pairBeforeLast = end - 2 >= firstValid && pairs.nearest(buffer.data(), end - 2) == end - 2;
  return e;
}

void BlockCoder::clearTables() {
  pairs.clear();
  if (chains) chains->clear();
  if (tree) tree->clear();
}

void BlockCoder::slide() {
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

void putEndOfStream(BitWriter& out) {
  out.reserve(64);
  putLength(out, kEndLength);
  out.align();
}

}  // namespace dcl::detail
