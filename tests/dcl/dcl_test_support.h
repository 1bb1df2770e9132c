#pragma once

// Runs explode over bytes in memory, feeding it in pieces of a chosen size so that the decoder's
// refills are exercised at every boundary.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dcl/explode.h"

namespace dcl::testing {

struct Exploded {
  int result = -1;
  std::vector<uint8_t> bytes;
  int reads = 0;
  int readsAfterEnd = 0;
};

inline Exploded explodeBytes(const std::vector<uint8_t>& stream, unsigned piece = 1u << 20) {
  struct Io {
    const std::vector<uint8_t>* in;
    std::size_t pos;
    unsigned piece;
    Exploded* out;
    bool ended;
  };
  Exploded out;
  Io io{&stream, 0, piece, &out, false};
  auto read = [](char* buffer, unsigned* size, void* param) -> unsigned {
    auto* io = static_cast<Io*>(param);
    ++io->out->reads;
    if (io->ended) ++io->out->readsAfterEnd;
    const std::size_t n = std::min<std::size_t>({*size, io->piece, io->in->size() - io->pos});
    if (n > 0) std::memcpy(buffer, io->in->data() + io->pos, n);
    io->pos += n;
    *size = static_cast<unsigned>(n);
    if (n == 0) io->ended = true;
    return static_cast<unsigned>(n);
  };
  auto write = [](char* buffer, unsigned* size, void* param) {
    auto* io = static_cast<Io*>(param);
    io->out->bytes.insert(io->out->bytes.end(), buffer, buffer + *size);
  };
  alignas(8) static char work[kExplodeWorkAreaBytes + 1];
  // An odd address: the work area is only promised to be bytes.
  out.result = explode(read, write, work + 1, &io);
  return out;
}

}  // namespace dcl::testing
