/*
 * Deletes, renames and creates names on the mapped drives and keeps the current drive and
 * directories. The calls that take a path resolve it through locate and test the lookup result
 * first; the changing ones then ask writable, so the read-only question is not put to the
 * critical-error handler for a path those tests already refuse. After a name is added or removed,
 * the kept listing of its directory is dropped, or later look-ups would still see the old names.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "dos_state.h"

namespace pc::dos {

using namespace detail;

bool remove(std::string_view path, int* error) {
  const Target t = locate(path);
  if (t.error != 0) return setError(error, t.error);
  if (t.found.lookup == Lookup::kMissing) return setError(error, kErrFileNotFound);
  if (t.found.lookup == Lookup::kParentMissing) return setError(error, kErrPathNotFound);
  if (t.found.isDirectory) return setError(error, kErrAccessDenied);
  // A CD image is write-protected throughout.
  if (t.found.imageEntry != nullptr) {
    // writable runs the critical-error handler and stores the error itself, so its false ends the
    // expression; if it returns true, setError still refuses. Either way the result is false and
    // the host is not touched.
    return writable(t.found.dosPath.drive, error) && setError(error, kErrWriteProtected);
  }
  struct stat st;
  // lstat, because unlink removes a link itself and not the file it points to. The size has to be
  // read here, before the unlink.
  if (::lstat(t.found.hostPath.c_str(), &st) != 0) return setError(error, errorFromErrno(errno));
  if (S_ISREG(st.st_mode) && hostReadOnly(st)) return setError(error, kErrAccessDenied);
  const int drive = t.found.dosPath.drive;
  if (!writable(drive, error)) return false;
  if (::unlink(t.found.hostPath.c_str()) != 0) return setError(error, errorFromErrno(errno));
  changedEntryOf(t.found.hostPath);
  if (S_ISREG(st.st_mode)) accountResize(drive, static_cast<uint64_t>(st.st_size), 0);
  return true;
}

bool rename(std::string_view from, std::string_view to, int* error) {
  const Target source = locate(from);
  if (source.error != 0) return setError(error, source.error);
  if (source.found.lookup == Lookup::kMissing) return setError(error, kErrFileNotFound);
  if (source.found.lookup == Lookup::kParentMissing) return setError(error, kErrPathNotFound);
  if (source.found.isDirectory) return setError(error, kErrAccessDenied);
  const Target target = locate(to);
  if (target.error != 0) return setError(error, target.error);
  if (target.found.lookup == Lookup::kParentMissing) return setError(error, kErrPathNotFound);
  // Checked here because the host's rename would silently replace an existing file.
  if (target.found.lookup == Lookup::kFound) return setError(error, kErrAccessDenied);
  const int drive = source.found.dosPath.drive;
  // Staying on one drive also means that no bytes are gained or lost, so there is no accountResize
  // call.
  if (target.found.dosPath.drive != drive) return setError(error, kErrNotSameDevice);
  if (!writable(drive, error)) return false;
  if (::rename(source.found.hostPath.c_str(), target.found.hostPath.c_str()) != 0) {
    return setError(error, errorFromErrno(errno));
  }
  // Source and target may lie in different directories, so both listings are dropped.
  changedEntryOf(source.found.hostPath);
  changedEntryOf(target.found.hostPath);
  return true;
}

bool makeDirectory(std::string_view path, int* error) {
  const Target t = locate(path);
  if (t.error != 0) return setError(error, t.error);
  if (t.found.lookup == Lookup::kFound) return setError(error, kErrAccessDenied);
  if (t.found.lookup == Lookup::kParentMissing) return setError(error, kErrPathNotFound);
  if (!writable(t.found.dosPath.drive, error)) return false;
  if (::mkdir(t.found.hostPath.c_str(), 0777) != 0) return setError(error, errorFromErrno(errno));
  changedEntryOf(t.found.hostPath);
  return true;
}

bool removeDirectory(std::string_view path, int* error) {
  const Target t = locate(path);
  if (t.error != 0) return setError(error, t.error);
  if (t.found.lookup != Lookup::kFound || !t.found.isDirectory) {
    return setError(error, kErrPathNotFound);
  }
  const machine::DosPath& dos = t.found.dosPath;
  if (dos.isRoot()) return setError(error, kErrAccessDenied);
  // Drive numbers start at 1 and the table at 0. Each drive has its own current directory, so
  // C:\DATA cannot be removed while it is current on C:, even if D: is the current drive.
  if (dosState.currentDirs[dos.drive - 1] == dos.components) {
    return setError(error, kErrCurrentDirectory);
  }
  if (!writable(dos.drive, error)) return false;
  struct stat st;
  // rmdir on a link would fail with ENOTDIR, which errorFromErrno turns into "path not found";
  // this test reports access denied instead.
  if (::lstat(t.found.hostPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    return setError(error, kErrAccessDenied);
  }
  if (::rmdir(t.found.hostPath.c_str()) != 0) return setError(error, errorFromErrno(errno));
  changedEntryOf(t.found.hostPath);
  // changedEntryOf drops the parent's listing only. The directory's own listing is kept under its
  // own path and would be stale if the name were created again.
  dosState.drives.forgetListing(t.found.hostPath);
  return true;
}

bool changeDirectory(std::string_view path, int* error) {
  const Target t = locate(path);
  if (t.error != 0) return setError(error, t.error);
  if (t.found.lookup != Lookup::kFound || !t.found.isDirectory) {
    return setError(error, kErrPathNotFound);
  }
  // Sets the directory of the drive named in the path; the current drive stays as it is.
  dosState.currentDirs[t.found.dosPath.drive - 1] = t.found.dosPath.components;
  return true;
}

std::string currentDirectory(int drive) {
  if (drive == 0) drive = dosState.currentDrive;
  // Has to come before the table access below, which would be out of range for a number that is no
  // drive.
  if (driveOf(drive) == nullptr) return {};
  machine::DosPath path{drive, dosState.currentDirs[drive - 1]};
  return path.directoryText();
}

int currentDrive() {
  return dosState.currentDrive;
}

void setCurrentDrive(int drive) {
  if (driveOf(drive) != nullptr) dosState.currentDrive = drive;
}

int attributes(std::string_view path) {
  const Target t = locate(path);
  if (t.error != 0 || t.found.lookup != Lookup::kFound) return -1;
  if (t.found.imageEntry != nullptr) {
    return imageAttributes(*t.found.imageEntry, t.found.dosPath.isRoot());
  }
  struct stat st;
  // stat follows links, so a link shows the attributes of its target.
  if (::stat(t.found.hostPath.c_str(), &st) != 0) return -1;
  return attributesOf(t.found.hostPath, st, t.found.dosPath.drive, t.found.dosPath.isRoot());
}

bool setAttributes(std::string_view path, uint8_t attributes) {
  const Target t = locate(path);
  if (t.error != 0 || t.found.lookup != Lookup::kFound) return false;
  if (attributes & (kAttrDirectory | 0x08)) return false;
  if (t.found.isDirectory) return false;
  if (!writable(t.found.dosPath.drive, nullptr)) return false;
  struct stat st;
  if (::stat(t.found.hostPath.c_str(), &st) != 0) return false;
  // Only the read-only bit has a host counterpart; hidden, system and archive are accepted and
  // not kept.
  const mode_t mode = (attributes & kAttrReadOnly) ? (st.st_mode & ~0222) : (st.st_mode | 0200);
  // The mask strips the file-type bits of st_mode. Setting read-only turns 0664 into 0444;
  // clearing it again gives 0644, since only the owner's write bit comes back.
  return ::chmod(t.found.hostPath.c_str(), mode & 07777) == 0;
}

}  // namespace pc::dos
