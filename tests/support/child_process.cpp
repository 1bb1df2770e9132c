#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Without a watcher or a limit there is nothing to wake up for; with them, a child whose output
// is not kept is looked at this often.
constexpr std::chrono::milliseconds kIdleWait{200};
constexpr std::chrono::milliseconds kReapWait{10};

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A pipe whose ends the parent keeps to itself: they are closed in every child it starts, so a
// second child never holds the first one's pipes open. Neither end may take the place of a
// standard stream this process has closed, or the child would lose it at its start.
bool makePipe(int (&fds)[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  for (int& fd : fds) {
    if (fd > 2) continue;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
  }
  return fds[0] >= 0 && fds[1] >= 0;
}

class Child final : public ChildControl {
 public:
  Child(pid_t pid, ChildResult& result) : pid_(pid), result_(result) {}
  ~Child() override { closeFd(stdinFd_); }

  const std::string& out() const override { return result_.out; }
  const std::string& err() const override { return result_.err; }

  bool writeStdin(std::string_view bytes) override {
    if (stdinFd_ < 0 || closeWhenWritten_) return false;
    pending_.append(bytes);
    flushStdin();
    return stdinFd_ >= 0;
  }
  void closeStdin() override {
    closeWhenWritten_ = true;
    flushStdin();
  }
  void kill() override {
    if (!killed_) ::kill(pid_, SIGKILL);
    killed_ = true;
  }

  bool killed() const { return killed_; }

  void takeStdin(int fd, std::string text, bool keepOpen) {
    stdinFd_ = fd;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    pending_ = std::move(text);
    closeWhenWritten_ = !keepOpen;
    flushStdin();
  }
  // The standard input's pipe while there is something left to write into it.
  int stdinToWrite() const { return stdinFd_ >= 0 && !pending_.empty() ? stdinFd_ : -1; }

  void flushStdin() {
    while (stdinFd_ >= 0 && !pending_.empty()) {
      const ssize_t n = ::write(stdinFd_, pending_.data(), pending_.size());
      if (n > 0) {
        pending_.erase(0, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EAGAIN) {
        return;
      } else {
        // The child closed its end: what it did not read is lost, as at a terminal.
        pending_.clear();
        closeFd(stdinFd_);
      }
    }
    if (pending_.empty() && closeWhenWritten_) closeFd(stdinFd_);
  }

 private:
  pid_t pid_;
  ChildResult& result_;
  int stdinFd_ = -1;
  std::string pending_;
  bool closeWhenWritten_ = true;
  bool killed_ = false;
};

struct Output {
  int fd = -1;
  std::string* into = nullptr;
};

// Reads what is there; false once the stream has ended.
bool readSome(Output& output) {
  char buffer[65536];
  const ssize_t n = ::read(output.fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) {
    closeFd(output.fd);
    return false;
  }
  output.into->append(buffer, static_cast<std::size_t>(n));
  return true;
}

// SIGPIPE is ignored while a child runs: a child that closes its standard input early must not
// end the test that types into it.
class IgnoreSigpipe {
 public:
  IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous_);
  }
  ~IgnoreSigpipe() { ::sigaction(SIGPIPE, &previous_, nullptr); }
  IgnoreSigpipe(const IgnoreSigpipe&) = delete;
  IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

 private:
  struct sigaction previous_ {};
};

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The child starts as from a shell: no signal blocked, SIGPIPE at its default, whatever
    // this process does with them.
    sigset_t none;
    sigemptyset(&none);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipe);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // The paths stay where they are until the spawn: a list never moves its strings.
  void openFile(int target, const std::filesystem::path& path, int flags) {
    paths_.push_back(path.string());
    posix_spawn_file_actions_addopen(&actions, target, paths_.back().c_str(), flags, 0644);
  }
  void dup(int fd, int target) {
    if (fd != target) posix_spawn_file_actions_adddup2(&actions, fd, target);
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;

 private:
  std::list<std::string> paths_;
};

}  // namespace

Environment Environment::inherited() {
  Environment env;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    const std::size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    env.set(entry.substr(0, eq), entry.substr(eq + 1));
  }
  return env;
}

Environment& Environment::set(std::string_view name, std::string_view value) {
  for (auto& [n, v] : variables_) {
    if (n == name) {
      v = value;
      return *this;
    }
  }
  variables_.emplace_back(name, value);
  return *this;
}

Environment& Environment::unset(std::string_view name) {
  std::erase_if(variables_, [&](const auto& variable) { return variable.first == name; });
  return *this;
}

Environment& Environment::unsetPrefixed(std::string_view prefix,
                                        std::initializer_list<std::string_view> keep) {
  std::erase_if(variables_, [&](const auto& variable) {
    const std::string& name = variable.first;
    return name.starts_with(prefix) && std::find(keep.begin(), keep.end(), name) == keep.end();
  });
  return *this;
}

std::optional<std::string> Environment::get(std::string_view name) const {
  for (const auto& [n, v] : variables_) {
    if (n == name) return v;
  }
  return std::nullopt;
}

std::vector<std::string> Environment::entries() const {
  std::vector<std::string> out;
  out.reserve(variables_.size());
  for (const auto& [n, v] : variables_) out.push_back(n + "=" + v);
  return out;
}

