#pragma once

// The encoder's work on one block: its bytes lie in a buffer after the history they may refer
// to, the finders hold the positions before them, and the block's tokens go out as bits. The
// stream encoder keeps one of these over a buffer that slides; each block worker keeps its own,
// started afresh for every block.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "bit_writer.h"
#include "block_costs.h"
#include "dcl/implode.h"
#include "implode_levels.h"
#include "match_finders.h"

namespace dcl::detail {

// Bytes encoded together: the cheapest path is found over one block at a time.
inline constexpr int kBlockBytes = 1 << 16;

// What a parse leaves behind at a block's end. The last two positions need the next block's
// first byte before they can be added to the finders: the next block adds those the parse did
// not skip. The lazy parse skips them when a match covers them, and a search two bytes before
// the end records that position's pair without adding it to the finder.
struct BlockEnd {
  int unadded = 2;              // of the last two positions, those the next block adds
  bool pairBeforeLast = false;  // the pair two bytes before the end is in the pair table
  bool operator==(const BlockEnd&) const = default;
};

// Its parts are open to the stream encoder and the block workers, which set up the buffer and
// the positions around the parse.
struct BlockCoder {
  BlockCoder(LiteralMode mode, int dictionaryBytes, const LevelParams& params, int bufferBytes);

  // Encodes [blockBegin, end) into `out`; the finders must hold the positions before
  // `nextInsert`. The bytes after `fill` become the compare pad.
  void parseBlock(int end);
  // The same, where the bytes after `fill` must stay as they are: reads past it see them, but no
  // result depends on what they are.
  void parseKeepingWhatFollows(int end);
  // Adds the positions before `end` to the finders, as far as `fill` allows.
  void insertUpTo(int end);
  // Records the pair at pos alone, as a search at the last position but one does.
  void insertPairOnly(int pos) { pairs.insert(buffer.data(), pos); }
  // What the parse of a block that ended at `end` left behind; at once after that parse.
  BlockEnd blockEnd(int end) const;
  // Forgets every position: the finders start again as for a stream's first block.
  void clearTables();
  // Keeps the last dictionary's worth of bytes before `fill` as history, at the front.
  void slide();

  int blockStart() const { return blockBegin; }
  template <class FinderT>
  void insertUpTo(FinderT& finder, int end);
  template <class FinderT>
  void parseCheapest(FinderT& finder, int end);
  template <class FinderT>
  void parseLazy(FinderT& finder, int end);
  void emitPath(int count);
  void putLiteral(uint8_t b);
  void putMatch(int length, int distance);

  // Most matches a finder reports at one position: one per length from 3 up.
  static constexpr int kMaxMatchesAtOnce = kMaxMatch - 2;

  LiteralMode mode;
  int dictionaryBytes;
  int dictionaryBits;  // the low distance bits of matches longer than 2
  LevelParams params;

  // The last dictionary's worth of history, then the blocks, from `blockBegin`. Positions below
  // `firstValid` hold nothing.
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
};

// The end-of-stream code, and the last byte filled up.
void putEndOfStream(BitWriter& out);

}  // namespace dcl::detail
