#include "engine/guard_lock.h"

#include <cstring>

#include "base/fixed_text.h"
#include "engine/destination_path.h"
#include "engine/ui.h"
#include "pc/dos.h"
#include "screenlib/dos.h"
#include "script/script.h"

namespace {

constexpr int kGuardTextChars = 79;
using GuardText = base::FixedText<kGuardTextChars>;

struct GuardLockState {
  GuardText filePath;
  GuardText directory;
  // The game reads the guard file as the password exactly as typed; the installer only ever
  // writes it there, never shows or logs it, and types it into a masked entry.
  GuardText storedPassword;
  GuardText enteredPassword;
  int guardOn = 0;
};

GuardLockState guard;

void askPassword(const char* topic, GuardText& password) {
  engineUi().askPassword(topic, password.data(), static_cast<int>(GuardText::kCapacity + 1));
}

// Writes the guard file whole or not at all: a file cut short would hold a different password
// from the one the user chose.
bool writeGuardFile(const GuardText& password) {
  const int32_t handle = dosCreate(guard.filePath.c_str());
  if (handle == 0) return false;
  const uint32_t length = static_cast<uint32_t>(password.size());
  const bool complete = dosWrite(handle, password.c_str(), length) == length;
  dosClose(handle);
  if (!complete) dosDelete(guard.filePath.c_str());
  return complete;
}

}  // namespace

int LoadGuardState() {
  guard.filePath.clear();
  guard.directory.clear();
  guard.storedPassword.clear();
  guard.enteredPassword.clear();

  const GuardText gameDirectory(GetVariable("path"));
  const GuardText guardFileName(GetNameFromScript("GuardFile="));
  // The lock creates and deletes this file: it has to be the game directory's own.
  if (leavesDestination(guardFileName.view())) {
    refuseOutsideName(guardFileName.view(), "The setting GuardFile=", gameDirectory.view());
  }
  guard.filePath.assign(gameDirectory.view());
  guard.filePath.push_back('\\');
  guard.filePath.append(guardFileName.view());
  const std::size_t lastBackslash = guard.filePath.view().rfind('\\');
  guard.directory.assign(guard.filePath.view().substr(0, lastBackslash));

  pc::dos::FindState search;
  pc::dos::FindData found;
  if (!pc::dos::findFirst(guard.directory.view(), pc::dos::kAttrDirectory, search, found)) return 1;

  if (const int32_t handle = dosOpen(guard.filePath.c_str()); handle != 0) {
    guard.guardOn = 1;
    char* password = guard.storedPassword.data();
    const uint32_t got = dosRead(handle, password, kGuardTextChars);
    password[got] = '\0';
    dosClose(handle);
  }
  return 0;
}

int GuardOn() {
  EngineUi& ui = engineUi();
  const int missing = LoadGuardState();
  if (missing == 0) ui.waitForRelease();
  if (missing == 1) {
    ui.showDialog("#dialog guardInstall\n");
  } else if (guard.guardOn == 1) {
    ui.showDialog("#dialog guardOnText1\n");
  } else {
    askPassword("guardOnText2", guard.storedPassword);
    // A file that cannot be written leaves the lock off, as it was.
    if (!guard.storedPassword.empty() && writeGuardFile(guard.storedPassword)) guard.guardOn = 1;
  }
  ui.waitForRelease();
  return 0;
}

int GuardOff() {
  EngineUi& ui = engineUi();
  if (LoadGuardState() == 0) ui.waitForRelease();
  if (guard.guardOn == 0) {
    ui.showDialog("#dialog guardOffText1\n");
  } else {
    askPassword("guardOffText2", guard.enteredPassword);
    if (equalsIgnoreCase(guard.storedPassword.c_str(), guard.enteredPassword.c_str())) {
      dosDelete(guard.filePath.c_str());
      ui.showDialog("#dialog guardPwd_Correct\n");
      guard.guardOn = 0;
    } else {
      ui.showDialog("#dialog guardPwd_InCorrect\n");
    }
  }
  ui.waitForRelease();
  return 0;
}

int guardIsOn() {
  return guard.guardOn;
}

void resetGuardLockForTest() {
  guard = GuardLockState{};
}
