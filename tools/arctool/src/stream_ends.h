#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "atomic_file.h"

namespace arctool {

// The two ends of implode and explode: a file or standard input, a file or standard output.
struct StreamEnds {
  std::FILE* in = nullptr;
  bool closeIn = false;
  std::optional<AtomicFile> outFile;
  std::FILE* out = nullptr;
  std::string inName;
  std::string outName;

  StreamEnds() = default;
  StreamEnds(const StreamEnds&) = delete;
  StreamEnds& operator=(const StreamEnds&) = delete;
  ~StreamEnds() {
    if (closeIn) std::fclose(in);
  }
};

// "-" stands for standard input or output; the message when an end cannot be opened.
std::optional<std::string> openStreams(const std::string& in, const std::string& out,
                                       StreamEnds& s);
// Puts a written file in place or flushes standard output.
std::optional<std::string> finishStreams(StreamEnds& s);

// The size of a regular file, for the progress display; 0 for a pipe.
uint64_t sizeOf(std::FILE* f);

}  // namespace arctool
