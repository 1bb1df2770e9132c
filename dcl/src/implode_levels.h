#pragma once

// What each compression level of the encoder does: which match finder, how far it searches,
// and how the matches are chosen.

namespace dcl::detail {

enum class Finder { kHashChain, kBinaryTree };
enum class Parser { kLazy, kCheapestPath };

struct LevelParams {
  Finder finder;
  Parser parser;
  int hashBits;
  // Positions compared at most per search.
  int depth;
  // A match this long ends the search and is taken as it is.
  int niceLength;
  // Lazy parsing: a match this long waiting to be taken needs only a quarter of the search.
  int goodLength;
  bool lazy;
};

LevelParams levelParams(int level);

}  // namespace dcl::detail
