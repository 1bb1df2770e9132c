/*
 * Opens both ends of a single-stream command and completes the output after the work. The caller
 * moves data through the handles openStreams sets, then calls finishStreams; returning without
 * that call leaves a named output uncommitted.
 */
#include "stream_ends.h"

#include <sys/stat.h>

#include "commands.h"

namespace arctool {

std::optional<std::string> openStreams(const std::string& in, const std::string& out,
                                       StreamEnds& s) {
  s.inName = in == "-" ? "standard input" : in;
  s.outName = out == "-" ? "standard output" : out;
  if (in == "-") {
    s.in = stdin;
  } else {
    s.in = std::fopen(in.c_str(), "rb");
    if (s.in == nullptr) return in + ": " + systemError();
    // Set only after a successful fopen, so the destructor closes neither standard input nor a
    // null handle.
    s.closeIn = true;
  }
  if (out == "-") {
    s.out = stdout;
  } else {
    s.outFile.emplace(out);
    std::string error;
    if (!s.outFile->open(error)) return error;
    s.out = s.outFile->file();
  }
  return std::nullopt;
}

std::optional<std::string> finishStreams(StreamEnds& s) {
  if (s.outFile) {
    std::string error;
    if (!s.outFile->commit(error)) return error;
  } else if (std::fflush(s.out) != 0 || std::ferror(s.out)) {
    return s.outName + ": cannot write: " + systemError();
  }
  return std::nullopt;
}

uint64_t sizeOf(std::FILE* f) {
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) return static_cast<uint64_t>(st.st_size);
  return 0;
}

}  // namespace arctool
