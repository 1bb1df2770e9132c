/*
 * Writes a file under a temporary name beside its destination and renames it into place, so the
 * destination changes only once the whole content is written. commit() needs a successful open()
 * before it. The destructor closes and removes whatever is left, so a failed or abandoned write
 * leaves the old destination as it was.
 */
#include "atomic_file.h"

#include <unistd.h>

#include "commands.h"

namespace fs = std::filesystem;

namespace arctool {

AtomicFile::AtomicFile(fs::path destination) : destination_(std::move(destination)) {}

AtomicFile::~AtomicFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (!temp_.empty()) std::remove(temp_.c_str());
}

bool AtomicFile::open(std::string& error) {
  fs::path dir = destination_.parent_path();
  if (dir.empty()) dir = ".";
  // The temporary file shares the destination's directory because rename() cannot cross file
  // systems.
  std::string pattern = (dir / ('.' + destination_.filename().string() + ".XXXXXX")).string();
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

bool AtomicFile::commit(std::string& error) {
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
  // An empty temp_ tells the destructor that there is nothing to remove.
  temp_.clear();
  return true;
}

}  // namespace arctool
