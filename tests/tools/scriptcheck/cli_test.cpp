// The built scriptcheck run as a publisher runs it: on the broken fixture scripts, each base.txt
// with one fault, with the findings it must print; on the same scripts in the installer's CR LF
// and scrambled forms; and on bad command lines.
//
// The fixtures keep LF line ends, like the sample CD's source, so they are checked with --lf;
// by hand: scriptcheck --lf --cd tests/tools/scriptcheck/cd tests/tools/scriptcheck/fixtures/X.txt

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "scriptcheck/script_text.h"
#include "tarnix_version.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

// Runs the built program and checks its three results: exit code, standard output and error
// output. The exit code is 0 for a script without errors, even if it has warnings, 1 for one with
// errors, and 2 when no check took place. After a check, standard output holds the findings and
// then one summary line, which printed separates; with exit code 2 it stays empty and the message
// goes to the error output. The run on an LF source also serves as the measure for the same script
// in its other forms.
const std::string kTool = SCRIPTCHECK_PATH;
const fs::path kFixtures = SCRIPTCHECK_FIXTURES;
const std::string kFixtureCd = SCRIPTCHECK_FIXTURE_CD;

// Each line comes without its line end. A line end at the very end of the output adds no empty
// line, and empty output gives no lines, which printed relies on.
std::vector<std::string> outputLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The findings of a run (every line but the summary) and the summary.
struct Printed {
  std::vector<std::string> findings;
  std::string summary;
};

// Takes the last line for the summary without looking at its content, so the tests check how it
// begins. A run that printed nothing gives an empty summary and no findings.
Printed printed(const std::string& out) {
  Printed p;
  p.findings = outputLines(out);
  // A failed run may print nothing to standard output, and back() on an empty vector is undefined.
  if (!p.findings.empty()) {
    p.summary = p.findings.back();
    p.findings.pop_back();
  }
  return p;
}

// Expects text with LF alone: "a" and LF become "a", CR, LF, but a line that already ends in CR LF
// would get a second CR.
std::vector<uint8_t> crlf(const std::string& lf) {
  std::vector<uint8_t> out;
  for (char c : lf) {
    if (c == '\n') out.push_back('\r');
    out.push_back(static_cast<uint8_t>(c));
  }
  return out;
}

// One script and the result of its run with --lf and the fixture CD. The fixture's name is given
// without ".txt", which the test adds.
struct FixtureCase {
  const char* fixture;
  // A single error makes it 1, and warnings alone leave it at 0, as "setting_in_dialog" shows.
  // "missing_install_text" has an error and a warning, so it ends with 1.
  int exitCode;
  // Each finding without the file name in front: "LINE: error: ..." or ": error: ..." for one
  // about the whole file.
  std::vector<std::string> findings;
};

