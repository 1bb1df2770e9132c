#include "corpus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace dclbench {
namespace {

namespace fs = std::filesystem;

struct Candidate {
  std::string path;
  std::uintmax_t size_bytes;
};

// Regular files only: a symbolic link would bring the same bytes in twice.
std::vector<Candidate> listFiles(const std::vector<std::string>& roots, bool headersOnly) {
  std::vector<Candidate> files;
  for (const std::string& root : roots) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code statError;
      if (!it->is_regular_file(statError) || it->is_symlink(statError)) continue;
      const std::string path = it->path().string();
      if (headersOnly) {
        const std::string ext = it->path().extension().string();
        if (ext != ".h" && ext != ".hpp" && ext != ".hh") continue;
      }
      const std::uintmax_t size = it->file_size(statError);
      if (statError || size == 0) continue;
      files.push_back({path, size});
    }
  }
  std::sort(files.begin(), files.end(),
            [](const Candidate& a, const Candidate& b) { return a.path < b.path; });
  return files;
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes;
  if (!in) return bytes;
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  if (size <= 0) return bytes;
  in.seekg(0);
  bytes.resize(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) bytes.clear();
  return bytes;
}

bool isElf(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(),
                                          "\x7f"
                                          "ELF",
                                          4) == 0;
}

}  // namespace

Corpus loadCorpus(CorpusKind kind, std::size_t size_bytes) {
  const bool text = kind == CorpusKind::kText;
  const std::vector<Candidate> files =
      text ? listFiles({"/usr/include"}, true) : listFiles({"/usr/bin", "/usr/lib"}, false);
  std::uintmax_t total = 0;
  for (const Candidate& f : files) total += f.size_bytes;
  // Machine code: only some of the files are programs, so the stride is shortened to make up
  // for the scripts and data that are passed over.
  const std::size_t stride =
      std::max<std::uintmax_t>(1, total / (text ? size_bytes : 2 * size_bytes));

  Corpus corpus;
  corpus.name = std::string(text ? "text-" : "code-") +
                (size_bytes % (1u << 20) == 0 ? std::to_string(size_bytes >> 20) + "M"
                                              : std::to_string(size_bytes));
  for (int pass = 0; pass < 64 && corpus.bytes.size() < size_bytes; ++pass) {
    // A later pass starts one file further on, so it takes files the earlier passes did not.
    for (std::size_t i = static_cast<std::size_t>(pass) % stride;
         i < files.size() && corpus.bytes.size() < size_bytes; i += stride) {
      std::vector<uint8_t> bytes = readFile(files[i].path);
      if (bytes.empty() || (!text && !isElf(bytes))) continue;
      // No file more than an eighth of the corpus, taken from its middle, where a program's
      // code is rather than its headers.
      const std::size_t n = std::min({bytes.size(), size_bytes - corpus.bytes.size(),
                                      std::max<std::size_t>(size_bytes / 8, 1)});
      const std::size_t from = (bytes.size() - n) / 2;
      corpus.bytes.insert(corpus.bytes.end(), bytes.begin() + from, bytes.begin() + from + n);
      ++corpus.fileCount;
    }
    if (stride == 1) break;
  }
  if (corpus.bytes.size() < size_bytes) {
    std::fprintf(stderr, "dcl_bench: only %zu bytes of %s found, %zu wanted\n", corpus.bytes.size(),
                 text ? "headers" : "programs", size_bytes);
    std::exit(1);
  }
  return corpus;
}

}  // namespace dclbench
