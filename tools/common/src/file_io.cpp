/*
 * Reads whole files or standard input into memory, and writes files so that the target is replaced
 * only once the new contents are complete. readInput and writeOutput take "-" for the standard
 * streams and pass other names on to readFile and writeFileAtomic. Failures come back as a
 * base::Error with the system's reason.
 */
#include "tools/file_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

namespace tools {

namespace {

std::string systemError() {
  return std::strerror(errno);
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

// The caller keeps ownership of f, since stdin comes through here too.
base::Expected<std::vector<uint8_t>> readAll(std::FILE* f, const std::string& shown) {
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
    bytes.insert(bytes.end(), chunk, chunk + n);
    // A short read means either the end or an error, and ferror tells them apart. 70000 bytes
    // arrive as 65536 and then 4464.
    if (n < sizeof chunk) break;
  }
  if (std::ferror(f)) return base::Error{"cannot read " + shown + ": " + systemError()};
  return bytes;
}

}  // namespace

base::Expected<std::vector<uint8_t>> readFile(const std::string& path) {
  std::error_code ec;
  // On some platforms fopen accepts a directory and only the read fails, so it is refused first. A
  // missing path gives false here and is reported by fopen.
  if (std::filesystem::is_directory(path, ec)) {
    return base::Error{"cannot read " + path + ": " + std::strerror(EISDIR)};
  }
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return base::Error{"cannot read " + path + ": " + systemError()};
  return readAll(f.get(), path);
}

base::Expected<std::vector<uint8_t>> readInput(const std::string& name) {
  if (name == "-") return readAll(stdin, "standard input");
  return readFile(name);
}

base::Status writeOutput(const std::string& name, std::span<const uint8_t> bytes) {
  if (name != "-") return writeFileAtomic(name, bytes);
  const bool written =
      (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size()) &&
      std::fflush(stdout) == 0;
  if (!written) return base::Error{"cannot write standard output: " + systemError()};
  return base::okStatus();
}

base::Status writeFileAtomic(const std::string& path, std::span<const uint8_t> bytes) {
  // The temporary name is unique per attempt, so two tools writing the same output at once
  // cannot tread on each other's half-written file.
  std::random_device rd;
  std::string tmp;
  std::unique_ptr<std::FILE, FileCloser> f;
  for (int attempt = 0; attempt < 16 && !f; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%08x", static_cast<unsigned>(rd()));
    tmp = path + suffix;
    f.reset(std::fopen(tmp.c_str(), "wbx"));
    // The x mode fails when the name already exists. Only that case is worth another suffix.
    if (!f && errno != EEXIST) break;
  }
  if (!f) return base::Error{"cannot write " + path + ": " + systemError()};
  // An empty file writes nothing: fwrite must not be handed the null data of an empty span.
  const bool written =
      (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size()) &&
      std::fflush(f.get()) == 0;
  // Saved now because fclose may overwrite errno.
  const std::string writeError = written ? std::string() : systemError();
  // release gives up ownership so that the deleter does not close the file twice. fclose can
  // itself report a failed write.
  const bool closed = std::fclose(f.release()) == 0;
  if (!written || !closed) {
    std::remove(tmp.c_str());
    return base::Error{"cannot write " + path + ": " + (written ? systemError() : writeError)};
  }
  std::error_code ec;
  // The temporary file lies beside the target, so the rename stays within one directory. Until it
  // succeeds an existing target keeps its old contents.
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::remove(tmp.c_str());
    return base::Error{"cannot write " + path + ": " + ec.message()};
  }
  return base::okStatus();
}

base::Status writeTextAtomic(const std::string& path, std::string_view text) {
  return writeFileAtomic(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::string lowerExtension(const std::string& path) {
  // The dot is kept: "A.PNG" gives ".png", and a name without an extension gives an empty string.
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

}  // namespace tools
