#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace arctool {

// A file written under a temporary name in its destination's directory, renamed by commit(),
// so that a failure never leaves a half-written file behind.
class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path destination);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool open(std::string& error);
  std::FILE* file() { return file_; }
  bool commit(std::string& error);

 private:
  std::filesystem::path destination_;
  std::string temp_;
  std::FILE* file_ = nullptr;
};

}  // namespace arctool
