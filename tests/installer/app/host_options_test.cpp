/*
 * Checks the two steps that handle the host-side --cd option. parseHostOptions splits it from the
 * arguments meant for the DOS program, and resolveCdDirectory turns the directory it names into an
 * absolute path or an error. Error texts are compared in full, so a change of wording there must
 * be made here too.
 */
#include "app/host_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace app {
namespace {

TEST(HostOptionsTest, TheCdOptionComesOffAndTheDosCommandLineStays) {
  struct Case {
    std::vector<std::string> arguments;
    // Empty optional means the option was not given, which is distinct from an option with an
    // empty value; that is an error, tested below.
    std::optional<std::string> expectedCd;
    std::vector<std::string> expectedDos;
  };
  // Only the exact word --cd or the prefix --cd= counts, so -cd and --cdrom pass through unchanged
  // with the words after them.
  const Case cases[] = {
      {{}, std::nullopt, {}},
      {{"/u"}, std::nullopt, {"/u"}},
      {{"/?"}, std::nullopt, {"/?"}},
      {{"INSTALL\\FULL.LST"}, std::nullopt, {"INSTALL\\FULL.LST"}},
      {{"--cd", "/media/cd"}, "/media/cd", {}},
      {{"--cd", "/media/cd", "/u"}, "/media/cd", {"/u"}},
      {{"--cd=/media/cd", "FULL.LST"}, "/media/cd", {"FULL.LST"}},
      {{"--cd", "--cd=odd"}, "--cd=odd", {}},  // the word after --cd is its directory, whatever
      {{"-cd", "x"}, std::nullopt, {"-cd", "x"}},
      {{"--cdrom", "x"}, std::nullopt, {"--cdrom", "x"}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& a : c.arguments) trace += a + " ";
    SCOPED_TRACE(trace);
    const auto options = parseHostOptions(c.arguments);
    // Guards the dereferences below and prints the parser's own message when a case is refused.
    ASSERT_TRUE(options) << options.error().message;
    EXPECT_EQ(options->cdDirectory, c.expectedCd);
    EXPECT_EQ(options->dosArguments, c.expectedDos);
  }
}

TEST(HostOptionsTest, AMisplacedOrIncompleteCdOptionIsRefused) {
  struct Case {
    std::vector<std::string> arguments;
    const char* expected;
  };
  // A missing value, an empty one after "=" and an empty next word all give the same message. Once
  // a DOS argument such as /u has been seen, a later --cd is refused rather than passed on.
  const Case cases[] = {
      {{"--cd"}, "--cd needs the CD's directory: --cd DIR"},
      {{"--cd="}, "--cd needs the CD's directory: --cd DIR"},
      {{"--cd", ""}, "--cd needs the CD's directory: --cd DIR"},
      {{"--cd", "a", "--cd", "b"}, "--cd is given twice"},
      {{"--cd=a", "--cd=b"}, "--cd is given twice"},
      {{"/u", "--cd", "x"},
       "--cd must come before the installer's own arguments (install --cd DIR /u)"},
      {{"/u", "--cd=x"},
       "--cd must come before the installer's own arguments (install --cd DIR /u)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto options = parseHostOptions(c.arguments);
    ASSERT_FALSE(options);
    EXPECT_EQ(options.error().message, c.expected);
  }
}

TEST(HostOptionsTest, TheCdDirectoryIsMadeAbsoluteAndMustExist) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "tarnix-host-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  fs::create_directories(root / "cd");
  std::ofstream(root / "file") << "x";

  struct Case {
    std::string given;
    std::string expected;  // empty: an error
    // Despite its name, compared with the whole message; null in the cases that succeed, where it
    // is not read.
    const char* messagePart;
  };
  // Relative names are resolved against the second argument, the fixture's root, not the test's
  // working directory. Results are compared as strings, so "./cd/" and "cd/../cd" must both lose
  // their dots and trailing slash to equal root/cd. The file holds a single character, so it must
  // be refused as a CD image as well as a directory.
  const Case cases[] = {
      {"cd", (root / "cd").string(), nullptr},
      {"./cd/", (root / "cd").string(), nullptr},
      {(root / "cd" / ".." / "cd").string(), (root / "cd").string(), nullptr},
      {"missing", "", "--cd missing: there is no such directory"},
      {"file", "", "--cd file: neither a directory nor a CD image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const auto resolved = resolveCdDirectory(c.given, root.string());
    if (c.expected.empty()) {
      ASSERT_FALSE(resolved);
      EXPECT_EQ(resolved.error().message, c.messagePart);
    } else {
      ASSERT_TRUE(resolved) << resolved.error().message;
      EXPECT_EQ(resolved.value(), c.expected);
    }
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace app
