#pragma once

// The encoder's two ways of finding earlier occurrences of the bytes at a position: hash chains
// and a binary tree. Both see one buffer of history and lookahead, addressed by position, and
// report for each match length they reach the nearest occurrence they met with that length.
// The format's distance codes grow with the distance, so the nearest occurrence of a length is
// also its cheapest.
//
// Positions are indices into the encoder's buffer. When the buffer slides, rebase() moves every
// stored position down with it; positions that fall off the front become
// kEmpty, which is never within reach of any position. The links of a position live in a ring
// of twice the dictionary, so a position within reach never shares its slot with the one
// being added.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dcl::detail {

inline constexpr int kEmpty = -(1 << 30);
// Bytes the word-wise compare may read past the last byte of the buffer.
inline constexpr int kComparePadBytes = 8;

struct Match {
  int length;
  int distance;
};

// The first three bytes at p, in the low bits; the word read may reach a byte past them.
inline uint32_t load3(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v & 0xFFFFFF;
}

inline uint32_t hash3(const uint8_t* p, int bits) {
  return (load3(p) * 2654435761u) >> (32 - bits);
}

// Length of the common prefix of a and b, known to be at least `from`, at most `limit`.
inline int matchLength(const uint8_t* a, const uint8_t* b, int from, int limit) {
  int n = from;
  while (n < limit) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return std::min(limit, n + (std::countr_zero(x ^ y) >> 3));
    n += 8;
  }
  return limit;
}

inline void rebasePositions(std::vector<int>& positions, int shift) {
  for (int& p : positions) p = p >= shift ? p - shift : kEmpty;
}

// The nearest earlier position of every pair of bytes: the length-2 matches, whose distances
// reach only 256 bytes back, need no search.
class PairTable {
 public:
  PairTable() : last_(1u << 16, kEmpty) {}
  // The nearest earlier position of the pair at pos, then pos itself is recorded.
  int nearestThenInsert(const uint8_t* data, int pos) {
    int& slot = last_[pairAt(data + pos)];
    const int previous = slot;
    slot = pos;
    return previous;
  }
  void insert(const uint8_t* data, int pos) { last_[pairAt(data + pos)] = pos; }
  int nearest(const uint8_t* data, int pos) const { return last_[pairAt(data + pos)]; }
  void rebase(int shift) { rebasePositions(last_, shift); }
  void clear() { std::fill(last_.begin(), last_.end(), kEmpty); }

 private:
  // The two bytes read as one word: which of them lands in the high bits does not matter, each
  // pair still has a slot of its own.
  static unsigned pairAt(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }

  std::vector<int> last_;
};

// Every position is linked to the previous one with the same hash of its first three bytes, and
// to the one before that; a search walks that chain from the nearest, up to `depth` links. A walk
// that took one link at a time would wait for each load before it could start the next: with
// two, a load brings the next two candidates, and both are tested while the one after is on its
// way. Adding a position costs two stores, so the positions inside a long match are cheap to
// skip.
class HashChainFinder {
 public:
  HashChainFinder(int dictionaryBytes, int hashBits, int depth, int niceLength)
      : dictionaryBytes_(dictionaryBytes),
        hashBits_(hashBits),
        depth_(depth),
        niceLength_(niceLength),
        mask_(2 * dictionaryBytes - 1),
        heads_(1u << hashBits, Links{kEmpty, kEmpty}),
        links_(2 * dictionaryBytes, Links{kEmpty, kEmpty}) {}

  // Matches longer than `longerThan` (at least 2) at pos, each longer than the one before, into
  // out; returns their count. `lowest` is the first position a match may start at; maxLength at
  // least 3. Adds pos to its chain.
  // Inlined, as the search of every position is: a call would cost more than the test that often
  // ends it.
  [[gnu::always_inline]] int find(const uint8_t* data, int pos, int lowest, int maxLength,
                                  Match* out, int longerThan = 2) {
    return findWithDepth(data, pos, lowest, maxLength, depth_, out, longerThan);
  }

  // The match of 3 at the nearest candidate alone, where a short match is to be found.
  int findNearest(const uint8_t* data, int pos, int lowest, int /*maxLength*/, Match* out,
                  int longerThan = 2) {
    const int cand = link(data, pos).nearer;
    if (longerThan >= 3 || cand < std::max(lowest, pos - dictionaryBytes_)) return 0;
    if (load3(data + cand) != load3(data + pos)) return 0;
    out[0] = {3, pos - cand};
    return 1;
  }