const FixtureCase kFixtureCases[] = {
    {"base", 0, {}},
    {"missing_menu",
     1,
     {":74: error: MENU opens the menu \"typez\", which does not exist: the installer stops "
      "there"}},
    {"missing_dialog",
     1,
     {":76: error: BEGIN ends with the dialog \"donex\", which does not exist: nothing is shown"}},
    {"missing_topic",
     1,
     {":58: error: the menu \"main\" draws the text topic \"MainTopix\", which does not exist: "
      "the installer stops there"}},
    {"missing_file_list",
     1,
     {":49: error: the file list \"INSTALL\\FUL.LST\" of install type \"full\" is not on the CD: "
      "the installation would copy nothing"}},
    {"missing_view_file",
     1,
     {":59: error: VIEW shows \"READ.TXT\", which is not on the CD: the installer stops there"}},
    {"missing_setting",
     1,
     {": error: the setting \"midy     =\" is missing: the installer stops at start-up without "
      "it"}},
    {"setting_without_blanks",
     1,
     {": error: the setting \"midy     =\" is missing: the installer stops at start-up without "
      "it (line 7 has \"midy=\"; the key must be written with its blanks, exactly \"midy     "
      "=\")"}},
    {"missing_view_setting",
     1,
     {":58: error: VIEW needs the setting \"BoxYEnd  =\", which is missing: the installer stops "
      "there"}},
    {"setting_in_dialog",
     0,
     {":4: warning: the installer reads the setting \"Text     =\" from this line of dialog "
      "\"about\", the first that begins with it; the setting at line 19 is never read"}},
    {"line3_format",
     1,
     {":28: error: the setting \"Line3=\" is a format that takes %c for the drive letter and "
      "then %s for its free space; \"Drive %s: has %dMB free\" does not"}},
    {"datafiles_without_backslash",
     1,
     {":2: error: the data directory \"INSTALL\" must end with a backslash: the installer joins "
      "file names straight to it, so it looks for \"INSTALLpointer.img\""}},
    {"long_line",
     1,
     {":92: error: the line has 170 characters; the installer stops at a line of more than "
      "158"}},
    {"too_many_lines",
     1,
     {":2001: error: the script has 2,010 lines; the installer holds 2,000 and stops here"}},
    {"menu_too_long",
     1,
     {":80: error: menu \"types\" has 22 items; the installer shows only the first 20"}},
    {"dialog_too_many_buttons",
     1,
     {":206: error: the dialog \"setupAsk\" has more than 10 buttons: the installer shows the "
      "first 10"}},
    {"type_without_size",
     1,
     {":50: error: the \"#type\" line has no size: it needs a name, then a title, a list file "
      "and a size in megabytes, each of these three after a blank and one introducer "
      "character such as \":\""}},
    {"button_without_code",
     1,
     {":141: error: the button \"Yes\" has no code digit after its label: the installer reads "
      "0, the same as Esc"}},
    {"colour_not_three_digits",
     1,
     {":109: error: the colour \"1 D\" must be written in three digits, such as 015"}},
    {"item_without_caret",
     1,
     {":77: error: the menu item has no \"^\": the installer stops when it shows this menu"}},
    {"endmenu_with_blank",
     1,
     {":83: error: the closing line must be exactly \"#endmenu\": with more on it, the "
      "installer reads it as part of the menu"}},
    {"unknown_command",
     1,
     {":64: error: unknown command \"QIUT\": the installer shows \"no function defined in "
      "scriptfile\""}},
    {"begin_unknown_variable",
     1,
     {":76: error: BEGIN names the variable \"kind\" as its install type, but no \"#set\" line "
      "makes it"}},
    {"installpath_unknown_variable",
     1,
     {":75: error: INSTALLPATH names the variable \"dir\" as its install path, but no \"#set\" "
      "line makes it"}},
    {"missing_information_dialog",
     1,
     {":60: error: for a program that is not there EXEC shows the dialog \"information\", which "
      "does not exist: nothing is shown"}},
    {"missing_start_text",
     1,
     {": error: the title screen draws the text topic \"StartText\", which does not exist: the "
      "installer stops there"}},
    {"missing_install_text",
     1,
     {":76: error: during the installation BEGIN draws the text topic \"InstallText\", which "
      "does not exist: the installer stops there",
      ":89: warning: \"<NEXT>\" lines outside the text topic \"InstallText\" count among its "
      "pages: the installation turns its pages more slowly and may not reach the last"}},
    {"missing_guard_topic",
     1,
     {":62: error: GUARDON draws the text topic \"guardOnText2\", which does not exist: the "
      "installer stops there"}},
};

