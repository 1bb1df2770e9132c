// The child-process runner on the system's shell as the child: what each end-to-end test relies
// on it for (exit codes, signals, streams, environment, directory, input, the limit and the
// watcher) shown on a program whose behaviour is known.

#include "child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using testsupport::ChildControl;
using testsupport::ChildResult;
using testsupport::ChildRun;
using testsupport::Environment;
using testsupport::runChild;

// Checks runChild by running real children, mostly /bin/sh with one command string. A typical test
// builds a ChildRun through Shell, sets the fields under test, and compares the ChildResult with
// what the command must have printed or returned. Shell passes the command as one argument after
// -c, so quoting inside it is read by the child's shell alone. Tests that need files put them in a
// ScratchDir, which has to outlive the run that uses it.
ChildRun Shell(const std::string& command) {
  ChildRun run;
  run.program = "/bin/sh";
  run.args = {"-c", command};
  return run;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The process id together with a random number keeps two directories apart, both between test
// processes running at once and between tests in one process.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() /
            ("tarnix-child-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    // The overload with an error code does not throw when a file cannot be removed; an exception
    // leaving a destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(ChildProcess, ExitCodesComeBackAsGiven) {
  // 255 is the largest code an exit can report, since only the low eight bits reach the parent.
  for (int code : {0, 1, 2, 124, 255}) {
    SCOPED_TRACE(code);
    const ChildResult r = runChild(Shell("exit " + std::to_string(code)));
    ASSERT_TRUE(r.started) << r.startError;
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, code);
    EXPECT_EQ(r.shellStatus(), code);
  }
}

TEST(ChildProcess, AChildEndedByASignalReportsIt) {
  // `$$` is the shell's own process id, so the child signals itself. SIGTERM is 15, which makes
  // the shell status 143.
  const ChildResult r = runChild(Shell("kill -TERM $$"));
  ASSERT_TRUE(r.started) << r.startError;
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGTERM);
  EXPECT_EQ(r.shellStatus(), 128 + SIGTERM);
}

TEST(ChildProcess, AProgramThatIsNotThereIsNotStarted) {
  ChildRun run;
  run.program = "/nonexistent/tarnix-no-such-program";
  const ChildResult r = runChild(run);
  EXPECT_FALSE(r.started);
  // The message has to name the program, as it is all a failing test has to show. With `started`
  // and `exited` both false, shellStatus() falls through to -1.
  EXPECT_NE(r.startError.find("/nonexistent/tarnix-no-such-program"), std::string::npos)
      << r.startError;
  EXPECT_EQ(r.shellStatus(), -1);
}

TEST(ChildProcess, AProgramNamedWithoutASlashIsFoundInThePath) {
  ChildRun run;
  run.program = "sh";
  run.args = {"-c", "printf found"};
  const ChildResult r = runChild(run);
  ASSERT_TRUE(r.started) << r.startError;
  EXPECT_EQ(r.out, "found");
}

TEST(ChildProcess, ArgumentsReachTheChildAsTheyAreWithoutAShell) {
  ChildRun run = Shell("printf '[%s]' \"$@\"");
  // After `-c command` the next word becomes `$0`, not part of `$@`. This filler takes that place;
  // without it "two words" would be missing from the output.
  run.args.push_back("sh");
  for (const char* a : {"two words", "'quoted'", "$HOME", "*", ""}) run.args.push_back(a);
  const ChildResult r = runChild(run);
  // printf repeats its format for each argument, so the brackets show where every argument begins
  // and ends, the empty last one included.
  EXPECT_EQ(r.out, "[two words]['quoted'][$HOME][*][]");
}

TEST(ChildProcess, OutputAndErrorAreKeptApartOrTogether) {
  const std::string command = "printf out1; printf err1 >&2; printf out2; printf err2 >&2";
  const ChildResult apart = runChild(Shell(command));
  EXPECT_EQ(apart.out, "out1out2");
  EXPECT_EQ(apart.err, "err1err2");

  ChildRun merged = Shell(command);
  // The four commands run one after another, so the order of writing is fixed and the merged text
  // can be compared exactly.
  merged.stderrToStdout = true;
  const ChildResult together = runChild(merged);
  EXPECT_EQ(together.out, "out1err1out2err2");
  EXPECT_EQ(together.err, "");
}