  [[gnu::always_inline]] int findWithDepth(const uint8_t* data, int pos, int lowest, int maxLength,
                                           int depth, Match* out, int longerThan = 2) {
    // Locals throughout: the stores into the tables are of int and could otherwise alias every
    // int member, which the compiler would then read again after each of them.
    const Links* const links = links_.data();
    const unsigned mask = static_cast<unsigned>(mask_);
    lowest = std::max(lowest, pos - dictionaryBytes_);
    // A match longer than longerThan holds the three bytes that end at its byte longerThan. Where
    // those occur too late to begin a match within reach, only a match nearer than their offset
    // could be longer, and the nearest candidate shows whether there is one: the search is over
    // before it starts. Inside a long match, where only a longer one is looked for, that spares
    // many of the deep walks that would find nothing.
    const int offset = longerThan - 2;
    const int latest = heads_[hash3(data + pos + offset, hashBits_)].nearer;
    Links next = link(data, pos);
    if ((latest - offset < lowest) & (next.nearer < pos - offset)) return 0;
    const int enough = std::min(niceLength_, maxLength);
    const uint8_t* const here = data + pos;
    int best = longerThan;
    if (best >= maxLength) return 0;
    uint8_t ahead = here[best];
    // A candidate's byte at the best length so far is probe[cand].
    const uint8_t* probe = data + best;
    int count = 0;
    // The byte just past the best so far must agree, or a candidate cannot be longer. A
    // candidate of another hash that gets past it falls short of 3 in the compare.
    //
    // A match longer than a new best holds the three bytes that end at the best's length, as
    // above, and so lies on their chain too, at that offset: once the walk has passed the
    // distances at which a match could overlap them, the chain that is followed on can be
    // either. Where they occur too late, nothing further on can be longer; where their latest
    // occurrence lies beyond the candidate just met, their chain skips what this one would
    // still walk through. On that chain every candidate agrees at the best's length, and the
    // first byte is the one to test instead.
    int shift = 0;  // the offset of the three bytes whose chain is walked
    enum Visit { kGoOn, kDone, kSwitched };
    auto visit = [&](int cand) {
      // Within reach a position is never negative: read as unsigned, it needs no widening.
      if (probe[static_cast<unsigned>(cand)] != ahead) return kGoOn;
      const int length = matchLength(data + cand, here, 0, maxLength);
      if (length <= best) return kGoOn;
      best = length;
      out[count++] = {length, pos - cand};
      if (length >= enough) return kDone;
      ahead = here[best];
      probe = data + best;
      if (pos - cand < best - 2) return kGoOn;
      const int latestEnd = heads_[hash3(here + best - 2, hashBits_)].nearer;
      const int latestStart = latestEnd - (best - 2);
      if (latestStart < lowest) return kDone;
      if (latestStart >= cand) return kGoOn;
      shift = best - 2;
      next = {latestEnd, links[static_cast<unsigned>(latestEnd) & mask].nearer};
      ahead = here[0];
      probe = data;
      return kSwitched;
    };
    // The chain holds the positions of the three bytes at `shift`, the candidates lie that far
    // before them. A link of a position out of reach may be stale, but the walk ends at that
    // position, before it would follow the link.
    while (depth >= 2) {
      if (next.nearer - shift < lowest) return count;
      Visit v = visit(next.nearer - shift);
      --depth;
      if (v == kDone) return count;
      if (v == kSwitched) continue;
      if (next.further - shift < lowest) return count;
      v = visit(next.further - shift);
      --depth;
      if (v == kDone) return count;
      if (v == kSwitched) continue;
      next = links[next.further & mask];
    }
    if (depth == 1 && next.nearer - shift >= lowest) visit(next.nearer - shift);
    return count;
  }

  // Adds pos without searching.
  void insert(const uint8_t* data, int pos, int /*lowest*/, int /*maxLength*/) { link(data, pos); }

  void clear() {
    std::fill(heads_.begin(), heads_.end(), Links{kEmpty, kEmpty});
    std::fill(links_.begin(), links_.end(), Links{kEmpty, kEmpty});
  }

  void rebase(int shift) {
    for (std::vector<Links>* table : {&heads_, &links_}) {
      for (Links& l : *table) {
        l.nearer = l.nearer >= shift ? l.nearer - shift : kEmpty;
        l.further = l.further >= shift ? l.further - shift : kEmpty;
      }
    }
  }

 private:
  struct Links {
    int nearer;   // the previous position of the same hash
    int further;  // the one before that
  };

  // Adds pos to its chain; returns its links. A hash keeps its two latest positions, so that
  // the links of a new one are read in one load, not in two one after the other.
  Links link(const uint8_t* data, int pos) {
    Links& head = heads_[hash3(data + pos, hashBits_)];
    const Links l = head;
    head = {pos, l.nearer};
    links_[pos & mask_] = l;
    return l;
  }

