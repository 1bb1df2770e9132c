// arctool: the publisher's tool for the CD's data archives and for single DCL streams.
//
// Every output goes to a temporary name beside its destination and is renamed only once it is
// complete, so a failure never leaves a half-written file behind.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/format.h"
#include "archive/io.h"
#include "archive/member_reader.h"
#include "archive/member_table.h"
#include "archive/writer.h"
#include "dcl/explode.h"
#include "dcl/implode.h"
#include "tarnix_version.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage: arctool COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "Data archives of the installation CD:\n"
    "  arctool create [--mode binary|ascii] [--dict 1024|2048|4096] TREE ARCHIVE\n"
    "      Builds ARCHIVE from the directory TREE: the files of TREE itself become the\n"
    "      members of directory \".\", each subdirectory (one level) a directory of its own.\n"
    "      Names must be DOS 8.3 names; they are stored in capitals.\n"
    "  arctool list ARCHIVE\n"
    "      Shows directory, name, size, compressed size and offset of every member.\n"
    "  arctool extract ARCHIVE TARGET [PATTERN...]\n"
    "      Writes the members into TARGET (those of other directories than \".\" into\n"
    "      TARGET/DIRECTORY). A PATTERN selects as the installer's file lists do: DIR\\NAME,\n"
    "      or NAME alone for directory \".\"; NAME is matched on base and extension as a\n"
    "      prefix, with * accepting the rest. Without a pattern every member is written.\n"
    "  arctool verify ARCHIVE\n"
    "      Expands every chunk and checks its length and CRC-32; reports every fault.\n"
    "\n"
    "Single DCL streams (- stands for standard input or output):\n"
    "  arctool implode [--mode binary|ascii] [--dict 1024|2048|4096] IN OUT\n"
    "  arctool explode IN OUT\n"
    "\n"
    "Defaults: --mode binary, --dict 4096.\n"
    "  --help     this text\n"
    "  --version  the version\n";

int usageError(const std::string& message) {
  std::fprintf(stderr, "arctool: %s\nTry 'arctool --help'.\n", message.c_str());
  return kExitUsage;
}

int failure(const std::string& message) {
  std::fprintf(stderr, "arctool: %s\n", message.c_str());
  return kExitFailure;
}

std::string systemError() {
  return std::strerror(errno);
}

// Shown on standard error while it is a terminal, at most a few times a second.
class Progress {
 public:
  Progress(std::string label, uint64_t total)
      : label_(std::move(label)), total_(total), enabled_(isatty(STDERR_FILENO) == 1) {}
  ~Progress() { finish(); }

  void advance(uint64_t bytes) {
    done_ += bytes;
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    shown_ = true;
    if (total_ > 0) {
      std::fprintf(stderr, "\r%s: %3d%% (%.1f of %.1f MB)", label_.c_str(),
                   static_cast<int>(std::min<uint64_t>(100, done_ * 100 / total_)), done_ / 1e6,
                   total_ / 1e6);
    } else {
      std::fprintf(stderr, "\r%s: %.1f MB", label_.c_str(), done_ / 1e6);
    }
    std::fflush(stderr);
  }
  void finish() {
    if (enabled_ && shown_) std::fprintf(stderr, "\n");
    shown_ = false;
  }

 private:
  std::string label_;
  uint64_t total_;
  uint64_t done_ = 0;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_;
};

// A file written under a temporary name in its destination's directory, renamed by commit().
class AtomicFile {
 public:
  explicit AtomicFile(fs::path destination) : destination_(std::move(destination)) {}
  ~AtomicFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (!temp_.empty()) std::remove(temp_.c_str());
  }

  bool open(std::string& error) {
    fs::path dir = destination_.parent_path();
    if (dir.empty()) dir = ".";
    std::string pattern = (dir / ("." + destination_.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
      error = destination_.string() + ": cannot create a temporary file: " + systemError();
      return false;
    }
    temp_ = pattern;
    file_ = fdopen(fd, "w+b");
    if (file_ == nullptr) {
      error = destination_.string() + ": " + systemError();
      ::close(fd);
      return false;
    }
    return true;
  }
  std::FILE* file() { return file_; }

  bool commit(std::string& error) {
    const bool written = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed) {
      error = destination_.string() + ": cannot write: " + systemError();
      return false;
    }
    // mkstemp makes the file private; give it the usual permissions.
    std::error_code ignored;
    fs::permissions(temp_,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read,
                    ignored);
    if (std::rename(temp_.c_str(), destination_.c_str()) != 0) {
      error = destination_.string() + ": cannot rename the finished file: " + systemError();
      return false;
    }
    temp_.clear();
    return true;
  }

 private:
  fs::path destination_;
  std::string temp_;
  std::FILE* file_ = nullptr;
};

