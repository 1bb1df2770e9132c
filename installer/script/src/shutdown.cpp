/*
 * Ends the installer and holds the helpers that end it when memory or an image is missing.
 * ShutDown restores the machine step by step, and stopInstaller runs it before printing its
 * message, so AllocateOrExit and LoadImageFile do not return after such a failure.
 */
#include "script/shutdown.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/backend.h"
#include "pc/dos.h"
#include "screenlib/crit.h"
#include "screenlib/dos.h"
#include "screenlib/gfx.h"
#include "screenlib/img.h"
#include "screenlib/kbd.h"
#include "screenlib/scr.h"
#include "screenlib/workmem.h"
#include "script/values.h"

void ShutDown() {
  scrOff();
  gfxRestoreText();
  workMemFree();
  kbdRemove();
  if (!exitDirectory.empty()) ChangeDirectory(exitDirectory.c_str());
  critRemove();
}

void stopInstaller(int exitCode, const char* format, ...) {
  ShutDown();
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf only measures the text and uses up args, so the second one, which writes
  // it, needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string message(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(message.data(), message.size() + 1, format, again);
  va_end(again);
  pc::backend().consoleWrite(message);
  pc::terminate(exitCode);
}

void* AllocateOrExit(uint32_t size) {
  // malloc(0) may return null, which would be taken for a lack of memory.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block)
    stopInstaller(1, "Error: Unable to allocate %ld bytes of memory\n\n", static_cast<long>(size));
  return block;
}

uint8_t* LoadImageFile(const char* name, uint8_t* destination) {
  base::FixedText<159> joined(dosLoadDirectory.view());
  joined.append(name);
  if (dosFileMissing(joined.c_str())) {
    stopInstaller(255, "\nLOADFILE, Error: Unable to locate \"%s\"\n", joined.c_str());
  }
  uint8_t* image = dosLoadFile(name, destination);
  if (!imgValidate(image, dosLoadedBytes)) {
    stopInstaller(255, "\nLOADFILE, Error: Damaged image \"%s\"\n", joined.c_str());
  }
  return image;
}

int ChangeDirectory(const char* path) {
  if (!pc::dos::changeDirectory(path)) return 0;
  if (path[0] != '\0' && path[1] == ':') {
    // Drives count from 1 for A: "c:\GAME" gives 'C' (67) - 64 = 3, and getCurrentDirectory turns
    // 3 back into C.
    pc::dos::setCurrentDrive(std::toupper(static_cast<unsigned char>(path[0])) - 64);
  }
  return 1;
}

void getCurrentDirectory(char* out, int capacity) {
  const int drive = pc::dos::currentDrive();
  std::snprintf(out, static_cast<std::size_t>(capacity), "%c:\\%s", 'A' + drive - 1,
                pc::dos::currentDirectory(0).c_str());
}