TEST(ScriptcheckFixtures, EachBrokenScriptGivesItsFindingAndLine) {
  tooltest::ScratchDir scratch("scriptcheck-fixtures");
  // Counts the ".txt" files, each comparison adding 0 or 1. An equal count, together with the
  // check below that each case's file exists, shows that scripts and cases match one to one, as
  // long as no fixture is listed twice.
  int fixtureFiles = 0;
  for (const auto& e : fs::directory_iterator(kFixtures))
    fixtureFiles += e.path().extension() == ".txt";
  EXPECT_EQ(fixtureFiles, static_cast<int>(std::size(kFixtureCases)))
      << "every fixture script has its case, and every case its fixture";
  for (const FixtureCase& c : kFixtureCases) {
    SCOPED_TRACE(c.fixture);
    const std::string path = (kFixtures / (std::string(c.fixture) + ".txt")).string();
    ASSERT_TRUE(fs::exists(path));
    const auto r = tooltest::run(kTool, {"--lf", "--cd", kFixtureCd, path}, scratch.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    std::vector<std::string> expected;
    // The finding starts at its colon, so putting the path in front gives the printed form, such
    // as the path followed by ":74: error: ...".
    for (const std::string& f : c.findings) expected.push_back(path + f);
    const Printed p = printed(r.out);
    EXPECT_EQ(p.findings, expected);
    // rfind with position 0 can match only at the very start, so this asks whether the summary
    // begins with the text. The number of lines behind it is not compared.
    EXPECT_EQ(p.summary.rfind(path + ": plain script of ", 0), 0u) << p.summary;
    // Findings belong on standard output even when the exit code is 1; the error output is for
    // runs that could not check.
    EXPECT_EQ(r.err, "");
  }
}

// The forms install reads: CR LF lines, and scrambled. Each must give the findings of the
// LF source, and the summary names the form that was found.
TEST(ScriptcheckFixtures, CrLfAndScrambledFormsGiveTheSameFindings) {
  tooltest::ScratchDir scratch("scriptcheck-forms");
  // One script without findings, one with a finding on a line, one with a finding for the whole
  // script, and one beyond the line limit, so that the forms are compared for each kind.
  for (const char* fixture : {"base", "unknown_command", "missing_setting", "too_many_lines"}) {
    SCOPED_TRACE(fixture);
    const std::string source = (kFixtures / (std::string(fixture) + ".txt")).string();
    const auto lf = tooltest::run(kTool, {"--lf", "--cd", kFixtureCd, source}, scratch.path());
    std::vector<std::string> wanted;
    for (const std::string& line : printed(lf.out).findings) {
      // The forms are saved under other names, so only the text after the path can be compared.
      // This works because the findings of these four scripts begin with the script's path; one
      // about a file on the CD would be cut in the wrong place.
      wanted.push_back(line.substr(source.size()));
    }

    const std::vector<uint8_t> plain = crlf(tooltest::slurp(source));
    // scramble changes the bytes in place, so it gets a copy and the plain form stays usable for
    // its own run.
    std::vector<uint8_t> scrambled = plain;
    ASSERT_TRUE(scriptcheck::scramble(scrambled, "KORVADENT").ok());
    struct Form {
      const char* name;
      // Only a reference: the two vectors are declared outside the loop and outlive the forms that
      // refer to them.
      const std::vector<uint8_t>& bytes;
      std::vector<std::string> options;
      const char* summary;
    };
    // Without an option the program must recognise the form by itself, even though a key is given
    // for the plain one too; the third form names it with --scrambled. None has --lf, so the CR LF
    // line ends must pass as they are.
    for (const Form& form :
         {Form{"plain.txt", plain, {}, "plain"}, Form{"INSTALL.SCR", scrambled, {}, "scrambled"},
          Form{"forced.scr", scrambled, {"--scrambled"}, "scrambled"}}) {
      SCOPED_TRACE(form.name);
      const std::string file = scratch.file(form.name);
      tooltest::writeBytes(file, form.bytes);
      std::vector<std::string> args = {"--key", "KORVADENT", "--cd", kFixtureCd};
      args.insert(args.end(), form.options.begin(), form.options.end());
      args.push_back(file);
      const auto r = tooltest::run(kTool, args, scratch.path());
      // Compared with the LF run instead of a fixed number, because "base" ends with 0 and the
      // other three with 1.
      EXPECT_EQ(r.exitCode, lf.exitCode) << r.out << r.err;
      const Printed p = printed(r.out);
      std::vector<std::string> got;
      for (const std::string& line : p.findings) got.push_back(line.substr(file.size()));
      EXPECT_EQ(got, wanted);
      EXPECT_EQ(p.summary.rfind(file + ": " + form.summary + " script of ", 0), 0u) << p.summary;
    }
  }
}

TEST(ScriptcheckFixtures, LfLinesWithoutTheOptionAreOneLineToTheInstaller) {
  tooltest::ScratchDir scratch("scriptcheck-lf");
  const std::string path = (kFixtures / "base.txt").string();
  const auto r = tooltest::run(kTool, {path}, scratch.path());
  EXPECT_EQ(r.exitCode, 1);
  // base.txt has no other fault, so the line ends alone bring the exit code to 1. The check still
  // goes on line by line, and a single finding shows that the rest was read properly and not as
  // one long line.
  EXPECT_EQ(
      printed(r.out).findings,
      std::vector<std::string>{path + ": error: the lines end in LF alone: the installer needs CR "
                                      "LF and reads this whole file as one line (the rest of this "
                                      "check reads a line at each LF, as --lf does)"});
}

// Without --key the phrase comes from the machine configuration, as install takes it.
TEST(ScriptcheckFixtures, KeyPhraseComesFromTheMachineConfiguration) {
  tooltest::ScratchDir scratch("scriptcheck-config");
  const std::string config = scratch.file("machine.conf");
  const std::string text = "[installer]\nkey = Quellan7\n";
  tooltest::writeBytes(config, std::vector<uint8_t>(text.begin(), text.end()));
  std::vector<uint8_t> script = crlf(tooltest::slurp(kFixtures / "base.txt"));
  // Comes before the environment is touched, so a failure here leaves the test with nothing to
  // restore.
  ASSERT_TRUE(scriptcheck::scramble(script, "Quellan7").ok());
  const std::string file = scratch.file("INSTALL.SCR");
  tooltest::writeBytes(file, script);

  const char* before = std::getenv("TARNIX_CONFIG");
  // Copied because a later setenv may invalidate the pointer getenv returned. After that, `before`
  // is only tested for null, which tells an unset variable from an empty one.
  const std::string saved = before != nullptr ? before : "";
  ::setenv("TARNIX_CONFIG", config.c_str(), 1);
  const auto configured = tooltest::run(kTool, {file}, scratch.path());
  ::setenv("TARNIX_CONFIG", scratch.file("absent.conf").c_str(), 1);
  const auto defaulted = tooltest::run(kTool, {file}, scratch.path());
  // Puts the variable back, or removes it if it was not set, so that later tests in this process
  // see the environment they started with. The results are checked only afterwards, and no ASSERT
  // stands between the change and this point, so a failed expectation cannot skip it.
  if (before != nullptr) {
    ::setenv("TARNIX_CONFIG", saved.c_str(), 1);
  } else {
    ::unsetenv("TARNIX_CONFIG");
  }

  EXPECT_EQ(configured.exitCode, 0) << configured.out << configured.err;
  EXPECT_EQ(printed(configured.out).summary.rfind(file + ": scrambled script of 213 lines", 0), 0u)
      << configured.out;
  // With the default key the bytes read as neither form.
  EXPECT_EQ(defaulted.exitCode, 2);
  // A script that cannot be read in either form gets no findings and no summary, so its output
  // cannot be taken for that of a checked one.
  EXPECT_EQ(defaulted.out, "");
  EXPECT_EQ(defaulted.err, "scriptcheck: " + file +
                               ": neither plain text nor scrambled with the key phrase in use; "
                               "give the right key with --key, or say which it is with --plain "
                               "or --scrambled\n");
}

// Both options work without a SCRIPT, end with 0 and print to standard output. The same usage text
// goes to the error output with exit code 2 when the program is run with no arguments.
TEST(ScriptcheckCommandLine, HelpAndVersion) {
  tooltest::ScratchDir scratch("scriptcheck-help");
  const auto help = tooltest::run(kTool, {"--help"}, scratch.path());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: scriptcheck [options] SCRIPT\n", 0), 0u);
  EXPECT_NE(help.out.find("--cd DIR"), std::string::npos);
  const auto version = tooltest::run(kTool, {"--version"}, scratch.path());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("scriptcheck ") + TARNIX_VERSION + "\n");
}

