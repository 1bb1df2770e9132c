#include "engine/make_directories.h"

#include <cstring>

#include "base/fixed_text.h"
#include "pc/dos.h"
#include "screenlib/crit.h"
#include "script/shutdown.h"

int probePending = 0;

int MakeDirectories(const char* path) {
  const uint8_t rememberedAnswer = critGetAnswer();
  // A drive that is not ready or is write-protected must answer at once, not prompt.
  critSetAnswer(kCritIgnore);
  char remembered[128];
  getCurrentDirectory(remembered, sizeof remembered);

  const std::size_t length = std::strlen(path);
  int ok = 1;
  if (probePending == 1 && length == 3) {
    ok = 0;
    base::FixedText<159> probe;
    probe.format("%s16061973.cpr", path);
    if (pc::dos::makeDirectory(probe.view()) && pc::dos::removeDirectory(probe.view())) {
      ok = 1;
      probePending = 0;
    }
  }

  // Existence is tested by changing into a directory, so a present directory counts even on a
  // medium that cannot be written.
  std::size_t i = 3;
  while (ok == 1 && i < length) {
    while (i < length && path[i] != '\\') ++i;
    const std::string_view prefix(path, i);
    ++i;
    if (!pc::dos::changeDirectory(prefix) && !pc::dos::makeDirectory(prefix)) ok = 0;
  }

  critSetAnswer(rememberedAnswer);
  ChangeDirectory(remembered);
  return ok;
}

void resetDirectoriesForTest() {
  probePending = 0;
}
