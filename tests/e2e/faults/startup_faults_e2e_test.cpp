// The settings file of an earlier installation at start-up: a source that cannot be reached
// asks for the CD in text mode, and Esc there ends the installer before anything is written.

#include <string>
#include <vector>

#include "fault_fixture.h"

namespace {

using faults::FaultMachine;
namespace fs = std::filesystem;

constexpr const char* kPrompt = "\aPlease insert the original cdrom and press a key.\n";

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(StartupFaultsE2e, EscAtTheMediaPromptEndsWith255AndChangesNothing) {
  struct Case {
    const char* what;
    const char* sourcepath;  // as the settings file holds it (AddToCDROMPath is "\")
    const char* input;
    std::size_t prompts;
  };
  const Case cases[] = {
      {"a drive that is not mapped", "e:\\", "press Esc\n", 1},
      {"a directory that is not on the CD", "d:\\gone\\", "press Esc\n", 1},
      {"a CD that is not inserted", "f:\\", "press Esc\n", 1},
      {"another key asks again", "e:\\", "press Space\npress Esc\n", 2},
      // Standard input is empty: its end counts as Esc.
      {"no key at all", "e:\\", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultMachine m;
    m.writeFile(m.cd() / "TARNIX.CFG", std::string("\r\n[tarnix]\r\ninstallpath=C:\\TARNIX\r\n"
                                                   "installtype=full\r\nsourcepath=") +
                                           c.sourcepath + "\r\n");
    // F: is a CD drive whose disc is out: its directory is missing.
    m.setConfigExtra("[windows]\ndirectory = C:\\WINDOWS\n[drives]\nF = " +
                     (m.root() / "no-disc").string() + "\n");
    std::vector<std::string> outside;
    const auto r = m.runWatched({}, c.input, {}, outside);
    EXPECT_EQ(r.exitCode, 255) << r.console << r.errors;
    EXPECT_EQ(Count(r.console, kPrompt), c.prompts) << r.console;
    EXPECT_NE(r.console.find(std::string(kPrompt) + "\nQuit...\n"), std::string::npos) << r.console;
    EXPECT_EQ(outside, std::vector<std::string>{});
  }
}

}  // namespace