struct CodecOptions {
  dcl::LiteralMode mode = dcl::LiteralMode::kBinary;
  dcl::DictionarySize dictionary = dcl::DictionarySize::k4096;
};

// Takes --mode and --dict out of args; what is left are the operands.
std::optional<std::string> parseCodecOptions(std::vector<std::string>& args, CodecOptions& opt) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasValue = false;
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasValue = true;
    }
    if (arg != "--mode" && arg != "--dict") {
      rest.push_back(args[i]);
      continue;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) return arg + " needs a value";
      value = args[++i];
    }
    if (arg == "--mode") {
      if (value == "binary") {
        opt.mode = dcl::LiteralMode::kBinary;
      } else if (value == "ascii") {
        opt.mode = dcl::LiteralMode::kAscii;
      } else {
        return "--mode must be binary or ascii, not '" + value + "'";
      }
    } else if (value == "1024") {
      opt.dictionary = dcl::DictionarySize::k1024;
    } else if (value == "2048") {
      opt.dictionary = dcl::DictionarySize::k2048;
    } else if (value == "4096") {
      opt.dictionary = dcl::DictionarySize::k4096;
    } else {
      return "--dict must be 1024, 2048 or 4096, not '" + value + "'";
    }
  }
  args = rest;
  return std::nullopt;
}

// --- create

struct TreeDirectory {
  std::string name;  // "." for the root
  std::vector<fs::path> files;
};

std::optional<std::string> scanTree(const fs::path& root, std::vector<TreeDirectory>& out,
                                    uint64_t& totalBytes) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return root.string() + ": not a directory";
  auto listFiles = [&](const fs::path& dir, TreeDirectory& into,
                       std::vector<fs::path>* subdirs) -> std::optional<std::string> {
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      entries.push_back(it->path());
    }
    if (ec) return dir.string() + ": " + ec.message();
    std::sort(entries.begin(), entries.end());
    std::map<std::string, fs::path> seen;  // DOS names are the same in any case
    for (const fs::path& p : entries) {
      const std::string name = p.filename().string();
      if (fs::is_directory(p, ec)) {
        if (subdirs == nullptr) {
          return p.string() +
                 ": a directory within a subdirectory; member patterns reach one level only";
        }
        subdirs->push_back(p);
        continue;
      }
      if (!fs::is_regular_file(p, ec)) continue;
      if (!archive::isDosName(name)) return p.string() + ": not a DOS 8.3 name";
      std::string key = name;
      for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (auto [it, fresh] = seen.emplace(key, p); !fresh) {
        return p.string() + ": the same DOS name as " + it->second.string();
      }
      into.files.push_back(p);
      totalBytes += fs::file_size(p, ec);
    }
    return std::nullopt;
  };
  out.push_back({".", {}});
  std::vector<fs::path> subdirs;
  if (auto e = listFiles(root, out.back(), &subdirs)) return e;
  std::map<std::string, fs::path> seenDirs;
  for (const fs::path& sub : subdirs) {
    const std::string name = sub.filename().string();
    if (!archive::isDosName(name)) return sub.string() + ": not a DOS 8.3 name";
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (auto [it, fresh] = seenDirs.emplace(key, sub); !fresh) {
      return sub.string() + ": the same DOS name as " + it->second.string();
    }
    TreeDirectory dir{name, {}};
    if (auto e = listFiles(sub, dir, nullptr)) return e;
    if (dir.files.empty()) {
      std::fprintf(stderr, "arctool: %s: empty, left out (an archive records no empty directory)\n",
                   sub.string().c_str());
      continue;
    }
    out.push_back(std::move(dir));
  }
  return std::nullopt;
}