TEST(ChildProcess, OutputMuchLargerThanAPipeIsKeptWhole) {
  // Both streams at once, so that a runner that reads one to its end first would deadlock.
  const ChildResult r =
      runChild(Shell("i=0; while [ $i -lt 2000 ]; do echo \"line $i of a long output\"; "
                     "echo \"error $i\" >&2; i=$((i+1)); done"));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2000);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2000);
  EXPECT_NE(r.out.find("line 1999 of a long output\n"), std::string::npos);
}

TEST(ChildProcess, StreamsGoToFilesWhenNamed) {
  ScratchDir dir;
  ChildRun run = Shell("printf out; printf err >&2");
  run.stdoutFile = dir.path() / "out.txt";
  run.stderrFile = dir.path() / "err.txt";
  const ChildResult r = runChild(run);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadAll(dir.path() / "out.txt"), "out");
  EXPECT_EQ(ReadAll(dir.path() / "err.txt"), "err");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(ChildProcess, EnvironmentIsInheritedAndChangedByName) {
  ::setenv("TARNIX_CHILD_INHERITED", "from the parent", 1);
  ::setenv("TARNIX_CHILD_DROPPED", "dropped", 1);
  ::setenv("TARNIX_CHILD_KEPT", "kept", 1);
  // Shell copies the environment when it builds the ChildRun, so the variables must be set before
  // this. `${NAME-unset}` prints "unset" only for an absent variable; one set to an empty value
  // prints nothing.
  ChildRun run = Shell(
      "printf '%s|%s|%s|%s|%s' \"$TARNIX_CHILD_INHERITED\" \"${TARNIX_CHILD_DROPPED-unset}\" "
      "\"$TARNIX_CHILD_KEPT\" \"$TARNIX_CHILD_NEW\" \"${TARNIX_CHILD_EMPTY-unset}\"");
  // The prefix has to be dropped before the new values are set: TARNIX_CHILD_NEW and
  // TARNIX_CHILD_EMPTY begin with it and would be removed again.
  run.environment.unsetPrefixed("TARNIX_CHILD_", {"TARNIX_CHILD_INHERITED", "TARNIX_CHILD_KEPT"})
      .set("TARNIX_CHILD_NEW", "new")
      .set("TARNIX_CHILD_KEPT", "overridden")
      .set("TARNIX_CHILD_EMPTY", "");
  const ChildResult r = runChild(run);
  EXPECT_EQ(r.out, "from the parent|unset|overridden|new|");

  ChildRun bare = Shell("printf '%s' \"${TARNIX_CHILD_INHERITED-unset}\"");
  bare.environment = Environment::empty();
  EXPECT_EQ(runChild(bare).out, "unset");
  ::unsetenv("TARNIX_CHILD_INHERITED");
  ::unsetenv("TARNIX_CHILD_DROPPED");
  ::unsetenv("TARNIX_CHILD_KEPT");
}

TEST(ChildProcess, RunsInTheGivenWorkingDirectory) {
  ScratchDir dir;
  ChildRun run = Shell("pwd -P");
  run.workingDirectory = dir.path();
  // Both sides resolve symbolic links, so the test also holds where the temporary folder is itself
  // reached through one.
  EXPECT_EQ(runChild(run).out, fs::canonical(dir.path()).string() + "\n");
}