TEST(ScriptcheckCommandLine, BadUsageAndUnreadableInputEndWithTwo) {
  tooltest::ScratchDir scratch("scriptcheck-usage");
  const std::string base = (kFixtures / "base.txt").string();
  std::vector<uint8_t> noise(4000);
  // A fixed start value gives the same noise in each run, so the case cannot fail by chance. The
  // unsigned arithmetic wraps at 2 to the power of 32, as the generator needs.
  uint32_t x = 12345;
  for (uint8_t& b : noise) {
    x = x * 1103515245u + 12345u;
    // The top byte is used because the low bits of such a generator repeat after a few steps. The
    // first x is 3554416254, which gives the byte 211.
    b = static_cast<uint8_t>(x >> 24);
  }
  tooltest::writeBytes(scratch.file("noise.scr"), noise);
  struct Case {
    std::vector<std::string> args;
    // Only the beginning is compared, so a message may go on, as some of these do. It also names
    // the case in the trace, since the cases have no name of their own.
    std::string errStart;
  };
  // Where it can, a case uses the faultless base.txt, so the exit code must come from the
  // arguments. No arguments at all prints the usage, but an option without a SCRIPT gets a message
  // of its own. The key in the last case is refused as a phrase, with --scrambled making sure that
  // it is needed. The noise must be refused as well, not checked as a script full of errors.
  const Case cases[] = {
      {{}, "Usage: scriptcheck [options] SCRIPT\n"},
      {{"--lf"}, "scriptcheck: no SCRIPT given (see --help)\n"},
      {{base, base}, "scriptcheck: only one SCRIPT can be checked at a time (see --help)\n"},
      {{"--frobnicate", base}, "scriptcheck: unknown option --frobnicate (see --help)\n"},
      {{"--plain", "--scrambled", base},
       "scriptcheck: --plain and --scrambled exclude each other (see --help)\n"},
      {{"--cd"}, "scriptcheck: option --cd needs a value (see --help)\n"},
      {{"--cd", scratch.file("nowhere"), base},
       "scriptcheck: --cd " + scratch.file("nowhere") + ": not a directory"},
      {{scratch.file("missing.scr")},
       "scriptcheck: cannot read " + scratch.file("missing.scr") + ": No such file or directory"},
      {{scratch.path().string()},
       "scriptcheck: cannot read " + scratch.path().string() + ": Is a directory"},
      {{"--key", "KORVADENT", scratch.file("noise.scr")},
       "scriptcheck: " + scratch.file("noise.scr") + ": neither plain text nor scrambled"},
      {{"--scrambled", "--key", "not a key!", base},
       "scriptcheck: " + base + ": the key phrase 'not a key!' cannot be used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errStart);
    const auto r = tooltest::run(kTool, c.args, scratch.path());
    // Has to differ from 1, which says that the script was checked and has errors.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << r.err;
  }
}

}  // namespace