int cmdCreate(std::vector<std::string> args) {
  CodecOptions opt;
  if (auto e = parseCodecOptions(args, opt)) return usageError(*e);
  if (args.size() != 2) return usageError("create needs TREE and ARCHIVE");
  const fs::path tree = args[0];
  const fs::path archivePath = args[1];

  std::vector<TreeDirectory> dirs;
  uint64_t totalBytes = 0;
  if (auto e = scanTree(tree, dirs, totalBytes)) return failure(*e);

  AtomicFile out(archivePath);
  std::string error;
  if (!out.open(error)) return failure(error);
  archive::FileOutput output(out.file());
  archive::ArchiveWriter writer(output, opt.mode, opt.dictionary);
  Progress progress("create " + archivePath.string(), totalBytes);
  for (const TreeDirectory& dir : dirs) {
    if (dir.name != ".") {
      if (auto s = writer.beginDirectory(dir.name); !s) {
        return failure((tree / dir.name).string() + ": " + s.error().message);
      }
    }
    for (const fs::path& file : dir.files) {
      std::FILE* in = std::fopen(file.c_str(), "rb");
      if (in == nullptr) return failure(file.string() + ": " + systemError());
      auto source = [in, &file](uint8_t* buffer, uint32_t capacity) -> base::Expected<uint32_t> {
        const std::size_t n = std::fread(buffer, 1, capacity, in);
        if (n < capacity && std::ferror(in)) {
          return base::Error{file.string() + ": cannot read: " + systemError()};
        }
        return static_cast<uint32_t>(n);
      };
      const auto s = writer.addMember(file.filename().string(), source,
                                      [&progress](uint32_t bytes) { progress.advance(bytes); });
      std::fclose(in);
      if (!s) {
        const std::string& m = s.error().message;
        return failure(m.rfind(file.string(), 0) == 0 ? m : file.string() + ": " + m);
      }
    }
  }
  if (auto s = writer.finish(); !s) return failure(archivePath.string() + ": " + s.error().message);
  progress.finish();
  if (!out.commit(error)) return failure(error);
  return kExitOk;
}

// --- reading archives

struct OpenArchive {
  std::FILE* file = nullptr;
  std::optional<archive::FileInput> input;
  archive::ArchiveDirectory dir;
  ~OpenArchive() {
    if (file != nullptr) std::fclose(file);
  }
};

std::optional<std::string> openArchive(const std::string& path, OpenArchive& a) {
  a.file = std::fopen(path.c_str(), "rb");
  if (a.file == nullptr) return path + ": " + systemError();
  a.input.emplace(a.file);
  auto dir = archive::readArchiveDirectory(*a.input, path);
  if (!dir) return dir.error().message;
  a.dir = std::move(*dir);
  return std::nullopt;
}

std::string directoryOf(const OpenArchive& a, const archive::ArchiveEntry& e) {
  // Entries may name a directory index the table does not have; such members lie outside every
  // directory the installer can select.
  if (e.directoryIndex < a.dir.directories.size()) {
    return std::string(a.dir.directories[e.directoryIndex].view());
  }
  return "#" + std::to_string(e.directoryIndex);
}

int cmdList(const std::vector<std::string>& args) {
  if (args.size() != 1) return usageError("list needs ARCHIVE");
  OpenArchive a;
  if (auto e = openArchive(args[0], a)) return failure(*e);
  std::printf("%-12s %-12s %10s %10s %10s\n", "directory", "name", "size", "compressed", "offset");
  uint64_t total = 0;
  uint64_t stored = 0;
  for (const archive::ArchiveEntry& e : a.dir.entries) {
    auto bytes = archive::storedMemberBytes(*a.input, args[0], e);
    if (!bytes) return failure(bytes.error().message);
    std::printf("%-12s %-12s %10u %10llu %10u\n", directoryOf(a, e).c_str(), e.name.c_str(),
                e.expandedSize, static_cast<unsigned long long>(*bytes), e.firstChunkOffset);
    total += e.expandedSize;
    stored += *bytes;
  }
  std::printf("%zu members, %llu bytes, %llu compressed\n", a.dir.entries.size(),
              static_cast<unsigned long long>(total), static_cast<unsigned long long>(stored));
  return kExitOk;
}

