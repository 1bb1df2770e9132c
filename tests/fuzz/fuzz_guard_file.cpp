// The guard file in the game directory, which the game and other tools may have written: any
// bytes, under any name the script's "GuardFile=" gives.
//
// Input: the "GuardFile=" value up to the first line feed (at most 100 bytes), then the file.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/destination_path.h"
#include "engine/guard_lock.h"
#include "fuzz_machine.h"
#include "pc/dos.h"
#include "screenlib/screenlib.h"
#include "script/script.h"
#include "script/values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  if (newline == std::string_view::npos || newline > 100) return 0;
  const std::string guardName(input.substr(0, newline));
  if (guardName.find('\0') != std::string::npos || guardName.find('\r') != std::string::npos) {
    return 0;
  }
  // A name that leaves the game directory is the stop that says so, a test of its own.
  if (leavesDestination(guardName)) return 0;
  const std::string_view content = input.substr(newline + 1);

  fuzz_support::startMachine();
  screenlibResetForTest();
  resetValuesForTest();
  resetGuardLockForTest();
  fuzz_support::writeFile('C', "TARNIX/GAME.EXE", std::string_view("game"));
  fuzz_support::writeFile(
      'D', "SCRIPT.TXT",
      fuzz_support::withCrLf("#set path=C:\\TARNIX\nGuardFile=" + guardName + "\n"));
  LoadScript("SCRIPT.TXT", scriptLines, 0);
  ParseVariables();

  // The file as an earlier run or another program left it, where the installer will look.
  base::FixedText<79> path(GetVariable("path"));
  path.push_back('\\');
  path.append(guardName);
  const int handle = pc::dos::create(path.view(), pc::dos::kAttrArchive);
  bool written = false;
  if (handle > 0) {
    written = pc::dos::write(handle, content.data(), static_cast<uint32_t>(content.size())) ==
              static_cast<int32_t>(content.size());
    pc::dos::close(handle);
  }

  const int missing = LoadGuardState();
  if (missing != 0 && missing != 1) __builtin_trap();
  // A guard file that is there, in a directory that is there, turns the lock on.
  if (written && missing == 0 && guardIsOn() != 1) __builtin_trap();
  if (!written && guardIsOn() != 0) __builtin_trap();

  if (handle > 0) pc::dos::remove(path.view());
  return 0;
}
