// extract: members written into a target directory, selected as the installer's file lists
// select them.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/format.h"
#include "archive/member_reader.h"
#include "archive_file.h"
#include "atomic_file.h"
#include "commands.h"
#include "progress.h"

namespace fs = std::filesystem;

namespace arctool {

namespace {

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

// Makes or enters the member's directory below the target one name at a time. A link there
// could have been planted to carry the members out of the target, so no directory is created
// or entered through one. The target itself is the user's to choose, link or not.
std::optional<std::string> enterBelow(const fs::path& target, const std::string& dirName,
                                      fs::path& dir) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return target.string() + ": " + ec.message();
  dir = target;
  for (const fs::path& part : fs::path(dirName)) {
    if (part.empty() || part == ".") continue;
    dir /= part;
    const fs::file_status status = fs::symlink_status(dir, ec);
    if (status.type() == fs::file_type::symlink) {
      return dir.string() + ": a symbolic link; no directory is created or entered through one";
    }
    if (status.type() == fs::file_type::not_found) {
      if (!fs::create_directory(dir, ec) && ec) return dir.string() + ": " + ec.message();
      continue;
    }
    if (ec) return dir.string() + ": " + ec.message();
    if (status.type() != fs::file_type::directory) return dir.string() + ": not a directory";
  }
  return std::nullopt;
}

}  // namespace

int extract(const tools::Args& args) {
  if (args.positional.size() < 2)
    return tools::usageError(kTool, "extract needs ARCHIVE and TARGET");
  const std::string& path = args.positional[0];
  OpenArchive a;
  if (auto e = openArchive(path, a)) return failure(*e);
  const fs::path target = args.positional[1];
  const std::vector<std::string> patterns(args.positional.begin() + 2, args.positional.end());
  const std::vector<std::size_t> selected = selectMembers(a, patterns);
  if (selected.empty() && !patterns.empty()) {
    std::fprintf(stderr, "arctool: %s: no member matches\n", path.c_str());
  }
  uint64_t total = 0;
  for (std::size_t i : selected) total += a.dir.entries[i].expandedSize;
  Progress progress("extract " + path, total);
  std::error_code ec;
  for (std::size_t i : selected) {
    const archive::ArchiveEntry& e = a.dir.entries[i];
    const std::string dirName = directoryOf(a, e);
    const std::string name(e.name.view());
    // The tables were checked on reading; the path is checked again as it is put together.
    if (!archive::staysInside(name) || !archive::staysInside(dirName) ||
        name.find_first_of("\\/") != std::string::npos) {
      return failure(path + ": member " + dirName + "\\" + name +
                     " would leave the target directory");
    }
    fs::path dir = target;
    if (dirName != ".") {
      if (auto e = enterBelow(target, dirName, dir)) return failure(*e);
    } else {
      fs::create_directories(dir, ec);
      if (ec) return failure(dir.string() + ": " + ec.message());
    }
    AtomicFile out(dir / name);
    std::string error;
    if (!out.open(error)) return failure(error);
    archive::MemberReader reader(*a.input, path, e);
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
  return tools::kExitOk;
}

}  // namespace arctool
