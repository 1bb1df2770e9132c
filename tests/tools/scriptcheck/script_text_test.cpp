// The bytes of a script turned into the installer's lines: form detection, line ends, the
// 158-character and 2,000-line limits, and what the loader drops.

#include "scriptcheck/script_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scriptcheck::Finding;
using scriptcheck::Findings;
using scriptcheck::Form;
using scriptcheck::FormChoice;
using scriptcheck::LineEnds;
using scriptcheck::Severity;
using scriptcheck::TextKind;

// Copying by iterators covers the string's whole length, so embedded NULs stay in, and '\xe9'
// becomes the byte 0xE9 even where char is signed.
std::vector<uint8_t> bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// scramble() changes its buffer in place, so it gets a copy. A refused key is reported, but the
// bytes are still returned and the caller carries on.
std::vector<uint8_t> scrambled(const std::string& s, const std::string& key = "KORVADENT") {
  std::vector<uint8_t> b = bytes(s);
  EXPECT_TRUE(scriptcheck::scramble(b, key).ok());
  return b;
}

const std::string kScript =
    "datafiles=INSTALL\\\r\nmidx     =160\r\n#menu main\r\nQuit^:QUIT\r\n#endmenu\r\n";

TEST(DecodeScript, DetectsTheFormAndHonoursTheChoice) {
  // The blank after \xe9 ends the hex escape; a letter from a to f there would be read as part of
  // it.
  std::string accented = kScript + "; Caf\xe9 du Nord\r\n";
  // form and output count only where ok is true; the failing rows fill them with values that are
  // not compared.
  struct Case {
    const char* name;
    std::vector<uint8_t> input;
    FormChoice choice;
    std::string key;
    bool ok;
    Form form;
    std::vector<uint8_t> output;
  };
  const Case cases[] = {
      {"plain text", bytes(kScript), FormChoice::kDetect, "KORVADENT", true, Form::kPlain,
       bytes(kScript)},
      {"scrambled text", scrambled(kScript), FormChoice::kDetect, "KORVADENT", true,
       Form::kScrambled, bytes(kScript)},
      {"another key", scrambled(kScript, "Zephyr9"), FormChoice::kDetect, "Zephyr9", true,
       Form::kScrambled, bytes(kScript)},
      {"a few bytes beyond ASCII stay plain", bytes(accented), FormChoice::kDetect, "KORVADENT",
       true, Form::kPlain, bytes(accented)},
      {"empty", {}, FormChoice::kDetect, "KORVADENT", true, Form::kPlain, {}},
      {"plain on request", scrambled(kScript), FormChoice::kPlain, "KORVADENT", true, Form::kPlain,
       scrambled(kScript)},
      {"scrambled on request", bytes(kScript), FormChoice::kScrambled, "KORVADENT", true,
       Form::kScrambled,
       [] {
         // Asking for kScrambled bypasses detection: plain input is unscrambled all the same, and
         // the expected bytes are what unscramble() makes of it.
         std::vector<uint8_t> b = bytes(kScript);
         EXPECT_TRUE(scriptcheck::unscramble(b, "KORVADENT").ok());
         return b;
       }()},
      {"plain text needs no key", bytes(kScript), FormChoice::kDetect, "", true, Form::kPlain,
       bytes(kScript)},
      {"the wrong key",
       scrambled(kScript, "Zephyr9"),
       FormChoice::kDetect,
       "KORVADENT",
       false,
       Form::kPlain,
       {}},
      {"a key that makes no key",
       scrambled(kScript),
       FormChoice::kScrambled,
       "a",
       false,
       Form::kPlain,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = scriptcheck::decodeScript(c.input, c.choice, c.key);
    // ASSERT leaves the whole test on a mismatch, because the lines below dereference decoded and
    // need a value in it.
    ASSERT_EQ(decoded.ok(), c.ok) << (decoded.ok() ? "" : decoded.error().message);
    if (!c.ok) continue;
    EXPECT_EQ(decoded->form, c.form);
    EXPECT_EQ(decoded->bytes, c.output);
  }
}

// One call of splitLines() with the rows and findings it must give. The file name in findings is
// filled in but not compared.
struct SplitCase {
  const char* name;
  std::string input;
  LineEnds ends;
  TextKind kind;
  std::vector<std::string> rows;
  std::vector<Finding> findings;
};

void expectSplit(const SplitCase& c) {
  SCOPED_TRACE(c.name);
  Findings findings;
  const auto rows = scriptcheck::splitLines(bytes(c.input), c.ends, c.kind, "s.txt", findings);
  EXPECT_EQ(rows, c.rows);
  // The sizes must agree before the loop indexes both lists. ASSERT returns from this function
  // only, so the remaining cases still run.
  ASSERT_EQ(findings.all().size(), c.findings.size());
  for (std::size_t i = 0; i < c.findings.size(); ++i) {
    EXPECT_EQ(findings.all()[i].line, c.findings[i].line);
    EXPECT_EQ(findings.all()[i].severity, c.findings[i].severity);
    EXPECT_EQ(findings.all()[i].message, c.findings[i].message);
  }
}

Finding error(int line, std::string message) {
  return Finding{"s.txt", line, Severity::kError, std::move(message)};
}
Finding warning(int line, std::string message) {
  return Finding{"s.txt", line, Severity::kWarning, std::move(message)};
}

TEST(SplitLines, StoresLinesTheWayTheLoaderDoes) {
  const std::string a158(158, 'a');
  // The reported length and the kept row differ: 158 letters plus "bc" count as 160, yet the row
  // is cut to 158. Ten NULs before 158 letters add nothing, but one NUL after a full row makes 159
  // and is an error. The length 7 given for the tab and NUL case keeps the bytes past the NUL.
  const SplitCase cases[] = {
      {"CR LF lines", "one\r\ntwo\r\n", LineEnds::kCrLf, TextKind::kScript, {"one", "two"}, {}},
      {"blank lines count", "\r\n\r\nx\r\n", LineEnds::kCrLf, TextKind::kScript, {"", "", "x"}, {}},
      {"a CR as the very last byte still ends its line",
       "one\r\ntwo\r",
       LineEnds::kCrLf,
       TextKind::kScript,
       {"one", "two"},
       {}},
      {"text after the last CR is dropped",
       "one\r\ntail",
       LineEnds::kCrLf,
       TextKind::kScript,
       {"one"},
       {warning(2, "the last line has no line end (CR LF): the installer drops it")}},
      {"tabs become blanks and NULs add nothing",
       std::string("a\tb\0c\r\n", 7),
       LineEnds::kCrLf,
       TextKind::kScript,
       {"a bc"},
       {}},
      {"158 characters fit", a158 + "\r\n", LineEnds::kCrLf, TextKind::kScript, {a158}, {}},
      {"159 do not, and the line is kept cut",
       a158 + "bc\r\nnext\r\n",
       LineEnds::kCrLf,
       TextKind::kScript,
       {a158, "next"},
       {error(1, "the line has 160 characters; the installer stops at a line of more than 158")}},
      {"a NUL after a full line stops the loader too",
       a158 + std::string(1, '\0') + "\r\n",
       LineEnds::kCrLf,
       TextKind::kScript,
       {a158},
       {error(1, "the line has 159 characters; the installer stops at a line of more than 158")}},
      {"NULs do not fill a line",
       std::string(10, '\0') + a158 + "\r\n",
       LineEnds::kCrLf,
       TextKind::kScript,
       {a158},
       {}},
      {"a CR without LF drops the byte after it",
       "one\rXtwo\r\n",
       LineEnds::kCrLf,
       TextKind::kScript,
       {"one", "two"},
       {warning(1,
                "the line ends in a carriage return without a line feed: the installer drops "
                "the character after it ('X')")}},
      {"LF alone is one line to the installer",
       "one\ntwo\n",
       LineEnds::kCrLf,
       TextKind::kScript,
       {"one", "two"},
       {error(0,
              "the lines end in LF alone: the installer needs CR LF and reads this whole file "
              "as one line (the rest of this check reads a line at each LF, as --lf does)")}},
      {"a viewer file in LF alone",
       "one\ntwo\n",
       LineEnds::kCrLf,
       TextKind::kViewerFile,
       {"one", "two"},
       {error(0,
              "the lines end in LF alone: the installer needs CR LF and reads this whole file "
              "as one line")}},
      {"LF lines on request, CR LF among them too",
       "one\ntwo\r\nthree",
       LineEnds::kLf,
       TextKind::kScript,
       {"one", "two", "three"},
       {}},
      {"LF lines keep the length limit",
       a158 + "b\n",
       LineEnds::kLf,
       TextKind::kScript,
       {a158},
       {error(1, "the line has 159 characters; the installer stops at a line of more than 158")}},
      {"empty", "", LineEnds::kCrLf, TextKind::kScript, {}, {}},
  };
  for (const SplitCase& c : cases) expectSplit(c);
}

TEST(SplitLines, TheScriptStopsAtItsLine2001AndTheViewerShows2000) {
  std::string text;
  for (int i = 1; i <= 2003; ++i) text += "line " + std::to_string(i) + "\r\n";
  Findings script;
  const auto all =
      scriptcheck::splitLines(bytes(text), LineEnds::kCrLf, TextKind::kScript, "s.txt", script);
  EXPECT_EQ(all.size(), 2003u);
  ASSERT_EQ(script.all().size(), 1u);
  EXPECT_EQ(formatFinding(script.all()[0]),
            "s.txt:2001: error: the script has 2,003 lines; the installer holds 2,000 and stops "
            "here");

  Findings viewer;
  const auto shown =
      scriptcheck::splitLines(bytes(text), LineEnds::kCrLf, TextKind::kViewerFile, "v.txt", viewer);
  // This must be an ASSERT, because back() on an empty vector is undefined.
  ASSERT_EQ(shown.size(), 2000u);
  EXPECT_EQ(shown.back(), "line 2000");
  ASSERT_EQ(viewer.all().size(), 1u);
  EXPECT_EQ(formatFinding(viewer.all()[0]),
            "v.txt:2001: warning: the file has 2,003 lines; the text viewer shows only the first "
            "2,000");

  // Exactly 2,000 lines is within the table.
  text.resize(text.find("line 2001"));
  Findings exact;
  EXPECT_EQ(scriptcheck::splitLines(bytes(text), LineEnds::kCrLf, TextKind::kScript, "s.txt", exact)
                .size(),
            2000u);
  EXPECT_TRUE(exact.all().empty());
}

TEST(Findings, SortedByFileThenLineAndEachOnce) {
  Findings f;
  f.error("b.lst", 3, "archive");
  f.warning("s.txt", 9, "late");
  f.error("s.txt", 0, "whole file");
  f.error("b.lst", 3, "archive");
  f.error("b.lst", 1, "first");
  f.warning("s.txt", 9, "late");
  std::vector<std::string> lines;
  for (const Finding& x : f.sorted()) lines.push_back(scriptcheck::formatFinding(x));
  EXPECT_EQ(lines,
            (std::vector<std::string>{"b.lst:1: error: first", "b.lst:3: error: archive",
                                      "s.txt: error: whole file", "s.txt:9: warning: late"}));
  // The counts leave out repeats too: four error() calls give 3 and two warning() calls give 1.
  EXPECT_EQ(f.errorCount(), 3);
  EXPECT_EQ(f.warningCount(), 1);
}

}  // namespace
