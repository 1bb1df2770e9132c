/*
 * Manages one aligned work block, the two drawing tables, the region locks and a digit formatter.
 * The block is kept twice: w.block is the address to delete, workMem the aligned one for use. The
 * lock functions ignore the address and decide by length and w.failLocks alone.
 */
#include "screenlib/workmem.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "internal.h"
#include "pc/backend.h"

namespace {

constexpr uint32_t kWorkMemMinimum = 65536;
constexpr uintptr_t kWorkMemAlignment = 32;

constexpr std::array<uint32_t, 256> makeReplicated() {
  std::array<uint32_t, 256> t{};
  // Puts the colour in all four bytes: 0x2A gives 0x2A2A2A2A.
  for (uint32_t c = 0; c < 256; ++c) t[c] = c * 0x01010101u;
  return t;
}

constexpr std::array<uint32_t, 1023> makeReciprocals() {
  std::array<uint32_t, 1023> t{};
  // Entry 0 is set by hand because the loop's division cannot take it.
  t[0] = 65535;
  for (uint32_t n = 1; n < t.size(); ++n) t[n] = 65535 / n;
  return t;
}

struct WorkMemState {
  uint8_t* block = nullptr;
  bool failLocks = false;
};
WorkMemState w;

}  // namespace

uint8_t* workMem = nullptr;
// Both tables hold their values from the start, so no drawing depends on the order of
// start-up; workMemAlloc builds them again as its contract says.
std::array<uint32_t, 256> replicatedColour = makeReplicated();
std::array<uint32_t, 1023> reciprocalTable = makeReciprocals();

// Any earlier block is freed first, so old pointers into it become invalid.
void workMemAlloc(uint32_t size) {
  workMemFree();
  // The extra 32 bytes leave room to move the start up; the 64-bit sum cannot wrap for a huge
  // size.
  const uint64_t bytes =
      std::max<uint64_t>(static_cast<uint64_t>(size) + kWorkMemAlignment, kWorkMemMinimum);
  w.block = new (std::nothrow) uint8_t[bytes];
  if (w.block == nullptr) {
    using namespace screenlib::detail;
    stop("SYSTEM: Unable to allocate workMem.\n\r", 0, kRestoreKeyboard | kRestoreText);
  }
  const auto address = reinterpret_cast<uintptr_t>(w.block);
  // An address 8 past a boundary moves up 24; the outer remainder turns 32 into 0 when it is
  // already aligned.
  workMem = w.block + ((kWorkMemAlignment - address % kWorkMemAlignment) % kWorkMemAlignment);
  replicatedColour = makeReplicated();
  reciprocalTable = makeReciprocals();
}

void workMemFree() {
  delete[] w.block;
  w.block = nullptr;
  workMem = nullptr;
}

// The virtual PC keeps everything resident, so a lock only fails when a test asks it to.
int32_t lockRegion(const void* /*address*/, uint32_t length) {
  if (length == 0) return 0;
  if (w.failLocks) {
    pc::backend().consoleWrite("Uh oh.\n");
    return 1;
  }
  return 0;
}

int32_t unlockRegion(const void* /*address*/, uint32_t length) {
  if (length == 0) return 0;
  if (w.failLocks) {
    pc::backend().consoleWrite("Uh oh.\n");
    return 1;
  }
  return 0;
}

void lockRegionOrExit(const void* /*address*/, uint32_t length) {
  if (length == 0 || !w.failLocks) return;
  using namespace screenlib::detail;
  stop("SYSTEM: Unable to Lock Memory Region.\n\r", 0,
       kRestoreKeyboard | kRestoreText | kReleaseWorkMem);
}

void workMemFailLocksForTest(bool fail) {
  w.failLocks = fail;
}

// Writes exactly `n` digits, zero-padded and without a terminator: 7 with n = 3 gives 007, and
// 1234 gives 234. A minus sign takes one more byte.
void numToDigits(int32_t value, char* dest, int32_t n) {
  int64_t v = value;
  if (v < 0) {
    *dest++ = '-';
    v = -v;
  }
  for (int32_t i = n - 1; i >= 0; --i) {
    dest[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

void workMemResetForTest() {
  // Must come before `w` is overwritten, or the block's address would be lost.
  workMemFree();
  w = WorkMemState{};
  replicatedColour = makeReplicated();
  reciprocalTable = makeReciprocals();
}