// The entries the patterns select, in table order; every entry without a pattern.
std::vector<std::size_t> selectMembers(const OpenArchive& a,
                                       const std::vector<std::string>& patterns) {
  std::vector<std::size_t> selected;
  std::vector<bool> taken(a.dir.entries.size(), false);
  if (patterns.empty()) taken.assign(a.dir.entries.size(), true);
  for (const std::string& pattern : patterns) {
    const archive::MemberPattern p = archive::splitMemberPattern(pattern);
    const int index = archive::findDirectory(a.dir.directories, p.directory.view());
    if (index < 0) continue;
    for (std::size_t i = 0; i < a.dir.entries.size(); ++i) {
      const archive::ArchiveEntry& e = a.dir.entries[i];
      if (e.directoryIndex == static_cast<uint32_t>(index) &&
          archive::matchMemberName(p.name.view(), e.name.view())) {
        taken[i] = true;
      }
    }
  }
  for (std::size_t i = 0; i < taken.size(); ++i) {
    if (taken[i]) selected.push_back(i);
  }
  return selected;
}

int cmdExtract(const std::vector<std::string>& args) {
  if (args.size() < 2) return usageError("extract needs ARCHIVE and TARGET");
  OpenArchive a;
  if (auto e = openArchive(args[0], a)) return failure(*e);
  const fs::path target = args[1];
  const std::vector<std::string> patterns(args.begin() + 2, args.end());
  const std::vector<std::size_t> selected = selectMembers(a, patterns);
  if (selected.empty() && !patterns.empty()) {
    std::fprintf(stderr, "arctool: %s: no member matches\n", args[0].c_str());
  }
  uint64_t total = 0;
  for (std::size_t i : selected) total += a.dir.entries[i].expandedSize;
  Progress progress("extract " + args[0], total);
  std::error_code ec;
  for (std::size_t i : selected) {
    const archive::ArchiveEntry& e = a.dir.entries[i];
    const std::string dirName = directoryOf(a, e);
    const std::string name(e.name.view());
    // The tables were checked on reading; the path is checked again as it is put together.
    if (!archive::staysInside(name) || !archive::staysInside(dirName) ||
        name.find_first_of("\\/") != std::string::npos) {
      return failure(args[0] + ": member " + dirName + "\\" + name +
                     " would leave the target directory");
    }
    fs::path dir = target;
    if (dirName != ".") dir /= dirName;
    fs::create_directories(dir, ec);
    if (ec) return failure(dir.string() + ": " + ec.message());
    AtomicFile out(dir / name);
    std::string error;
    if (!out.open(error)) return failure(error);
    archive::MemberReader reader(*a.input, args[0], e);
    archive::MemberReader::Step step;
    while ((step = reader.next()) == archive::MemberReader::Step::kChunk) {
      if (reader.size() > 0 &&
          std::fwrite(reader.data(), 1, reader.size(), out.file()) != reader.size()) {
        return failure((dir / name).string() + ": cannot write: " + systemError());
      }
      progress.advance(reader.size());
    }
    if (step == archive::MemberReader::Step::kDamaged) return failure(reader.error());
    if (!out.commit(error)) return failure(error);
  }
  return kExitOk;
}

int cmdVerify(const std::vector<std::string>& args) {
  if (args.size() != 1) return usageError("verify needs ARCHIVE");
  OpenArchive a;
  if (auto e = openArchive(args[0], a)) return failure(*e);
  uint64_t total = 0;
  for (const auto& e : a.dir.entries) total += e.expandedSize;
  Progress progress("verify " + args[0], total);
  int faults = 0;
  for (const archive::ArchiveEntry& e : a.dir.entries) {
    archive::MemberReader reader(*a.input, args[0], e);
    archive::MemberReader::Step step;
    while ((step = reader.next()) == archive::MemberReader::Step::kChunk) {
      const uint32_t crc = archive::chunkCrc32({reader.data(), reader.size()});
      if (crc != reader.header().crc32) {
        progress.finish();
        std::fprintf(
            stderr, "arctool: %s: member %s, chunk %u: CRC-32 %08x, its header gives %08x\n",
            args[0].c_str(), e.name.c_str(), reader.chunkNumber(), crc, reader.header().crc32);
        ++faults;
      }
      progress.advance(reader.size());
    }
    if (step == archive::MemberReader::Step::kDamaged) {
      progress.finish();
      std::fprintf(stderr, "arctool: %s\n", reader.error().c_str());
      ++faults;
    }
  }
  progress.finish();
  if (faults > 0) {
    std::fprintf(stderr, "arctool: %s: %d fault%s in %zu members\n", args[0].c_str(), faults,
                 faults == 1 ? "" : "s", a.dir.entries.size());
    return kExitFailure;
  }
  std::printf("%s: %zu members, all chunks good\n", args[0].c_str(), a.dir.entries.size());
  return kExitOk;
}

