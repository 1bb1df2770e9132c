#include <string>

#include "internal.h"
#include "pc/backend.h"
#include "screenlib/font.h"
#include "screenlib/gfx.h"
#include "screenlib/kbd.h"
#include "screenlib/workmem.h"

namespace screenlib::detail {

namespace {
// Long enough to read a three-digit code.
constexpr int kReadErrorPauseMs = 2000;
constexpr uint8_t kReadErrorColour = 245;
}  // namespace

void stop(std::string_view message, int exitCode, unsigned restore) {
  if (restore & kRestoreKeyboard) kbdRemove();
  if (restore & kRestoreText) gfxRestoreText();
  if (restore & kReleaseWorkMem) workMemFree();
  pc::backend().consoleWrite(message);
  pc::terminate(exitCode);
}

void stopOnReadError(int dosError) {
  char digits[8] = {};
  numToDigits(dosError, digits, 3);
  if (gfxFrame != nullptr) {
    drawColour = kReadErrorColour;
    fontDrawText(10, 10, digits);
    gfxUpdate(0);
    pc::backend().sleepMs(kReadErrorPauseMs);
  }
  kbdRemove();
  gfxRestoreText();
  workMemFree();
  // On the text screen the code would otherwise be gone with the picture.
  pc::backend().consoleWrite(std::string("DOS: Read error ") + digits + "\r\n");
  pc::terminate(0);
}

}  // namespace screenlib::detail
