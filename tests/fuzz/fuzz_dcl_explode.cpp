// Any bytes as a DCL stream: explode must return one of its result codes without touching
// memory outside its buffers, however the input is cut into reads.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dcl/explode.h"

namespace {

struct Feed {
  const uint8_t* data;
  std::size_t left;
  unsigned piece;
  std::size_t produced;
};

unsigned readFeed(char* buffer, unsigned* size, void* param) {
  auto* f = static_cast<Feed*>(param);
  std::size_t n = *size < f->piece ? *size : f->piece;
  if (n > f->left) n = f->left;
  std::memcpy(buffer, f->data, n);
  f->data += n;
  f->left -= n;
  *size = static_cast<unsigned>(n);
  return static_cast<unsigned>(n);
}

void writeFeed(char* buffer, unsigned* size, void* param) {
  auto* f = static_cast<Feed*>(param);
  // Touch every byte handed over, so that the sanitizer sees a bad range.
  unsigned sum = 0;
  for (unsigned i = 0; i < *size; ++i) sum += static_cast<unsigned char>(buffer[i]);
  f->produced += *size + (sum & 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The first byte chooses how the stream is cut into reads.
  if (size == 0) return 0;
  const unsigned piece = 1u + data[0] * 7u;
  Feed feed{data + 1, size - 1, piece, 0};
  static char work[dcl::kExplodeWorkAreaBytes];
  const int result = dcl::explode(readFeed, writeFeed, work, &feed);
  if (result < dcl::kExplodeOk || result > dcl::kExplodeInvalidCode) std::abort();
  return 0;
}
