/*
 * Runs the modules' test resets one after another, with work memory freed last.
 */
#include "screenlib/screenlib.h"

void screenlibResetForTest() {
  kbdResetForTest();
  critResetForTest();
  mouseResetForTest();
  fontResetForTest();
  palResetForTest();
  gfxResetForTest();
  scrResetForTest();
  dosResetForTest();
  workMemResetForTest();
}
