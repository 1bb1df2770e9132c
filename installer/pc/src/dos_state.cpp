/*
 * Holds the one global state of the virtual DOS and the steps its calls are built from. A path
 * goes through locate, which parses it against the current directories and resolves it to a drive
 * entry; a change then passes writable. Both may loop through the critical-error handler, which
 * can request another try, give up or end the program. init has to run before paths are resolved,
 * as it builds the drive table.
 */
#include "dos_state.h"

#include <unistd.h>

#include <cerrno>

#include "pc/backend.h"

namespace pc::dos {

namespace detail {

DosState dosState;

bool setError(int* error, int code) {
  if (error != nullptr) *error = code;
  return false;
}

// Several host errors share one DOS code: an existing name and a non-empty directory both become
// access denied. Codes not listed give the caller's fallback.
int errorFromErrno(int err, int fallback) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ENOTEMPTY:
      return kErrAccessDenied;
    case EROFS:
      return kErrWriteProtected;
    case ENOSPC:
    case EDQUOT:
      return kErrDiskFull;
    case EMFILE:
    case ENFILE:
      return kErrTooManyOpenFiles;
    default:
      return fallback;
  }
}

int32_t failCount(int* error, int code) {
  setError(error, code);
  return -1;
}

namespace {

// The answer "end the program" of the critical-error handler.
[[noreturn]] void abortOnCriticalError() {
  // The hook runs first, ahead of the message and the exit.
  if (StopHook hook = stopHook()) hook();
  if (hasBackend()) backend().consoleWrite("Critical error: program ended.\r\n");
  pc::terminate(1);
}

bool isHiddenHostName(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return start < hostPath.size() && hostPath[start] == '.';
}

}  // namespace

// The caller starts `attempts` at 0 and passes the same variable each time. Retry answers 1 to 3
// return true and the fourth returns false, so a lasting condition is tested four times in all.
// Without a handler the call fails at once.
bool retryAfterCriticalError(int code, int& attempts) {
  if (dosState.critical == nullptr) return false;
  const int answer = dosState.critical(code);
  if (answer == 2) abortOnCriticalError();
  return answer == 1 && ++attempts <= kMaxRetries;
}

const machine::Drive* driveOf(int number) {
  return dosState.drives.drive(number);
}

bool writable(int drive, int* error) {
  const machine::Drive* d = driveOf(drive);
  if (d == nullptr) return setError(error, kErrInvalidDrive);
  int attempts = 0;
  // The flag is read again after each retry, since the handler may have changed the drive's state.
  while (d->readOnly) {
    if (!retryAfterCriticalError(kErrWriteProtected, attempts)) {
      return setError(error, kErrWriteProtected);
    }
  }
  return true;
}

// A missing file or parent directory is not an error here: `error` stays 0 and callers must look
// at found.lookup as well.
Target locate(std::string_view path, bool wildcards) {
  Target out;
  const machine::ParsedPath parsed =
      machine::parseDosPath(path, dosState.currentDrive, dosState.currentDirs, wildcards);
  if (parsed.error != machine::PathError::kNone) {
    // The enumerator is passed on as the DOS error, so the values of PathError have to be DOS
    // error codes.
    out.error = static_cast<int>(parsed.error);
    return out;
  }
  int attempts = 0;
  while (true) {
    out.found = dosState.drives.resolve(parsed.path);
    if (out.found.lookup == Lookup::kUnmapped) {
      out.error = kErrInvalidDrive;
      return out;
    }
    if (out.found.lookup != Lookup::kNotReady) return out;
    if (!retryAfterCriticalError(kErrNotReady, attempts)) {
      out.error = kErrNotReady;
      return out;
    }
  }
}

bool hostReadOnly(const struct stat& st) {
  return (st.st_mode & 0222) == 0;
}

uint8_t attributesOf(const std::string& hostPath, const struct stat& st, int drive, bool root) {
  uint8_t attributes = 0;
  if (S_ISDIR(st.st_mode)) {
    attributes |= kAttrDirectory;
  } else {
    attributes |= kAttrArchive;
    const machine::Drive* d = driveOf(drive);
    // A read-only drive marks its files read-only whatever their host mode; directories never get
    // the bit.
    if (hostReadOnly(st) || (d != nullptr && d->readOnly)) attributes |= kAttrReadOnly;
  }
  // The root is exempt because its host directory may itself have a name that starts with a dot.
  if (!root && isHiddenHostName(hostPath)) attributes |= kAttrHidden;
  return attributes;
}

void changedEntryOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  dosState.drives.forgetListing(slash == std::string::npos ? "." : hostPath.substr(0, slash));
}

void addedEntryOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) {
    dosState.drives.forgetListing(".");
    return;
  }
  dosState.drives.addToListing(hostPath.substr(0, slash), hostPath.substr(slash + 1));
}

}  // namespace detail

using namespace detail;

void init(const machine::MachineConfig& config) {
  // Closes the handles of an earlier run and clears the critical-error handler too, so a handler
  // has to be set after init.
  reset();
  dosState.config = config;
  dosState.drives = machine::DriveTable(config);
  // Has to follow the assignment above, which replaces the whole table.
  dosState.drives.keepListings(true);
  // Drives count from 1 for A, so 'D' gives 4; the letter must be upper case.
  dosState.currentDrive = config.cdDrive - 'A' + 1;
  dosState.environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"};
  if (!config.windowsDirectory.empty()) {
    dosState.environment.push_back("WINDIR=" + config.windowsDirectory);
  }
}

void reset() {
  for (OpenFile& f : dosState.handles) {
    // OpenFile does not close its descriptor, so overwriting the state first would leak it. Files
    // of an image drive have fd -1 and need no close.
    if (f.fd >= 0) ::close(f.fd);
  }
  dosState = DosState{};
}

// --- Host side.

std::string hostPath(std::string_view dosPath) {
  const machine::ParsedPath parsed =
      machine::parseDosPath(dosPath, dosState.currentDrive, dosState.currentDirs);
  if (parsed.error != machine::PathError::kNone) return {};
  return dosState.drives.hostPath(parsed.path);
}

uint64_t diskWorkCount() {
  return dosState.diskWork;
}

}  // namespace pc::dos
