/*
 * Loads palettes of 256 colours, writes them to the DAC and fades between them. A palette passed
 * to palSet becomes currentPalette, from which palFade takes its starting colours; the fade runs
 * on the fixed-point arrays in `p` and finishes through palSet, so its target becomes current in
 * turn.
 */
#include "screenlib/pal.h"

#include <array>
#include <cstring>
#include <new>
#include <string>

#include "internal.h"
#include "pc/backend.h"
#include "pc/dos.h"
#include "screenlib/dos.h"

// Points at the caller's bytes, not a copy, so that buffer must outlive its time as the current
// palette. Null means none has been set yet.
const uint8_t* currentPalette = nullptr;

namespace {

constexpr uint32_t kPalFileHeaderBytes = 8;

// The fade's running colours and steps, 16.16 fixed point.
struct PalState {
  std::array<int32_t, kPalBytes> fadeCurrent{};
  std::array<int32_t, kPalBytes> fadeStep{};
};
PalState p;

void writeFadeFrame() {
  std::array<uint8_t, kPalBytes> rgb;
  for (int i = 0; i < kPalBytes; ++i) rgb[i] = static_cast<uint8_t>(p.fadeCurrent[i] >> 16);
  pc::backend().dacWrite(0, rgb.data(), 256);
}

}  // namespace

// With a null `dest` the result comes from new[] and belongs to the caller; otherwise `dest` must
// have room for kPalBytes. Failures end the program, so null is never returned.
uint8_t* palLoad(const char* name, uint8_t* dest) {
  using namespace screenlib::detail;
  const char* path = buildLoadPath(name);
  const int handle = pc::dos::open(path, pc::dos::OpenMode::kRead);
  if (handle <= 0) {
    stop(std::string("DOS: File not found: ") + path + "\r\n", 1, kRestoreText | kRestoreKeyboard);
  }
  const int64_t size = pc::dos::seek(handle, 0, pc::dos::SeekFrom::kEnd);
  pc::dos::seek(handle, 0, pc::dos::SeekFrom::kStart);
  const bool plain = size == kPalBytes;
  // Anything but the plain 768 bytes is the form with a header and 8-bit components; one
  // that is too short for that would leave part of the palette undefined.
  if (!plain && size < static_cast<int64_t>(kPalFileHeaderBytes + kPalBytes)) {
    pc::dos::close(handle);
    stop(std::string("PAL: Damaged palette file: ") + path + "\r\n", 1,
         kRestoreText | kRestoreKeyboard);
  }
  std::array<uint8_t, kPalFileHeaderBytes + kPalBytes> raw;
  const uint32_t want = plain ? kPalBytes : static_cast<uint32_t>(raw.size());
  int error = 0;
  const int32_t got = pc::dos::read(handle, raw.data(), want, &error);
  // Closed before the result is checked, so the stops below leave no open handle.
  pc::dos::close(handle);
  if (got < 0) stopOnReadError(error);
  if (static_cast<uint32_t>(got) != want) {
    stop(std::string("PAL: Damaged palette file: ") + path + "\r\n", 1,
         kRestoreText | kRestoreKeyboard);
  }
  uint8_t* out = dest;
  if (out == nullptr) {
    out = new (std::nothrow) uint8_t[kPalBytes];
    if (out == nullptr) {
      stop(std::string("DOS: Out of memory loading file: ") + path + "\r\n", 1,
           kRestoreText | kRestoreKeyboard);
    }
  }
  if (plain) {
    std::memcpy(out, raw.data(), kPalBytes);
  } else {
    // Brings 8-bit components down to the DAC's 6 bits: 255 becomes 63.
    for (int i = 0; i < kPalBytes; ++i) out[i] = raw[kPalFileHeaderBytes + i] >> 2;
  }
  return out;
}

void palSet(const uint8_t* palette) {
  auto& pcb = pc::backend();
  pcb.waitRetraceStart();
  pcb.dacWrite(0, palette, 256);
  currentPalette = palette;
}

void palGet(uint8_t* dest) {
  pc::backend().dacRead(0, dest, 256);
}

// With zero or negative `steps` nothing happens, and the target is not set either.
void palFade(const uint8_t* target, int32_t steps) {
  if (steps <= 0) return;
  std::array<uint8_t, kPalBytes> hardware;
  const uint8_t* source = currentPalette;
  if (source == nullptr) {
    palGet(hardware.data());
    source = hardware.data();
  }
  for (int i = 0; i < kPalBytes; ++i) {
    p.fadeCurrent[i] = static_cast<int32_t>(source[i]) * 65536;
    p.fadeStep[i] = (static_cast<int32_t>(target[i]) * 65536 - p.fadeCurrent[i]) / steps;
  }
  auto& pcb = pc::backend();
  // Each frame is written before the step is added, so the first shows the source colours. From 0
  // to 63 in 4 steps the frames show 0, 15, 31 and 47, and palSet then writes the exact 63.
  for (int32_t n = 0; n < steps; ++n) {
    pcb.waitRetraceStart();
    writeFadeFrame();
    for (int i = 0; i < kPalBytes; ++i) p.fadeCurrent[i] += p.fadeStep[i];
  }
  palSet(target);
}

void palResetForTest() {
  currentPalette = nullptr;
  p = PalState{};
}
