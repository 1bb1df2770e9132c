// scrtool as a publisher runs it: files or pipes in and out, messages and exit codes.

#include "scrtool/scrtool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "screenlib/scr.h"
#include "tarnix_version.h"

namespace {

namespace fs = std::filesystem;

// exitCode is -1 when the child did not exit normally, which matches no code the tests expect. If
// it could not be started, err holds the reason.
struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Binary mode and rdbuf() pass the bytes on unchanged. A file that cannot be opened reads as an
// empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces any earlier content. The stream is a temporary that closes at the end of the statement,
// so the bytes are written out before a child process opens the file.
void spill(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Each test gets its own scratch directory, which at first holds just a home folder. Tests lay out
// input with spill(), start the real program with run(), and check what it left with slurp() and
// files().
class ScrtoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep apart test programs that run at the same time.
    dir = fs::temp_directory_path() /
          ("scrtool-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    // No configuration file unless a test writes one: the defaults apply.
    config = (dir / "machine.conf").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs scrtool in the scratch directory with its own configuration and home.
  Result run(const std::vector<std::string>& args, const std::string& stdinFile = "") {
    testsupport::ChildRun child;
    child.program = SCRTOOL_PATH;
    child.args = args;
    // Names in args are relative to this directory, and messages quote them as given, "none.txt"
    // for instance.
    child.workingDirectory = dir;
    // Pointing configuration and home into the scratch directory keeps the user's own settings,
    // and with them another key, out of the results.
    child.environment.set("TARNIX_CONFIG", config)
        .set("HOME", (dir / "home").string())
        .set("XDG_CONFIG_HOME", "")
        .set("XDG_DATA_HOME", "");
    child.stdinFile = stdinFile;
    const testsupport::ChildResult ran = testsupport::runChild(child);
    Result r;
    r.exitCode = ran.exited ? ran.exitCode : -1;
    r.out = ran.out;
    r.err = ran.started ? ran.err : ran.startError;
    return r;
  }
  std::string file(const std::string& name) const { return (dir / name).string(); }
  // Files in the scratch directory besides the home folder.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename() != "home") names.push_back(e.path().filename().string());
    }
    // directory_iterator gives no fixed order, and callers compare with a sorted list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir;
  std::string config;
};

// Four lines end in LF alone and one in CR LF, with the bytes 0x01, 0x7F, 0xE9 and 0xFF among
// them, so a run that changed line ends or dropped unprintable bytes would not give the same text
// back.
const std::string kScript =
    "#set InstallPath=C:\\TARNIX\n"
    "midx     = 160\n"
    "[main]\n"
    "Install Tarnix^BEGIN\n"
    "\xE9t\xE9 \x01\x7F\xFF and more text to run past 21 bytes\r\n";

// What install's loader would have to undo: the script scrambled in-process by the library.
std::string scrambledWith(const std::string& text, const char* phrase) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  // The library keeps its key between calls: the reset, scrInit() and the key come before
  // scrEncode(), and the second reset leaves no key behind for the next caller.
  scrResetForTest();
  scrInit();
  EXPECT_EQ(scrSetKey(phrase), 1);
  scrEncode(bytes.data(), static_cast<uint32_t>(bytes.size()));
  scrResetForTest();
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(ScrtoolTest, HelpAndVersion) {
  const Result help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: scrtool scramble IN OUT"), std::string::npos);
  const Result version = run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("scrtool ") + TARNIX_VERSION + "\n");
}

// Comparing with the library's own output, besides going there and back, catches a change that
// both directions share.
TEST_F(ScrtoolTest, RoundTripWithTheDefaultKey) {
  spill(file("plain.txt"), kScript);
  ASSERT_EQ(run({"scramble", "plain.txt", "install.scr"}).exitCode, 0);
  EXPECT_EQ(slurp(file("install.scr")), scrambledWith(kScript, "KORVADENT"));
  ASSERT_EQ(run({"unscramble", "install.scr", "back.txt"}).exitCode, 0);
  EXPECT_EQ(slurp(file("back.txt")), kScript);
  EXPECT_EQ(files(), (std::vector<std::string>{"back.txt", "install.scr", "plain.txt"}))
      << "no temporary files are left";
}