TEST(ChildProcess, StandardInputIsEmptyATextOrAFile) {
  ChildRun none = Shell("cat");
  // cat ends only at end of input. Should the child inherit a terminal instead of /dev/null, the
  // limit turns an endless wait into a failure.
  none.timeout = std::chrono::seconds(60);
  const ChildResult fromNothing = runChild(none);
  EXPECT_FALSE(fromNothing.timedOut);
  EXPECT_EQ(fromNothing.out, "");

  ChildRun text = Shell("cat");
  // cat echoes the text while more is still being sent, so the runner must read output between
  // writes; 300000 + 3 bytes come back as 300003.
  text.stdinText = std::string(300000, 'x') + "end";
  const ChildResult fromText = runChild(text);
  EXPECT_EQ(fromText.out.size(), 300003u);
  EXPECT_EQ(fromText.out.substr(fromText.out.size() - 3), "end");

  ScratchDir dir;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the child opens it.
  std::ofstream(dir.path() / "in.txt") << "from a file\n";
  ChildRun file = Shell("cat");
  file.stdinFile = dir.path() / "in.txt";
  EXPECT_EQ(runChild(file).out, "from a file\n");
}

TEST(ChildProcess, AChildThatDoesNotReadItsInputDoesNotStopTheRun) {
  // The shell closes its standard input at once, leaving a megabyte with no reader. The failed
  // write must neither block the run nor end this process by SIGPIPE.
  ChildRun run = Shell("exec 0<&-; printf done");
  run.stdinText = std::string(1 << 20, 'x');
  const ChildResult r = runChild(run);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "done");
}

TEST(ChildProcess, AHungChildIsKilledAtTheLimit) {
  // exec puts sleep in the shell's own process. As a separate process it could outlive the killed
  // shell and hold the output pipe open.
  ChildRun run = Shell("printf before; exec sleep 600");
  run.timeout = std::chrono::milliseconds(300);
  const ChildResult r = runChild(run);
  EXPECT_TRUE(r.timedOut);
  EXPECT_FALSE(r.killedByWatch);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_EQ(r.out, "before");
}

TEST(ChildProcess, AChildWithinTheLimitIsNotKilled) {
  ChildRun run = Shell("printf quick");
  run.timeout = std::chrono::seconds(60);
  const ChildResult r = runChild(run);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "quick");
}

TEST(ChildProcess, TheWatcherTypesWhenThePromptIsThere) {
  ChildRun run = Shell("printf 'Name? '; read name; printf 'Hello, %s.' \"$name\"");
  run.keepStdinOpen = true;
  bool typed = false;
  run.watch = [&](ChildControl& child) {
    // The watcher is called again while the output still equals the prompt, so `typed` keeps it
    // from answering twice.
    if (!typed && child.out() == "Name? ") {
      typed = child.writeStdin("Ada\n");
      child.closeStdin();
    }
  };
  const ChildResult r = runChild(run);
  EXPECT_TRUE(typed);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "Name? Hello, Ada.");
}

TEST(ChildProcess, TheWatcherCanKillTheChild) {
  ScratchDir dir;
  const fs::path mark = dir.path() / "mark";
  // The mark is made after printf has written, so a watcher that sees it knows "started" is
  // already on its way. No timeout is set; only the watcher ends the sleep.
  ChildRun run = Shell("printf started; : >'" + mark.string() + "'; exec sleep 600");
  run.watchEvery = std::chrono::milliseconds(2);
  run.watch = [&](ChildControl& child) {
    if (fs::exists(mark)) child.kill();
  };
  const ChildResult r = runChild(run);
  EXPECT_TRUE(r.killedByWatch);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_EQ(r.out, "started");
}

TEST(ChildProcess, AChildWhoseOutputGoesToFilesIsStillWatchedAndLimited) {
  ScratchDir dir;
  ChildRun run = Shell("exec sleep 600");
  run.stdoutFile = dir.path() / "out.txt";
  run.stderrFile = dir.path() / "err.txt";
  run.timeout = std::chrono::milliseconds(300);
  EXPECT_TRUE(runChild(run).timedOut);

  int looks = 0;
  // Zero lifts the limit left from the first run, so only the watcher can end this one. With no
  // output to read, its calls come from the interval alone.
  run.timeout = std::chrono::milliseconds(0);
  run.watchEvery = std::chrono::milliseconds(5);
  run.watch = [&](ChildControl& child) {
    if (++looks == 3) child.kill();
  };
  EXPECT_TRUE(runChild(run).killedByWatch);
  // Exactly three looks also means that the watcher is not called again after it has killed the
  // child.
  EXPECT_EQ(looks, 3);
}

}  // namespace
