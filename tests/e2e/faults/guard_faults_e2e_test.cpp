// Guard files that the installer did not write: one of no bytes and one of 10,000. The lock is
// on for both; it comes off only with the whole password the file holds (of a long file, its
// first 79 bytes, more than the password field takes), and nothing but the guard file itself
// ever changes.

#include <string>
#include <vector>

#include "fault_fixture.h"

namespace {

using faults::FaultMachine;
namespace fs = std::filesystem;

std::string GuardScript() {
  std::string script = faults::kSettings;
  const std::string at = "#set sourcepath=\n";
  script.replace(script.find(at), at.size(), at + "#set path=C:\\TARNIX\n");
  return script;
}

// A long password of letters and digits, as a user could type it.
std::string LongGuardFile() {
  std::string bytes;
  for (std::size_t i = 0; i < 10000; ++i) bytes += "abcdefghijklmnopqrstuvwxyz0123456789"[i % 36];
  return bytes;
}

constexpr int kLockItem = 1;
constexpr int kUnlockItem = 2;

TEST(GuardFaultsE2e, GuardFilesOfNoBytesAndOf10000Bytes) {
  struct Case {
    const char* what;
    std::string file;
    int item;
    std::string typed;  // empty: Enter alone
    const char* answer;
    bool removed;
  };
  const std::string longFile = LongGuardFile();
  const Case cases[] = {
      {"empty file, Lock", "", kLockItem, "", "The lock is on already", false},
      {"empty file, a typed password", "", kUnlockItem, "secret", "Wrong password", false},
      {"empty file, an empty entry", "", kUnlockItem, "", "The lock is off", true},
      {"10,000 bytes, Lock", longFile, kLockItem, "", "The lock is on already", false},
      // The field ends after 9 characters of the fixture's font; a beginning of the password
      // is not the password.
      {"10,000 bytes, its first bytes", longFile, kUnlockItem, longFile.substr(0, 9),
       "Wrong password", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultMachine m(GuardScript());
    m.writeFile(m.installed("GUARD.DAT"), c.file);
    std::string input = std::string(faults::kToMenu) + faults::MenuItem(c.item);
    if (c.item == kUnlockItem) {
      if (!c.typed.empty()) input += "type " + c.typed + "\nwait 5\n";
      input += "press Enter\nwait 10\n";
    }
    input += "snap answer\npress Enter\nwait 10\n" + std::string(faults::kLeave);
    std::vector<std::string> outside;
    const auto r = m.runWatched({}, input, {"c/TARNIX/GUARD.DAT"}, outside);
    EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
    EXPECT_NE(r.console.find(faults::kMagic), std::string::npos) << r.console;
    EXPECT_EQ(m.screen("answer"), std::vector<std::string>{c.answer});
    EXPECT_EQ(outside, std::vector<std::string>{});
    EXPECT_EQ(fs::exists(m.installed("GUARD.DAT")), !c.removed);
    if (!c.removed) {
      EXPECT_EQ(e2e::readFile(m.installed("GUARD.DAT")), c.file);
    }
  }
}

}  // namespace
