// Where install finds its CD when it is not started from it: the current directory, --cd DIR,
// the machine configuration; and what it says when none of them holds install.scr.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "e2e_harness.h"

namespace {

namespace fs = std::filesystem;

// The wait comes first so that the keys arrive after the title and its fades, when the menu is up.
// The combination ends install with 0, which the tests below take as proof that it really started.
constexpr const char* kLeaveByEmergencyKey = "wait 300\ndown Ctrl\ndown Alt\npress Backspace\n";

std::string Installer() {
  return (e2e::binaryDir() / "installer" / "app" / "tarnix-install").string();
}

// Only the first case leaves the CD mapped in the configuration. The others switch the mapping
// off, so a start there can come only from the current directory or from --cd, not from the
// configuration.
TEST(WhereTheCdIsE2e, EachWayOfNamingTheCdStartsTheInstaller) {
  struct Case {
    const char* name;
    bool mappedInConfig;
    const char* startIn;                 // "root" or "cd"
    std::vector<std::string> arguments;  // @ stands for the CD's directory
  };
  const Case cases[] = {
      {"the machine configuration", true, "root", {}},
      {"the current directory", false, "cd", {}},
      {"--cd DIR", false, "root", {"--cd", "@"}},
      {"--cd=DIR, relative to the current directory", false, "root", {"--cd=cd"}},
      {"--cd before the DOS command line", false, "root", {"--cd", "@", "/u"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::FixtureMachine m;
    m.useSampleCd();
    m.setCdMapped(c.mappedInConfig);
    // The relative case runs in the root, so its "cd" resolves to the fixture's CD directory below
    // it.
    m.setWorkingDirectory(std::string(c.startIn) == "cd" ? m.cd() : m.root());
    std::vector<std::string> arguments;
    bool update = false;
    // Taken by value, since @ is overwritten with the real path while the case table stays const.
    for (std::string a : c.arguments) {
      if (a == "@") a = m.cd().string();
      // /u prints a warning and waits for a key before going on, so that case needs a Space ahead
      // of the usual keys.
      update = update || a == "/u";
      arguments.push_back(a);
    }
    const auto r =
        m.run(arguments, std::string(update ? "press Space\n" : "") + kLeaveByEmergencyKey);
    EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
    EXPECT_NE(r.console.find("Pressed the magic combination."), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("Unable to open install.scr"), std::string::npos) << r.console;
  }
}

// D is pointed at an existing but empty directory, so the configuration alone leads nowhere.
TEST(WhereTheCdIsE2e, TheCdOptionOutranksTheConfiguration) {
  e2e::FixtureMachine m;
  m.useSampleCd();
  const fs::path elsewhere = m.root() / "elsewhere";
  fs::create_directories(elsewhere);
  m.setConfigExtra("D = " + elsewhere.string() + "\n");
  // The control run: its 255 shows that the configured directory is really used. Without it, the
  // success below would not prove that --cd won.
  const auto without = m.run({}, "");
  EXPECT_EQ(without.exitCode, 255) << without.console << without.errors;
  const auto with = m.run({"--cd", m.cd().string()}, kLeaveByEmergencyKey);
  EXPECT_EQ(with.exitCode, 0) << with.console << with.errors;
}

TEST(WhereTheCdIsE2e, StartedOutsideTheCdItSaysWhereItLookedAndHowToNameTheCd) {
  e2e::FixtureMachine m;
  m.useSampleCd();
  m.setCdMapped(false);
  const auto r = m.run({}, "");
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_NE(r.console.find("\n\aERROR: Unable to open install.scr\n"), std::string::npos)
      << r.console;
  // Resolved with canonical because the message is compared as exact text, and a symbolic link in
  // the build path would make it differ.
  const std::string ownDirectory = fs::canonical(Installer()).parent_path().string();
  EXPECT_NE(r.errors.find("install: there is no install.scr in the current directory " +
                          fs::canonical(m.root()).string() +
                          ", nor in the installer's own directory " + ownDirectory + ".\n"),
            std::string::npos)
      << r.errors;
  for (const char* way :
       {"Start install in the CD's directory", "install --cd DIR", "D = DIR under [drives] in "}) {
    EXPECT_NE(r.errors.find(way), std::string::npos) << way << "\n" << r.errors;
  }
  EXPECT_NE(r.errors.find(m.configPath().string()), std::string::npos) << r.errors;
  // It ended before the DOS program began: nothing was drawn or captured.
  EXPECT_TRUE(fs::is_empty(m.captures()));
  // Stricter than the search above: the DOS error is the whole console output, and the advice goes
  // to the error stream only.
  EXPECT_EQ(r.console, "\n\aERROR: Unable to open install.scr\n");
}

// The configuration still maps a good CD here, so these cases also show that a wrong --cd is not
// quietly replaced by it. An existing directory without the script gives 255, while a value that
// cannot serve as a CD at all gives 2.
TEST(WhereTheCdIsE2e, ACdOptionThatNamesNoCdIsReported) {
  struct Case {
    const char* name;
    std::string directory;  // relative to the fixture's root
    int expectedCode;
    std::string expectedError;  // @ stands for the fixture's root
  };
  const Case cases[] = {
      {"a directory without the script", "c", 255,
       "install: there is no install.scr in @/c, the directory given with --cd.\n"},
      {"no such directory", "nowhere", 2, "install: --cd nowhere: there is no such directory\n"},
      {"a file", "machine.conf", 2,
       "install: --cd machine.conf: neither a directory nor a CD image\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::FixtureMachine m;
    m.useSampleCd();
    const auto r = m.run({"--cd", c.directory}, "");
    EXPECT_EQ(r.exitCode, c.expectedCode) << r.errors;
    std::string expected = c.expectedError;
    // Only the first case holds an @: "@/c" becomes the resolved root followed by "/c". The other
    // messages repeat the argument as it was typed.
    if (const auto at = expected.find('@'); at != std::string::npos) {
      expected.replace(at, 1, fs::canonical(m.root()).string());
    }
    EXPECT_NE(r.errors.find(expected), std::string::npos) << r.errors;
  }
}

// The sample CD is left out on purpose, so there is no install.scr to find. The CD holds just a
// list and the one 3 MiB file it names.
TEST(WhereTheCdIsE2e, TheUsageAndMeasuringModeNeedNoScript) {
  e2e::FixtureMachine m;
  m.writeFile(m.cd() / "FULL.LST", "README.TXT\r\n");
  m.writeFile(m.cd() / "README.TXT", std::string(3 << 20, 'x'));
  const auto usage = m.run({"/?"}, "");
  EXPECT_EQ(usage.exitCode, 0) << usage.errors;
  EXPECT_NE(usage.console.find("  Usage: install [/u]"), std::string::npos) << usage.console;
  const auto measured = m.run({"FULL.LST"}, "");
  // Measuring ends with 1 even when it succeeds, so this code is not a failure here.
  EXPECT_EQ(measured.exitCode, 1) << measured.errors;
  EXPECT_NE(measured.console.find("Size of this install (allocation size 24575) -> "),
            std::string::npos)
      << measured.console;
  EXPECT_EQ(measured.errors.find("install.scr"), std::string::npos) << measured.errors;
}

}  // namespace
