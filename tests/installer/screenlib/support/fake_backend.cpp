/*
 * Text written to the fake's console is kept in a string for the tests and copied to stderr.
 * Installing a fake resets the library around the swap.
 */
#include "fake_backend.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "screenlib/screenlib.h"

namespace screenlib_test {

void FakeBackend::consoleWrite(std::string_view text) {
  if (traceStateOnConsole) {
    const std::string state =
        "[mode " + std::to_string(mode) + ", keyboard " +
        (keyboard == nullptr ? "BIOS" : "handler") + "][presents " +
        std::to_string(presents.size()) + ", pixels of 245 shown " +
        std::to_string(std::count(lastPresented.begin(), lastPresented.end(), 245)) + "]";
    std::fwrite(state.data(), 1, state.size(), stderr);
  }
  console.append(text);
  // Stops end the process: their message has to reach the death test's stderr.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

FakeBackend& installFakeBackend() {
  auto fake = std::make_unique<FakeBackend>();
  // Taken before the move empties the pointer; the object itself does not move.
  FakeBackend& ref = *fake;
  // This reset runs while the old backend is still installed, so it is skipped when there is none.
  if (pc::hasBackend()) screenlibResetForTest();
  pc::installBackend(std::move(fake));
  screenlibResetForTest();
  return ref;
}

}  // namespace screenlib_test