TEST_F(ScrtoolTest, KeyFromOptionOrConfiguration) {
  spill(file("plain.txt"), kScript);
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string configText;
    const char* phrase;
  };
  const Case cases[] = {
      {"--key PHRASE", {"--key", "Tarnix7"}, "", "Tarnix7"},
      {"--key=PHRASE", {"--key=Zz09"}, "", "Zz09"},
      {"configuration", {}, "[installer]\nkey = Quellan\n", "Quellan"},
      {"the option wins", {"--key", "Tarnix7"}, "[installer]\nkey = Quellan\n", "Tarnix7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows without configText must run with no file, so what an earlier row wrote is removed
    // first.
    fs::remove(config);
    if (!c.configText.empty()) spill(config, c.configText);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"scramble", "plain.txt", "out.scr"});
    const Result r = run(args);
    // ASSERT stops here on failure, since out.scr could still be the one from the row before.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(slurp(file("out.scr")), scrambledWith(kScript, c.phrase));
  }
}

TEST_F(ScrtoolTest, StandardInputAndOutput) {
  spill(file("plain.txt"), kScript);
  const Result r = run({"scramble", "-", "-"}, file("plain.txt"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Standard output may carry scrambled bytes only. kScript has lines in LF alone, so the warning
  // about them has to go to r.err.
  EXPECT_EQ(r.out, scrambledWith(kScript, "KORVADENT"));
  spill(file("in.scr"), r.out);
  const Result back = run({"unscramble", "-", "-"}, file("in.scr"));
  EXPECT_EQ(back.out, kScript);
  const Result empty = run({"scramble", "-", "empty.scr"});
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(slurp(file("empty.scr")), "");
}

// Exit code 1 means the work failed, 2 that the command line was wrong. Most rows name keep.scr as
// output, so its content "old" shows that a failing run leaves an existing file alone.
TEST_F(ScrtoolTest, FailuresNameTheProblemAndWriteNothing) {
  spill(file("plain.txt"), kScript);
  spill(file("keep.scr"), "old");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string configText;
    int exitCode;
    std::string message;
  };
  // The bad key stands on the second line of the configuration text, hence ":2: " after the path.
  const Case cases[] = {
      {"missing input",
       {"scramble", "none.txt", "keep.scr"},
       "",
       1,
       "scrtool: cannot read none.txt: No such file or directory\n"},
      {"bad key phrase",
       {"--key", "not a key", "scramble", "plain.txt", "keep.scr"},
       "",
       1,
       "scrtool: the key phrase cannot be used"},
      {"key of only value 0",
       {"--key", "aaa", "scramble", "plain.txt", "keep.scr"},
       "",
       1,
       "scrtool: the key phrase cannot be used"},
      {"output directory missing",
       {"scramble", "plain.txt", "no/such/out.scr"},
       "",
       1,
       "scrtool: cannot write no/such/out.scr: No such file or directory\n"},
      {"bad configuration",
       {"scramble", "plain.txt", "keep.scr"},
       "[installer]\nkey = a-b\n",
       1,
       "scrtool: " + config + ":2: "},
      {"no arguments", {}, "", 2, "Usage: scrtool scramble IN OUT\n"},
      {"unknown command",
       {"shuffle", "plain.txt", "keep.scr"},
       "",
       2,
       "scrtool: unknown command \"shuffle\" (see --help)\n"},
      {"too few arguments",
       {"unscramble", "plain.txt"},
       "",
       2,
       "scrtool: unscramble needs IN and OUT (see --help)\n"},
      {"unknown option",
       {"--fast", "scramble", "plain.txt", "keep.scr"},
       "",
       2,
       "scrtool: unknown option --fast (see --help)\n"},
      {"--key without value",
       {"scramble", "plain.txt", "keep.scr", "--key"},
       "",
       2,
       "scrtool: option --key needs a value (see --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(config);
    if (!c.configText.empty()) spill(config, c.configText);
    const Result r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    // Position 0 means that err begins with the message, so a row can leave out the text that
    // follows, such as the reason after ":2: ".
    EXPECT_EQ(r.err.find(c.message), 0u) << r.err;
    EXPECT_EQ(slurp(file("keep.scr")), "old");
    // files() would list the configuration file, so it goes before the comparison.
    fs::remove(config);
    EXPECT_EQ(files(), (std::vector<std::string>{"keep.scr", "plain.txt"}));
  }
}

TEST_F(ScrtoolTest, LineFeedsWithoutCarriageReturnAreNamedOrConverted) {
  // The three lines end in LF, CR LF and LF, which makes the 2 in the messages. Conversion adds a
  // CR to those two only; the middle line must not end in CR CR LF.
  const std::string lf = "#set a=1\nmidx     = 160\r\n\n";
  const std::string crlf = "#set a=1\r\nmidx     = 160\r\n\r\n";
  spill(file("lf.txt"), lf);
  spill(file("crlf.txt"), crlf);
  // scrambledText is the text as it stands after any conversion. err is compared whole, so an
  // empty one demands silence.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string scrambledText;
    std::string err;
  };
  const Case cases[] = {
      {"LF alone is scrambled as it is, with a warning",
       {"scramble", "lf.txt", "out.scr"},
       lf,
       "scrtool: warning: lf.txt: 2 lines end in LF alone: install ends a line only at CR LF "
       "and reads them as one long line (--crlf converts them)\n"},
      {"--crlf converts them and says so",
       {"scramble", "--crlf", "lf.txt", "out.scr"},
       crlf,
       "scrtool: lf.txt: 2 lines ended in LF alone; scrambled with CR LF\n"},
      {"CR LF needs no word", {"scramble", "crlf.txt", "out.scr"}, crlf, ""},
      {"nor with --crlf", {"scramble", "--crlf", "crlf.txt", "out.scr"}, crlf, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = run(c.args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(slurp(file("out.scr")), scrambledWith(c.scrambledText, "KORVADENT"));
  }
  const Result piped = run({"scramble", "-", "-"}, file("lf.txt"));
  EXPECT_NE(piped.err.find("warning: standard input: 2 lines end in LF alone"), std::string::npos)
      << piped.err;
  const Result back = run({"unscramble", "lf.txt", "back.txt"});
  EXPECT_EQ(back.err, "") << "unscrambling gives plain text, whose line ends are free";
  const Result help = run({"--help"});
  EXPECT_NE(help.out.find("--crlf"), std::string::npos);
  EXPECT_NE(help.out.find("LF alone"), std::string::npos);
  EXPECT_EQ(run({"unscramble", "--crlf", "lf.txt", "back.txt"}).exitCode, 2)
      << "--crlf belongs to scramble";
}

TEST_F(ScrtoolTest, TheKeyPhraseIsNeverEchoed) {
  spill(file("plain.txt"), kScript);
  // The phrase has to be one the tool refuses, because a message about the key is where it could
  // be repeated.
  const Result r = run({"--key", "Secret Phrase", "scramble", "plain.txt", "out.scr"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.find("Secret"), std::string::npos) << r.err;
}

// transform() works in place, so one buffer goes both ways and is then compared with a copy.
TEST(ScrtoolTransform, UnscrambleUndoesScrambleForEveryLength) {
  for (size_t n : {0u, 1u, 20u, 21u, 22u, 1000u}) {
    std::vector<uint8_t> bytes(n);
    // 31 is odd, so the byte values repeat only after 256 steps: 0, 31, 62, up to 248 at i = 8,
    // then 23.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 31);
    const auto original = bytes;
    ASSERT_TRUE(scrtool::transform(bytes, scrtool::Direction::kScramble, "KORVADENT").ok());
    // An empty buffer has nothing to change; for n = 1 the single byte 0 must already come out
    // different.
    if (n > 0) {
      EXPECT_NE(bytes, original);
    }
    ASSERT_TRUE(scrtool::transform(bytes, scrtool::Direction::kUnscramble, "KORVADENT").ok());
    EXPECT_EQ(bytes, original) << n;
  }
  std::vector<uint8_t> bytes{1, 2, 3};
  // The length 5 keeps the NUL and the X; without it the string would be just "KOR".
  EXPECT_FALSE(
      scrtool::transform(bytes, scrtool::Direction::kScramble, std::string("KOR\0X", 5)).ok());
  // A refused key must leave the buffer untouched.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
