/*
 * Answers file queries and removes files through POSIX calls and std::filesystem, reporting
 * failures as return values. One group of methods takes whole paths; the other takes an open
 * directory handle and a name in it, so a tree walk stays in the directory it opened even if a
 * path above is renamed meanwhile. Handles come from openDirectory or openDirectoryAt and belong
 * to the caller until closeDirectory. Entry details describe a link itself, while isFile,
 * isDirectory and canonicalPath follow it.
 */
#include "launcher/posix_host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace launcher {

namespace {

// Reads errno, so call it straight after the failing call, before a clean-up such as close can
// overwrite it.
std::string hostError(const std::string& path) {
  return path + ": " + std::strerror(errno);
}

// The stat must come from a call that does not follow links, or the symlink case cannot occur.
// readOnly reflects the owner's write bit, not whether this process may write.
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
  // With the error code overload a missing or unreachable path gives false instead of an
  // exception.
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
  // A file shorter than maxBytes sets the fail and end flags but not bad, so it is no error: a
  // 10-byte file read with a limit of 64 returns 10 bytes.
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
    // An entry that vanishes between the listing and this look-up is left out rather than failing
    // the whole list.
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

bool PosixHostFiles::removeFile(const std::string& path) {
  struct stat st {};
  // A link to a directory counts as a link here, so it is removed and its target stays.
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

base::Expected<HostFiles::OpenedDirectory> PosixHostFiles::openDirectory(const std::string& path) {
  // A link as the last part of the path is followed here, unlike in openDirectoryAt.
  return opened(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), path);
}

base::Expected<HostFiles::OpenedDirectory> PosixHostFiles::openDirectoryAt(
    int directory, const std::string& name) {
  // O_NOFOLLOW makes the open fail on a link, so descending by name cannot leave the tree through
  // one.
  return opened(::openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
                name);
}

base::Expected<HostFiles::OpenedDirectory> PosixHostFiles::opened(int fd, const std::string& name) {
  if (fd < 0) return base::Error{hostError(name)};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // The message is built before close, which may change errno. On success the descriptor passes
    // to the caller inside the result.
    const std::string why = hostError(name);
    ::close(fd);
    return base::Error{why};
  }
  OpenedDirectory directory;
  directory.handle = fd;
  // Stricter than the entry's flag: a directory lacking any of the owner's read, write and search
  // bits counts, so 0555 and 0600 both do. Emptying a directory takes all three.
  directory.readOnly = (st.st_mode & S_IRWXU) != S_IRWXU;
  directory.device = static_cast<uint64_t>(st.st_dev);
  return directory;
}

void PosixHostFiles::closeDirectory(int directory) {
  ::close(directory);
}

base::Expected<std::vector<FileEntry>> PosixHostFiles::listOpenDirectory(int directory) {
  // The stream owns the descriptor it reads, and the caller's handle must outlive it.
  const int fd = ::dup(directory);
  if (fd < 0) return base::Error{std::string("listing a directory: ") + std::strerror(errno)};
  // On success the stream takes over fd and closedir closes it; on failure fd is still ours to
  // close.
  DIR* stream = ::fdopendir(fd);
  if (!stream) {
    const std::string why = std::string("listing a directory: ") + std::strerror(errno);
    ::close(fd);
    return base::Error{why};
  }
  std::vector<FileEntry> entries;
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    // Only name and type are filled in; entryInfoAt supplies the read-only flag and the device.
    FileEntry& listed = entries.emplace_back();
    listed.name = name;
    switch (entry->d_type) {
      case DT_REG:
        listed.type = EntryType::kFile;
        break;
      case DT_DIR:
        listed.type = EntryType::kDirectory;
        break;
      case DT_LNK:
        listed.type = EntryType::kSymlink;
        break;
      case DT_UNKNOWN: {
        // Some file systems do not say; asking them costs a look-up, so only then.
        struct stat st {};
        listed.type = ::fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) == 0
                          ? entryFromStat(name, st).type
                          : EntryType::kOther;
        break;
      }
      default:
        listed.type = EntryType::kOther;
        break;
    }
  }
  // Taken before closedir can change errno, as readdir returns null both at the end and on
  // failure.
  const int readError = errno;
  ::closedir(stream);
  if (readError != 0) {
    return base::Error{std::string("listing a directory: ") + std::strerror(readError)};
  }
  return entries;
}

base::Expected<FileEntry> PosixHostFiles::entryInfoAt(int directory, const std::string& name) {
  struct stat st {};
  if (::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return base::Error{hostError(name)};
  }
  return entryFromStat(name, st);
}

bool PosixHostFiles::makeWritableAt(int directory, const std::string& name) {
  struct stat st {};
  if (::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode)) {
    return false;
  }
  mode_t mode = st.st_mode | S_IWUSR;
  // A directory also needs read to be listed and search to reach its entries: 0444 becomes 0744,
  // where a file becomes 0644.
  if (S_ISDIR(st.st_mode)) mode |= S_IRUSR | S_IXUSR;
  // Without following: should the name have become a link since, the change fails rather
  // than reach what the link points to.
  if (::fchmodat(directory, name.c_str(), mode & 07777, AT_SYMLINK_NOFOLLOW) == 0) return true;
  // Where the C library cannot change a mode without following (it needs /proc for it), the
  // name was no link a moment ago.
  if (errno != ENOTSUP && errno != EOPNOTSUPP) return false;
  return ::fchmodat(directory, name.c_str(), mode & 07777, 0) == 0;
}

bool PosixHostFiles::removeAt(int directory, const std::string& name, bool isDirectory) {
  // With AT_REMOVEDIR the call acts like rmdir and fails unless the directory is empty, so its
  // entries must go first.
  return ::unlinkat(directory, name.c_str(), isDirectory ? AT_REMOVEDIR : 0) == 0;
}

}  // namespace launcher
