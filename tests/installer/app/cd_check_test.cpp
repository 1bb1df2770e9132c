/*
 * Checks missingCdMessage, which returns nothing when the CD directory holds the script and
 * otherwise a text telling the user where it looked and what to do. Each test fills a CdSearch
 * with directories from a temporary fixture and compares the answer. The messages are matched by
 * fragments, both ones that must appear and ones that must not, so wording outside the fragments
 * can change freely.
 */
#include "app/cd_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace app {
namespace {

namespace fs = std::filesystem;

// Each test gets its own fresh directory with three subdirectories, of which only "cd" holds a
// script; "here" and "bin" stay empty so that a search there fails.
class CdCheckTest : public ::testing::Test {
 protected:
  CdCheckTest() {
    // mkdtemp overwrites the X characters in place, so the string must be writable and root_ can
    // be set only after the call.
    std::string pattern = (fs::temp_directory_path() / "tarnix-cd-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    root_ = pattern;
    fs::create_directories(root_ / "cd");
    fs::create_directories(root_ / "here");
    fs::create_directories(root_ / "bin");
    // Mixed case on purpose to the test: the messages say install.scr, so on a case-sensitive host
    // the first test passes only if the lookup ignores case.
    std::ofstream(root_ / "cd" / "Install.Scr") << "scrambled";
  }
  ~CdCheckTest() override { fs::remove_all(root_); }
  std::string path(const char* name) const { return (root_ / name).string(); }

  fs::path root_;
};

// A CD that is found gives no message, whether or not it came from the option.
TEST_F(CdCheckTest, ADirectoryWithTheScriptIsTheCd) {
  for (const bool fromOption : {false, true}) {
    CdSearch search;
    search.cdDirectory = path("cd");
    search.fromHostOption = fromOption;
    EXPECT_FALSE(missingCdMessage(search).has_value());
  }
}

TEST_F(CdCheckTest, WithoutTheScriptTheMessageSaysWhereItLookedAndHowToNameTheCd) {
  struct Case {
    const char* name;
    const char* cdDirectory;  // relative to the fixture; "" unmapped
    machine::CdOrigin origin;
    bool fromOption;
    const char* programDirectory;  // relative to the fixture
    const char* configFile;
    std::vector<std::string> expectedParts;  // @ stands for the fixture's directory
    // Compared as written, without replacing @.
    std::vector<std::string> absentParts;
  };
  // The cases differ in where the CD directory came from. When the option named it, the message
  // must not speak of the machine configuration, even though origin says kConfiguration. The "nor
  // in" part about the installer's own directory must vanish when that directory is the current
  // one or is unknown. A directory that does not exist is reported like one that lacks the script.
  const Case cases[] = {
      {"started outside the CD",
       "here",
       machine::CdOrigin::kCurrentDirectory,
       false,
       "bin",
       "/home/me/.config/tarnix/machine.conf",
       {"install: there is no install.scr in the current directory @/here, nor in the "
        "installer's own directory @/bin.\n",
        "Start install in the CD's directory", "install --cd DIR",
        "D = DIR under [drives] in /home/me/.config/tarnix/machine.conf.\n"},
       {}},
      {"the installer's directory is the current one",
       "bin",
       machine::CdOrigin::kCurrentDirectory,
       false,
       "bin",
       "/etc/machine.conf",
       {"there is no install.scr in the current directory @/bin.\n"},
       {"nor in"}},
      {"the configuration maps the CD elsewhere",
       "here",
       machine::CdOrigin::kConfiguration,
       false,
       "bin",
       "/etc/machine.conf",
       {"install: there is no install.scr in @/here, the CD drive D: of the machine "
        "configuration /etc/machine.conf.\n",
        "install --cd DIR", "D = DIR under [drives] in /etc/machine.conf"},
       {"current directory", "Start install in"}},
      {"the configuration unmaps the CD",
       "",
       machine::CdOrigin::kConfiguration,
       false,
       "bin",
       "/etc/machine.conf",
       {"the machine configuration /etc/machine.conf leaves the CD drive D: unmapped"},
       {}},
      {"--cd names a directory without the script",
       "here",
       machine::CdOrigin::kConfiguration,
       true,
       "bin",
       "/etc/machine.conf",
       {"install: there is no install.scr in @/here, the directory given with --cd.\n",
        "Name the CD's own directory, the one that holds install.scr: install --cd DIR.\n"},
       {"machine configuration"}},
      {"no configuration file can be named",
       "here",
       machine::CdOrigin::kCurrentDirectory,
       false,
       "",
       "",
       {"in the machine configuration (the file TARNIX_CONFIG names)"},
       {"nor in"}},
      {"a directory that is not there",
       "gone",
       machine::CdOrigin::kConfiguration,
       false,
       "bin",
       "/etc/machine.conf",
       {"there is no install.scr in @/gone"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CdSearch search;
    // An empty name must stay empty to mean unmapped; path("") would yield the fixture's own
    // directory instead.
    search.cdDirectory = *c.cdDirectory ? path(c.cdDirectory) : "";
    search.origin = c.origin;
    search.fromHostOption = c.fromOption;
    search.programDirectory = *c.programDirectory ? path(c.programDirectory) : "";
    search.configFile = c.configFile;
    const auto message = missingCdMessage(search);
    // Stops the test here if there is no message, because the checks below dereference it.
    ASSERT_TRUE(message.has_value());
    for (std::string part : c.expectedParts) {
      // Replaces every @, as in the first case, where one fragment names both @/here and @/bin.
      // The search restarts from the beginning each time, so it ends only if the fixture's path
      // itself contains no @.
      for (std::size_t at; (at = part.find('@')) != std::string::npos;) {
        part.replace(at, 1, root_.string());
      }
      EXPECT_NE(message->find(part), std::string::npos) << "missing: " << part << "\n" << *message;
    }
    for (const std::string& part : c.absentParts) {
      EXPECT_EQ(message->find(part), std::string::npos) << "present: " << part << "\n" << *message;
    }
  }
}

// The other cases leave cdDrive at its default and expect D:. With R set, the letter must change
// in both places: the description of the drive and the line suggested for the configuration file.
TEST_F(CdCheckTest, TheDriveLetterIsTheConfiguredOne) {
  CdSearch search;
  search.cdDrive = 'R';
  search.cdDirectory = path("here");
  search.origin = machine::CdOrigin::kConfiguration;
  search.configFile = "/etc/machine.conf";
  const auto message = missingCdMessage(search);
  ASSERT_TRUE(message.has_value());
  EXPECT_NE(message->find("the CD drive R:"), std::string::npos) << *message;
  EXPECT_NE(message->find("R = DIR under [drives]"), std::string::npos) << *message;
}

}  // namespace
}  // namespace app