// --- single streams

struct StreamEnds {
  std::FILE* in = nullptr;
  bool closeIn = false;
  std::optional<AtomicFile> outFile;
  std::FILE* out = nullptr;
  std::string inName;
  std::string outName;
  ~StreamEnds() {
    if (closeIn) std::fclose(in);
  }
};

std::optional<std::string> openStreams(const std::string& in, const std::string& out,
                                       StreamEnds& s) {
  s.inName = in == "-" ? "standard input" : in;
  s.outName = out == "-" ? "standard output" : out;
  if (in == "-") {
    s.in = stdin;
  } else {
    s.in = std::fopen(in.c_str(), "rb");
    if (s.in == nullptr) return in + ": " + systemError();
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

int cmdImplode(std::vector<std::string> args) {
  CodecOptions opt;
  if (auto e = parseCodecOptions(args, opt)) return usageError(*e);
  if (args.size() != 2) return usageError("implode needs IN and OUT");
  StreamEnds s;
  if (auto e = openStreams(args[0], args[1], s)) return failure(*e);
  bool writeFailed = false;
  dcl::Imploder imploder(opt.mode, opt.dictionary, [&](const uint8_t* data, std::size_t n) {
    if (std::fwrite(data, 1, n, s.out) != n) writeFailed = true;
  });
  Progress progress("implode", sizeOf(s.in));
  std::vector<uint8_t> buffer(1 << 16);
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), s.in);
    if (n == 0) break;
    imploder.write(buffer.data(), n);
    progress.advance(n);
    if (writeFailed) return failure(s.outName + ": cannot write: " + systemError());
  }
  if (std::ferror(s.in)) return failure(s.inName + ": cannot read: " + systemError());
  imploder.finish();
  progress.finish();
  if (writeFailed) return failure(s.outName + ": cannot write: " + systemError());
  if (auto e = finishStreams(s)) return failure(*e);
  return kExitOk;
}

struct ExplodeIo {
  StreamEnds* ends;
  Progress* progress;
  bool readFailed = false;
  bool writeFailed = false;
};

unsigned readStream(char* buffer, unsigned* size, void* param) {
  auto* io = static_cast<ExplodeIo*>(param);
  const std::size_t n = std::fread(buffer, 1, *size, io->ends->in);
  if (n < *size && std::ferror(io->ends->in)) io->readFailed = true;
  io->progress->advance(n);
  *size = static_cast<unsigned>(n);
  return *size;
}

void writeStream(char* buffer, unsigned* size, void* param) {
  auto* io = static_cast<ExplodeIo*>(param);
  if (std::fwrite(buffer, 1, *size, io->ends->out) != *size) io->writeFailed = true;
}

int cmdExplode(const std::vector<std::string>& args) {
  if (args.size() != 2) return usageError("explode needs IN and OUT");
  StreamEnds s;
  if (auto e = openStreams(args[0], args[1], s)) return failure(*e);
  Progress progress("explode", sizeOf(s.in));
  ExplodeIo io{&s, &progress};
  alignas(8) static char work[dcl::kExplodeWorkAreaBytes];
  const int result = dcl::explode(readStream, writeStream, work, &io);
  progress.finish();
  if (io.readFailed) return failure(s.inName + ": cannot read: " + systemError());
  if (io.writeFailed) return failure(s.outName + ": cannot write: " + systemError());
  if (result != dcl::kExplodeOk) {
    return failure(s.inName + ": " + dcl::explodeResultText(result));
  }
  if (auto e = finishStreams(s)) return failure(*e);
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usageError("no command given");
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    if (a == "--version") {
      std::printf("arctool %s\n", TARNIX_VERSION);
      return kExitOk;
    }
  }
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "create") return cmdCreate(args);
  if (command == "list") return cmdList(args);
  if (command == "extract") return cmdExtract(args);
  if (command == "verify") return cmdVerify(args);
  if (command == "implode") return cmdImplode(args);
  if (command == "explode") return cmdExplode(args);
  return usageError("unknown command '" + command + "'");
}
