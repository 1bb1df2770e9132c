// The palette file of the CD ("palette  =") as the screen library loads it from the load
// directory, in either of its forms, and the fade to it from the screen's current palette.
//
// Input: byte 0 gives the fade's steps (its low four bits), the rest is the file. A file that
// is neither 768 bytes nor long enough for the form with a header stops the program by design
// and is not loaded.

#include <cstdint>
#include <cstring>

#include "fuzz_machine.h"
#include "screenlib/screenlib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int32_t steps = data[0] & 15;
  const uint8_t* file = data + 1;
  const std::size_t fileBytes = size - 1;
  const bool plain = fileBytes == kPalBytes;
  if (!plain && fileBytes < 8 + kPalBytes) return 0;

  fuzz_support::startMachine();
  screenlibResetForTest();
  dosSetLoadDirectory("D:\\INSTALL");
  fuzz_support::writeFile('D', "INSTALL/TARNIX.PAL", std::span<const uint8_t>(file, fileBytes));

  uint8_t* palette = palLoad("TARNIX.PAL", nullptr);
  for (int i = 0; i < kPalBytes; ++i) {
    const uint8_t expected = plain ? file[i] : static_cast<uint8_t>(file[8 + i] >> 2);
    if (palette[i] != expected) __builtin_trap();
  }
  uint8_t black[kPalBytes] = {};
  palSet(black);
  palFade(palette, steps);
  uint8_t shown[kPalBytes];
  palGet(shown);
  const uint8_t* expected = steps == 0 ? black : palette;
  if (std::memcmp(shown, expected, kPalBytes) != 0) __builtin_trap();
  palSet(black);
  dosFreeBlock(palette);
  return 0;
}