  int dictionaryBytes_;
  int hashBits_;
  int depth_;
  int niceLength_;
  int mask_;
  std::vector<Links> heads_;  // the latest position of each hash, and the one before
  std::vector<Links> links_;
};

// A binary search tree per hash of three bytes, of the positions within reach ordered by the
// bytes that follow them, newest at the root. Adding a position is a search: the new position
// becomes the root and the path it walked is split around it. Walking down meets older and
// older positions whose bytes agree longer and longer with the new one, so the first position
// met with each length is the nearest with that length in the whole dictionary, however long
// the chain of equal hashes: what a hash chain finds only when it walks to its end.
//
// The tree compares at most niceLength bytes; a position that agrees that far replaces the
// older one in the tree, and its match is measured on to maxLength.
class BinaryTreeFinder {
 public:
  BinaryTreeFinder(int dictionaryBytes, int hashBits, int depth, int niceLength)
      : dictionaryBytes_(dictionaryBytes),
        hashBits_(hashBits),
        depth_(depth),
        niceLength_(niceLength),
        mask_(2 * dictionaryBytes - 1),
        head_(1u << hashBits, kEmpty),
        children_(2 * 2 * dictionaryBytes, kEmpty) {}

  int find(const uint8_t* data, int pos, int lowest, int maxLength, Match* out,
           int longerThan = 2) {
    return walk<true>(data, pos, lowest, maxLength, out, longerThan);
  }
  // Adding a position walks the tree anyway, and a shorter walk would cut it: the same as find.
  int findNearest(const uint8_t* data, int pos, int lowest, int maxLength, Match* out,
                  int longerThan = 2) {
    return walk<true>(data, pos, lowest, maxLength, out, longerThan);
  }
  void insert(const uint8_t* data, int pos, int lowest, int maxLength) {
    walk<false>(data, pos, lowest, maxLength, nullptr, 2);
  }

  void rebase(int shift) {
    rebasePositions(head_, shift);
    rebasePositions(children_, shift);
  }
  void clear() {
    std::fill(head_.begin(), head_.end(), kEmpty);
    std::fill(children_.begin(), children_.end(), kEmpty);
  }

 private:
  // children_[2 * slot] is a position's smaller side, children_[2 * slot + 1] its larger.
  template <bool kReport>
  int walk(const uint8_t* data, int pos, int lowest, int maxLength, Match* out, int longerThan) {
    // Locals throughout: the tree's stores are of int, and could otherwise alias every int
    // member, which the compiler would then read again after each of them.
    int* const children = children_.data();
    const unsigned mask = static_cast<unsigned>(mask_);
    int& head = head_[hash3(data + pos, hashBits_)];
    int cand = head;
    head = pos;
    lowest = std::max(lowest, pos - dictionaryBytes_);
    const int limit = std::min(niceLength_, maxLength);
    const uint8_t* const here = data + pos;
    // Where the next position found smaller, or larger, than pos is to be linked.
    unsigned smallerSlot = 2 * (pos & mask);
    unsigned largerSlot = smallerSlot + 1;
    int smallerLength = 0;
    int largerLength = 0;
    int best = longerThan;
    int count = 0;
    for (int depth = depth_;; --depth) {
      if (cand < lowest || depth == 0) {
        children[smallerSlot] = kEmpty;
        children[largerSlot] = kEmpty;
        break;
      }
      const uint8_t* const there = data + cand;
      int length = matchLength(there, here, std::min(smallerLength, largerLength), limit);
      const unsigned node = 2 * (cand & mask);
      if (length == limit) {
        if (kReport && length < maxLength) length = matchLength(there, here, length, maxLength);
        if (kReport && length > best) out[count++] = {length, pos - cand};
        // pos takes cand's place: cand's subtrees hang from pos now.
        children[smallerSlot] = children[node];
        children[largerSlot] = children[node + 1];
        break;
      }
      if (kReport && length > best) {
        best = length;
        out[count++] = {length, pos - cand};
      }
      // Which way is as good as a coin toss, so it is chosen without a branch.
      const unsigned less = there[length] < here[length];
      const unsigned pick = 0u - less;
      children[(smallerSlot & pick) | (largerSlot & ~pick)] = cand;
      const unsigned next = node + less;
      smallerSlot = (next & pick) | (smallerSlot & ~pick);
      largerSlot = (largerSlot & pick) | (next & ~pick);
      smallerLength = less ? length : smallerLength;
      largerLength = less ? largerLength : length;
      cand = children[next];
    }
    return count;
  }

  int dictionaryBytes_;
  int hashBits_;
  int depth_;
  int niceLength_;
  int mask_;
  std::vector<int> head_;
  std::vector<int> children_;
};

}  // namespace dcl::detail
