// Every tool answers a wrong command line, --help and --version in the same words, so that a
// publisher's scripts and the manual pages made from --help can rely on one form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarnix_version.h"
#include "tool_run.h"

namespace {

// One row for each program that must follow the common style. hasVerbs is false for a tool whose
// first plain word is not a command, and the unknown-command check is then skipped.
struct ToolUnderTest {
  const char* name;
  const char* path;
  bool hasVerbs;
};

const ToolUnderTest kTools[] = {
    {"arctool", ARCTOOL_PATH, true},   {"cdgen", CDGEN_PATH, true},
    {"fonttool", FONTTOOL_PATH, true}, {"imgtool", IMGTOOL_PATH, true},
    {"paltool", PALTOOL_PATH, true},   {"scriptcheck", SCRIPTCHECK_PATH, false},
    {"scrtool", SCRTOOL_PATH, true},
};

// The text printed by --help is the reference here: -h must print the same on standard output, and
// a bare call the same on standard error. Asked-for output exits with 0, a wrong command line with
// 2 and an empty standard output.
TEST(ToolUsageStyle, EveryToolAnswersTheSameWay) {
  tooltest::ScratchDir scratch("tool-usage-style");
  for (const ToolUnderTest& tool : kTools) {
    SCOPED_TRACE(tool.name);
    const std::string name = tool.name;
    // The trailing space makes sure that the whole tool name was printed and not a longer word
    // that begins with it.
    const std::string usageStart = "Usage: " + name + " ";

    const auto help = tooltest::run(tool.path, {"--help"}, scratch.path());
    EXPECT_EQ(help.exitCode, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(help.out.rfind(usageStart, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(tooltest::run(tool.path, {"-h"}, scratch.path()).out, help.out);

    const auto version = tooltest::run(tool.path, {"--version"}, scratch.path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, name + " " + TARNIX_VERSION + "\n");

    // The same usage text counts as an error when nobody asked for it, so it must stay out of
    // standard output, where a script would take it for a result.
    const auto bare = tooltest::run(tool.path, {}, scratch.path());
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err, help.out);

    const auto bogus = tooltest::run(tool.path, {"--bogus"}, scratch.path());
    EXPECT_EQ(bogus.exitCode, 2);
    EXPECT_EQ(bogus.out, "");
    EXPECT_EQ(bogus.err, name + ": unknown option --bogus (see --help)\n");

    // A value on a bare flag is an error even for --help, so this must not print the help and exit
    // with 0.
    const auto noValue = tooltest::run(tool.path, {"--help=x"}, scratch.path());
    EXPECT_EQ(noValue.exitCode, 2);
    EXPECT_EQ(noValue.err, name + ": option --help takes no value (see --help)\n");

    if (tool.hasVerbs) {
      const auto verb = tooltest::run(tool.path, {"frobnicate", "x"}, scratch.path());
      EXPECT_EQ(verb.exitCode, 2);
      EXPECT_EQ(verb.out, "");
      EXPECT_EQ(verb.err, name + ": unknown command \"frobnicate\" (see --help)\n");
    }
  }
}

// A missing argument names the verb and what it needs; --help after a verb still helps.
TEST(ToolUsageStyle, AMissingArgumentNamesWhatTheVerbNeeds) {
  tooltest::ScratchDir scratch("tool-usage-missing");
  struct Case {
    const char* path;
    std::vector<std::string> args;
    std::string err;
  };
  // Standard error is compared whole, up to the line end. The first pif case leaves out only
  // --directory and --icon, yet the message lists everything the verb needs. The second lacks
  // required options too, but the option that does not belong is reported first. The test creates
  // none of the named input files, so these complaints have to come from the command line alone.
  const Case cases[] = {
      {ARCTOOL_PATH, {"list"}, "arctool: list needs ARCHIVE (see --help)\n"},
      {ARCTOOL_PATH, {"create", "tree"}, "arctool: create needs TREE and ARCHIVE (see --help)\n"},
      {FONTTOOL_PATH, {"info"}, "fonttool: info needs IN.fnt (see --help)\n"},
      {IMGTOOL_PATH, {"info"}, "imgtool: info needs IN.img (see --help)\n"},
      {PALTOOL_PATH, {"show"}, "paltool: show needs IN (see --help)\n"},
      {SCRTOOL_PATH, {"scramble", "in"}, "scrtool: scramble needs IN and OUT (see --help)\n"},
      {CDGEN_PATH,
       {"pif", "OUT.PIF", "--program", "D:\\INSTALL.EXE"},
       "cdgen: pif needs OUT, --program, --directory and --icon (see --help)\n"},
      {CDGEN_PATH,
       {"pif", "--preview", "x.png", "OUT.PIF"},
       "cdgen: pif takes no option --preview (see --help)\n"},
      {SCRIPTCHECK_PATH, {"--lf"}, "scriptcheck: no SCRIPT given (see --help)\n"},
      // An option of one verb is refused on another, not silently ignored.
      {ARCTOOL_PATH,
       {"list", "--mode", "ascii", "x.arc"},
       "arctool: list takes no option --mode (see --help)\n"},
      {ARCTOOL_PATH,
       {"implode", "--dict", "512", "a", "b"},
       "arctool: --dict must be 1024, 2048 or 4096, not \"512\" (see --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const auto r = tooltest::run(c.path, c.args, scratch.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    // The same faulty arguments with --help added at the end must succeed, so a request for help
    // outranks a missing argument, a foreign option or a bad value before it. The copy is needed
    // because the case is const.
    std::vector<std::string> withHelp = c.args;
    withHelp.push_back("--help");
    const auto help = tooltest::run(c.path, withHelp, scratch.path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: ", 0), 0u) << help.out;
  }
}

}  // namespace
