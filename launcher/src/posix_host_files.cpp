#include "launcher/posix_host_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace launcher {

namespace {

std::string hostError(const std::string& path) {
  return path + ": " + std::strerror(errno);
}

FileEntry entryFromStat(std::string name, const struct stat& st) {
  FileEntry entry;
  entry.name = std::move(name);
  if (S_ISLNK(st.st_mode)) {
    entry.type = EntryType::kSymlink;
  } else if (S_ISDIR(st.st_mode)) {
    entry.type = EntryType::kDirectory;
  } else if (S_ISREG(st.st_mode)) {
    entry.type = EntryType::kFile;
  } else {
    entry.type = EntryType::kOther;
  }
  entry.readOnly = (st.st_mode & S_IWUSR) == 0;
  entry.device = static_cast<uint64_t>(st.st_dev);
  return entry;
}

}  // namespace

bool PosixHostFiles::isFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool PosixHostFiles::isDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

base::Expected<std::vector<uint8_t>> PosixHostFiles::readFileStart(const std::string& path,
                                                                   std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::Error{hostError(path)};
  std::vector<uint8_t> bytes(maxBytes);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(maxBytes));
  if (in.bad()) return base::Error{hostError(path)};
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

base::Expected<FileEntry> PosixHostFiles::entryInfo(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return base::Error{hostError(path)};
  return entryFromStat(fs::path(path).filename().string(), st);
}

base::Expected<std::vector<FileEntry>> PosixHostFiles::listDirectory(const std::string& path) {
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return base::Error{path + ": " + ec.message()};
  std::vector<FileEntry> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    entries.push_back(entryFromStat(it->path().filename().string(), st));
  }
  return entries;
}

std::optional<std::string> PosixHostFiles::canonicalPath(const std::string& path) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return canonical.string();
}

bool PosixHostFiles::makeWritable(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  mode_t mode = st.st_mode | S_IWUSR;
  if (S_ISDIR(st.st_mode)) mode |= S_IRUSR | S_IXUSR;  // its entries must be listed and reached
  return ::chmod(path.c_str(), mode & 07777) == 0;
}

bool PosixHostFiles::removeFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool PosixHostFiles::removeEmptyDirectory(const std::string& path) {
  return ::rmdir(path.c_str()) == 0;
}

}  // namespace launcher
