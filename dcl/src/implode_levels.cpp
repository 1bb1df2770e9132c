#include "implode_levels.h"

#include <algorithm>
#include <array>

#include "codes.h"
#include "dcl/implode.h"

namespace dcl::detail {

// Chosen by measurement on C headers and on programs (the benchmark's corpora): each level a
// step of speed against size. The default, 6, is the fastest setting found whose output is no
// larger than the encoder's before it had levels (hash chains 32 deep, the cheapest path at
// every position) with every dictionary size and literal mode; 9 searches the whole dictionary.
LevelParams levelParams(int level) {
  static constexpr std::array<LevelParams, 9> kLevels = {{
      {Finder::kHashChain, Parser::kLazy, 12, 4, 16, 8, false},
      {Finder::kHashChain, Parser::kLazy, 12, 8, 32, 8, false},
      {Finder::kHashChain, Parser::kLazy, 13, 16, 64, 16, true},
      {Finder::kHashChain, Parser::kCheapestPath, 13, 8, 16, 0, false},
      {Finder::kHashChain, Parser::kCheapestPath, 13, 16, 32, 0, false},
      {Finder::kHashChain, Parser::kCheapestPath, 15, 48, 56, 0, false},
      {Finder::kHashChain, Parser::kCheapestPath, 13, 128, 128, 0, false},
      {Finder::kBinaryTree, Parser::kCheapestPath, 13, 4096, 128, 0, false},
      {Finder::kBinaryTree, Parser::kCheapestPath, 13, 4096, kMaxMatch, 0, false},
  }};
  return kLevels[std::clamp(level, kFastestLevel, kBestLevel) - 1];
}

}  // namespace dcl::detail
