// create: a data archive from a directory tree, one level of subdirectories deep.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "archive/format.h"
#include "archive/io.h"
#include "archive/writer.h"
#include "atomic_file.h"
#include "codec_options.h"
#include "commands.h"
#include "progress.h"

namespace fs = std::filesystem;

namespace arctool {

namespace {

// One archive directory to be, with the paths on disk of its members in the order they will be
// added.
struct TreeDirectory {
  std::string name;  // "." for the root
  std::vector<fs::path> files;
};

// Lists the root first, as ".", then each subdirectory. The depth limit comes from the subdirs
// argument of listFiles: the call for the root collects directories through it, while the calls
// for subdirectories pass null and so refuse any directory they meet. Gives a message on the first
// problem.
std::optional<std::string> scanTree(const fs::path& root, std::vector<TreeDirectory>& out,
                                    uint64_t& totalBytes) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return root.string() + ": not a directory";
  auto listFiles = [&](const fs::path& dir, TreeDirectory& into,
                       std::vector<fs::path>* subdirs) -> std::optional<std::string> {
    std::vector<fs::path> entries;
    // increment(ec) reports through ec instead of throwing; a failure ends the loop and is
    // returned just after it.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      entries.push_back(it->path());
    }
    if (ec) return dir.string() + ": " + ec.message();
    // Directory iteration has no defined order; sorting makes the member order depend on the names
    // alone.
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
      // Anything that is neither a directory nor a regular file, such as a socket or device, is
      // passed over without a message. The test follows links, so a link to a regular file is
      // taken.
      if (!fs::is_regular_file(p, ec)) continue;
      if (!archive::isDosName(name)) return p.string() + ": not a DOS 8.3 name";
      std::string key = name;
      // "readme.txt" and "README.TXT" both give the key "README.TXT", so the second is refused
      // with the first named. The cast matters because toupper is undefined for negative char
      // values.
      for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (auto [it, fresh] = seen.emplace(key, p); !fresh) {
        return p.string() + ": the same DOS name as " + it->second.string();
      }
      into.files.push_back(p);
      totalBytes += fs::file_size(p, ec);
    }
    return std::nullopt;
  };
  // The root's entry stays even when it holds no files; only empty subdirectories are dropped.
  out.push_back({".", {}});
  std::vector<fs::path> subdirs;
  // The reference from out.back() holds during the call because listFiles never adds to out;
  // subdirectories are appended only after it has returned.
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
    // Built outside out, so that an empty directory can be dropped without a trace.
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

}  // namespace

int create(const tools::Args& args) {
  CodecOptions opt;
  if (auto e = readCodecOptions(args, opt)) return tools::usageError(kTool, *e);
  if (args.positional.size() != 2) return tools::usageError(kTool, "create needs TREE and ARCHIVE");
  const fs::path tree = args.positional[0];
  const fs::path archivePath = args.positional[1];

  std::vector<TreeDirectory> dirs;
  uint64_t totalBytes = 0;
  if (auto e = scanTree(tree, dirs, totalBytes)) return failure(*e);

  // Declared before the output and writer that work on its handle, so it is destroyed after them.
  // Every return before commit() leaves the destination without the new archive.
  AtomicFile out(archivePath);
  std::string error;
  if (!out.open(error)) return failure(error);
  archive::FileOutput output(out.file());
  archive::ArchiveWriter writer(output, opt.mode, opt.dictionary, opt.level, opt.threads);
  Progress progress("create " + archivePath.string(), totalBytes);
  // The files in the order they were added: a member's chunk may fail while a later one is added.
  std::vector<const fs::path*> added;
  // Picks the path to blame. added grows by one just before each addMember call, so a member's
  // number is its index there: if member 0 fails while the third file is being added, added[0] is
  // named and not current. Without a failed member the fallback is current.
  auto culprit = [&](const fs::path& current) -> const fs::path& {
    const auto member = writer.failedMember();
    return member && *member < added.size() ? *added[*member] : current;
  };
  for (const TreeDirectory& dir : dirs) {
    // The root is always dirs[0], so its members go in before the first beginDirectory call.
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
        // A short count is normal at the end of the file; only ferror makes it a failure. The cast
        // below loses nothing, as n is at most capacity.
        if (n < capacity && std::ferror(in)) {
          return base::Error{file.string() + ": cannot read: " + systemError()};
        }
        return static_cast<uint32_t>(n);
      };
      // Recorded before the call, so that a failure inside it already finds this file at its
      // index. The pointers stay valid because dirs no longer changes after the scan.
      added.push_back(&file);
      const auto s = writer.addMember(file.filename().string(), source,
                                      [&progress](uint32_t bytes) { progress.advance(bytes); });
      // Closed before the result is looked at, so both outcomes release the handle.
      std::fclose(in);
      if (!s) {
        const std::string& m = s.error().message;
        const fs::path& named = culprit(file);
        // Messages from the source callback already start with the path. rfind with position 0
        // tests the start only, and keeps the path from appearing twice.
        return failure(m.rfind(named.string(), 0) == 0 ? m : named.string() + ": " + m);
      }
    }
  }
  // An earlier member's failure may surface only here, so the culprit is sought again, with the
  // archive itself as the fallback.
  if (auto s = writer.finish(); !s) {
    const fs::path& named = culprit(archivePath);
    return failure(named.string() + ": " + s.error().message);
  }
  progress.finish();
  if (!out.commit(error)) return failure(error);
  return tools::kExitOk;
}

}  // namespace arctool
