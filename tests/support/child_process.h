#pragma once

// Runs a program as a child process the way a user's shell would, without a shell in between:
// its arguments, environment, working directory and standard input are given, what it prints is
// kept, and a run that hangs is killed. Every end-to-end test starts its programs through this.

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

// The environment a child starts with: by default a copy of this process's, changed by name.
class Environment {
 public:
  static Environment inherited();
  static Environment empty() { return Environment(); }

  Environment& set(std::string_view name, std::string_view value);
  Environment& unset(std::string_view name);
  // Drops every variable whose name begins with `prefix`, except the ones named in `keep`: the
  // tests' own settings (TARNIX_*, SDL_*) must not leak into a child that is given its own.
  Environment& unsetPrefixed(std::string_view prefix,
                             std::initializer_list<std::string_view> keep = {});

  std::optional<std::string> get(std::string_view name) const;
  // NAME=value, in the order the variables were first set.
  std::vector<std::string> entries() const;

 private:
  std::vector<std::pair<std::string, std::string>> variables_;
};

// What the watcher of a running child may look at and do, between two reads of its output.
class ChildControl {
 public:
  virtual ~ChildControl() = default;
  virtual const std::string& out() const = 0;
  virtual const std::string& err() const = 0;
  // Types into the child's standard input; needs `keepStdinOpen`. False when it did not go in.
  virtual bool writeStdin(std::string_view bytes) = 0;
  virtual void closeStdin() = 0;
  // Ends the child with SIGKILL, as a power cut would; the run reports `killedByWatch`.
  virtual void kill() = 0;
};

struct ChildRun {
  std::filesystem::path program;  // a name without a slash is looked up in PATH, as by a shell
  std::vector<std::string> args;  // after argv[0], which is `program`
  Environment environment = Environment::inherited();
  std::filesystem::path workingDirectory;  // empty: this process's

  // Standard input: /dev/null, unless a file or a text is given. The text goes through a pipe,
  // which is closed after it unless `keepStdinOpen`, so that the watcher can type into it.
  std::filesystem::path stdinFile;
  std::optional<std::string> stdinText;
  bool keepStdinOpen = false;

  // Standard output and error are kept in the result, unless a file is named for them.
  std::filesystem::path stdoutFile;
  std::filesystem::path stderrFile;
  bool stderrToStdout = false;  // both into `out` (or `stdoutFile`), in the order written

  // Zero: no limit. A child still running at the limit is killed with SIGKILL.
  std::chrono::milliseconds timeout{0};

  // Called at least every `watchEvery` while the child runs, and after each read of its output.
  std::function<void(ChildControl&)> watch;
  std::chrono::milliseconds watchEvery{200};
};

struct ChildResult {
  bool started = false;
  std::string startError;  // why the child could not be started
  bool exited = false;     // ended by exit(); otherwise by `signal`
  int exitCode = -1;
  int signal = 0;
  bool timedOut = false;
  bool killedByWatch = false;
  std::string out;
  std::string err;

  // The exit code as a shell reports it: 128 + the signal for a child that a signal ended.
  int shellStatus() const { return exited ? exitCode : started ? 128 + signal : -1; }
};

ChildResult runChild(const ChildRun& run);

}  // namespace testsupport