ChildResult runChild(const ChildRun& run) {
  ChildResult result;
  SpawnSetup setup;

  int stdinPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  auto closeAll = [&] {
    for (int* p : {stdinPipe, outPipe, errPipe}) {
      closeFd(p[0]);
      closeFd(p[1]);
    }
  };
  const bool stdinIsPipe = run.stdinText.has_value() || run.keepStdinOpen;
  const bool keepOut = run.stdoutFile.empty();
  const bool keepErr = run.stderrFile.empty() && !run.stderrToStdout;
  if ((stdinIsPipe && !makePipe(stdinPipe)) || (keepOut && !makePipe(outPipe)) ||
      (keepErr && !makePipe(errPipe))) {
    result.startError = std::string("cannot make a pipe: ") + std::strerror(errno);
    closeAll();
    return result;
  }

  constexpr int kWriteFlags = O_WRONLY | O_CREAT | O_TRUNC;
  if (stdinIsPipe) {
    setup.dup(stdinPipe[0], 0);
  } else {
    setup.openFile(0, run.stdinFile.empty() ? "/dev/null" : run.stdinFile, O_RDONLY);
  }
  if (keepOut) {
    setup.dup(outPipe[1], 1);
  } else {
    setup.openFile(1, run.stdoutFile, kWriteFlags);
  }
  if (run.stderrToStdout) {
    posix_spawn_file_actions_adddup2(&setup.actions, 1, 2);
  } else if (keepErr) {
    setup.dup(errPipe[1], 2);
  } else {
    setup.openFile(2, run.stderrFile, kWriteFlags);
  }
  const std::string directory = run.workingDirectory.string();
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, directory.c_str());

  const std::string program = run.program.string();
  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore = run.environment.entries();
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const bool searchPath = program.find('/') == std::string::npos;
  const int rc = (searchPath ? ::posix_spawnp : ::posix_spawn)(
      &pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
  closeFd(stdinPipe[0]);
  closeFd(outPipe[1]);
  closeFd(errPipe[1]);
  if (rc != 0) {
    result.startError = "cannot start " + program + ": " + std::strerror(rc);
    closeAll();
    return result;
  }
  result.started = true;

  const IgnoreSigpipe ignoreSigpipe;
  Child child(pid, result);
  if (stdinIsPipe) {
    child.takeStdin(stdinPipe[1], run.stdinText.value_or(""), run.keepStdinOpen);
    stdinPipe[1] = -1;
  }
  Output outputs[2] = {{outPipe[0], &result.out}, {errPipe[0], &result.err}};
  outPipe[0] = errPipe[0] = -1;
  auto openOutputs = [&] {
    return std::count_if(std::begin(outputs), std::end(outputs),
                         [](const Output& o) { return o.fd >= 0; });
  };

  const bool limited = run.timeout.count() > 0;
  const auto deadline = Clock::now() + run.timeout;
  int status = 0;
  bool reaped = false;
  auto reap = [&](bool block) {
    while (!reaped) {
      const pid_t r = ::waitpid(pid, &status, block ? 0 : WNOHANG);
      if (r == 0) return;
      if (r == pid) {
        reaped = true;
      } else if (errno != EINTR) {
        // Someone else took the child's status; it has ended all the same.
        reaped = true;
        status = -1;
      }
    }
  };

  while (true) {
    if (openOutputs() == 0) {
      // Nothing more to read: only the end of the child is awaited.
      reap(!limited && !run.watch);
      if (reaped) break;
    }
    if (limited && Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    if (run.watch) {
      run.watch(child);
      if (child.killed()) break;
    }

    pollfd fds[3];
    Output* owners[3] = {};
    nfds_t count = 0;
    for (Output& o : outputs) {
      if (o.fd < 0) continue;
      owners[count] = &o;
      fds[count++] = {o.fd, POLLIN, 0};
    }
    const int stdinFd = child.stdinToWrite();
    if (stdinFd >= 0) fds[count++] = {stdinFd, POLLOUT, 0};

    auto wait = run.watch ? run.watchEvery : kIdleWait;
    if (openOutputs() == 0) wait = std::min(wait, kReapWait);
    if (limited) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = std::max(std::chrono::milliseconds(0), std::min(wait, left + kReapWait));
    }
    if (::poll(fds, count, static_cast<int>(wait.count())) <= 0) continue;
    for (nfds_t i = 0; i < count; ++i) {
      if (!fds[i].revents) continue;
      if (owners[i]) {
        readSome(*owners[i]);
      } else {
        child.flushStdin();
      }
    }
  }

  reap(true);
  // What a killed child wrote before it died is still in the pipes; a grandchild that holds
  // them open must not keep the run going, so only what is there now is read.
  while (openOutputs() > 0) {
    pollfd fds[2];
    Output* owners[2] = {};
    nfds_t count = 0;
    for (Output& o : outputs) {
      if (o.fd < 0) continue;
      owners[count] = &o;
      fds[count++] = {o.fd, POLLIN, 0};
    }
    if (::poll(fds, count, 0) <= 0) break;
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents) readSome(*owners[i]);
    }
  }
  for (Output& o : outputs) closeFd(o.fd);
  closeAll();

  result.killedByWatch = child.killed();
  if (status != -1 && WIFEXITED(status)) {
    result.exited = true;
    result.exitCode = WEXITSTATUS(status);
  } else if (status != -1 && WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace testsupport
