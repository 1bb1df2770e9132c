#pragma once

// Runs a built tool as a separate process, as a user would, and keeps what it printed.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace tooltest {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The tool runs in the test's own directory, as the paths in `args` are given from there; its
// streams are kept in memory, so that nothing of the run itself is left in `scratch`.
inline RunResult run(const std::string& tool, const std::vector<std::string>& args,
                     [[maybe_unused]] const std::filesystem::path& scratch) {
  testsupport::ChildRun child;
  child.program = tool;
  child.args = args;
  const testsupport::ChildResult ran = testsupport::runChild(child);
  RunResult r;
  r.exitCode = ran.exited ? ran.exitCode : -1;
  r.out = ran.out;
  r.err = ran.started ? ran.err : ran.startError;
  return r;
}

// A fresh directory per test, removed afterwards.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& name) {
    path_ = std::filesystem::temp_directory_path() /
            ("tarnix-" + name + "-" + std::to_string(::getpid()));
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
