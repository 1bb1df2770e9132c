#pragma once

// What the library's modules share among themselves and nobody else sees.

#include <cstdint>
#include <string_view>

namespace screenlib::detail {

// What a stop puts back before it prints its message.
enum StopRestore : unsigned {
  kRestoreText = 1u << 0,
  kRestoreKeyboard = 1u << 1,
  kReleaseWorkMem = 1u << 2,
};

// Puts back what `restore` names, prints `message` on the text console and ends the program.
[[noreturn]] void stop(std::string_view message, int exitCode, unsigned restore);

// The read-failure stop shared by dosRead and the whole-file loads.
[[noreturn]] void stopOnReadError(int dosError);

// The load directory and `name` joined into dosLoadPath; returns its text.
const char* buildLoadPath(const char* name);

// Clipped transfer between the frame and a memory area (images and blocks).
struct Transfer {
  int32_t frameOffset;  // of the first frame pixel
  int32_t memOffset;    // of the first memory byte
  int32_t w;
  int32_t h;
  int32_t memStride;  // w + skip after clipping
};
bool clipTransfer(int32_t x, int32_t y, int32_t w, int32_t h, int32_t skip, Transfer& out);

}  // namespace screenlib::detail
