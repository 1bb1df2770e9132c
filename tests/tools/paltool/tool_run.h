/*
 * Gives the command-line tests a scratch directory, a way to run a program in it and helpers to
 * read and write whole files. run sends the program's output to two files inside the scratch
 * directory, reads them back and deletes them, so that others reports only what the program left
 * behind.
 */
#pragma once

// Runs a built tool as a separate process, as a user would, and keeps what it printed.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tooltest {

// exitCode stays -1 when the program did not exit normally, for example when a signal ended it.
struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Makes one shell word of any text. A quote inside closes the word, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'.
inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A file that cannot be opened reads as an empty string, not as an error.
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline RunResult run(const std::string& tool, const std::vector<std::string>& args,
                     const std::filesystem::path& scratch) {
  std::string cmd = quote(tool);
  for (const std::string& a : args) cmd += " " + quote(a);
  const auto out = scratch / "stdout.txt", err = scratch / "stderr.txt";
  cmd += " >" + quote(out.string()) + " 2>" + quote(err.string());
  const int status = std::system(cmd.c_str());
  RunResult r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

// A fresh directory per test, removed afterwards.
class ScratchDir {
 public:
  // The process id keeps test programs that run at the same time apart.
  explicit ScratchDir(const std::string& name) {
    path_ = std::filesystem::temp_directory_path() /
            ("tarnix-" + name + "-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Names in the directory other than the given ones (leftover temporaries show up here).
  std::vector<std::string> others(const std::vector<std::string>& expected) const {
    std::vector<std::string> extra;
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
      const std::string n = e.path().filename().string();
      bool known = false;
      for (const auto& x : expected) known = known || x == n;
      if (!known) extra.push_back(n);
    }
    return extra;
  }

 private:
  std::filesystem::path path_;
};

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tooltest
