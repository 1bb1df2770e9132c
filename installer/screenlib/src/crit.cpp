/*
 * Answers DOS critical errors with a code that the program picked earlier through critSetAnswer.
 * The answer can be set before or after critInstall, because the handler reads it afresh at each
 * error.
 */
#include "screenlib/crit.h"

#include "pc/dos.h"
#include "screenlib/workmem.h"

namespace {

struct CritState {
  bool installed = false;
  uint8_t answer = kCritIgnore;
};
CritState c;

// Interrupt 24h: DOS asks what to do about a critical error; the program decided beforehand.
int criticalError(int /*errorCode*/) {
  return c.answer;
}

}  // namespace

void critInstall() {
  if (c.installed) return;
  // Handler and state are locked before DOS can call them, since interrupt-time code must not
  // cause a page fault.
  lockRegionOrExit(reinterpret_cast<const void*>(&criticalError), 64);
  lockRegionOrExit(&c, sizeof c);
  pc::dos::setCriticalErrorHandler(&criticalError);
  c.installed = true;
}

void critRemove() {
  if (!c.installed) return;
  pc::dos::setCriticalErrorHandler(nullptr);
  unlockRegion(&c, sizeof c);
  unlockRegion(reinterpret_cast<const void*>(&criticalError), 64);
  c.installed = false;
}

bool critInstalled() {
  return c.installed;
}

void critSetAnswer(uint8_t code) {
  c.answer = code;
}

uint8_t critGetAnswer() {
  return c.answer;
}

void critResetForTest() {
  if (c.installed) pc::dos::setCriticalErrorHandler(nullptr);
  c = CritState{};
}
