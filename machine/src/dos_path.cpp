/*
 * Turns DOS paths into host paths by looking up 8.3 names, regardless of case, in the host
 * directories that drives are mapped to. Parsing first reduces the text to a drive number and a
 * list of components; resolving then walks these from the drive's root, finding each in a sorted
 * listing of its directory. Listings can be kept between calls, and are renewed through inotify
 * reports or, without a watch, by comparing the directory's change time. Pending reports have to
 * be taken before a kept listing is used, which resolving and listing do once at their start. Even
 * const methods change the kept listings and the scratch listing, so a reference to one holds only
 * until the next lookup.
 */
#include "machine/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <tuple>

#include "machine/config.h"
#include "machine/image_drive.h"

namespace machine {

namespace {

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

// The characters a DOS file name may hold besides letters and digits.
bool isDosNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '-':
    case '@':
    case '^':
    case '_':
    case '`':
    case '{':
    case '}':
    case '~':
      return true;
    default:
      return false;
  }
}

// Empty text passes and a dot does not, so callers split at the dot and check for an empty base
// themselves.
bool allDosNameChars(std::string_view text, bool wildcards) {
  for (char c : text) {
    if (isDosNameChar(c)) continue;
    if (wildcards && (c == '*' || c == '?')) continue;
    return false;
  }
  return true;
}

// The 11-character directory-entry form of a name or a search pattern.
std::array<char, 11> entryForm(std::string_view text) {
  std::array<char, 11> out;
  out.fill(' ');
  // Splitting these at their first dot would leave an empty name, so they are written out
  // directly.
  if (text == "." || text == "..") {
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = '.';
    return out;
  }
  const std::size_t dot = text.find('.');
  const std::string_view base = text.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  auto fill = [&out](std::string_view part, std::size_t start, std::size_t width) {
    for (std::size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        for (std::size_t j = i; j < width; ++j) out[start + j] = '?';
        return;
      }
      out[start + i] = upper(part[i]);
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return out;
}

std::string joinHost(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// Follows links and removes "." and ".."; the result is empty if the path does not exist or cannot
// be followed.
std::string canonical(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) == nullptr) return {};
  return buf;
}

bool isDirectoryPath(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Listings kept at most; a walk over a whole disk must not keep the disk in memory.
constexpr std::size_t kMaxListings = 64;

// Makes "/a/" and "/a" share one kept listing; "/" stays as it is.
std::string listingKey(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// What changes a listing: entries coming and going, and the directory itself going.
constexpr uint32_t kWatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// A child forked without exec shares the parent's inotify descriptor: were it to read the
// reports, the parent would miss them. The child counts the fork and starts a descriptor of its
// own.
std::atomic<unsigned> forks{0};

void countFork() {
  forks.fetch_add(1, std::memory_order_relaxed);
}

unsigned forkCount() {
  // The handler is registered once, on the first call. KeptListings::start() makes that call
  // before it opens its descriptor, so a later fork that inherits the descriptor is counted.
  static const bool counted = ::pthread_atfork(nullptr, nullptr, countFork) == 0;
  (void)counted;
  return forks.load(std::memory_order_relaxed);
}

// The character after the prefix must be a '/', so "/a/bc" is not below "/a/b". A path is not
// below itself.
bool isBelow(const std::string& path, const std::string& directory) {
  return path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
         (path[directory.size()] == '/' || directory == "/");
}

}  // namespace

// --- 8.3 names.

std::optional<DosName> dosNameForHost(std::string_view hostName) {
  // Only names that already fit 8.3 are visible; nothing is shortened. "Readme.txt" gives
  // README.TXT and ".profile" gives PROFILE, marked hidden. "a.b.c" and "a." are refused, and so
  // are "." and "..", which leaves them out of listings.
  DosName out;
  std::string_view rest = hostName;
  if (!rest.empty() && rest.front() == '.') {
    out.hidden = true;
    rest.remove_prefix(1);
  }
  const std::size_t dot = rest.find('.');
  const std::string_view base = rest.substr(0, dot);
  if (base.empty() || base.size() > 8 || !allDosNameChars(base, false)) return std::nullopt;
  if (dot != std::string_view::npos) {
    const std::string_view ext = rest.substr(dot + 1);
    if (ext.empty() || ext.size() > 3 || !allDosNameChars(ext, false)) return std::nullopt;
  }
  out.name = upperText(rest);
  return out;
}

// Names typed by a DOS program are cut instead of refused: "longfilename.text" becomes
// "longfile.tex", and "name." becomes "name". The case is kept, as lookup ignores it.
std::optional<std::string> dosComponent(std::string_view text) {
  const std::size_t dot = text.find('.');
  std::string_view base = text.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  if (base.empty() || ext.find('.') != std::string_view::npos) return std::nullopt;
  if (!allDosNameChars(base, false) || !allDosNameChars(ext, false)) return std::nullopt;
  std::string out(base.substr(0, 8));
  if (!ext.empty()) {
    out += '.';
    out += ext.substr(0, 3);
  }
  return out;
}

bool hasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

// A '?' also matches the padding, so "A?.TXT" finds A.TXT. "*" leaves the extension blank and
// finds README but not README.TXT, while "*.*" finds both.
bool matchesWildcard(std::string_view pattern, std::string_view dosName) {
  const auto p = entryForm(pattern);
  const auto n = entryForm(dosName);
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

// --- Paths.

std::string DosPath::text() const {
  std::string out;
  // Drives count from 1, so 3 gives 'C'; with no components the text is "C:\".
  out += static_cast<char>('A' + drive - 1);
  out += ":\\";
  out += directoryText();
  return out;
}

std::string DosPath::directoryText() const {
  std::string out;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) out += '\\';
    out += components[i];
  }
  return out;
}

// The parent of the root is the root.
DosPath DosPath::parent() const {
  DosPath out = *this;
  if (!out.components.empty()) out.components.pop_back();
  return out;
}

ParsedPath parseDosPath(std::string_view text, int currentDrive,
                        const std::array<std::vector<std::string>, 26>& currentDirs,
                        bool allowWildcards) {
  ParsedPath out;
  if (text.empty()) {
    out.error = PathError::kPathNotFound;
    return out;
  }
  // A letter in the text takes precedence over the current drive: "c:foo" gives drive 3 and starts
  // from currentDirs[2].
  int drive = currentDrive;
  if (text.size() >= 2 && text[1] == ':') {
    const char letter = upper(text[0]);
    if (letter < 'A' || letter > 'Z') {
      out.error = PathError::kInvalidDrive;
      return out;
    }
    drive = letter - 'A' + 1;
    text.remove_prefix(2);
  }
  // Must come before drive - 1 is used as an index below, since currentDrive is the caller's
  // value.
  if (drive < 1 || drive > 26) {
    out.error = PathError::kInvalidDrive;
    return out;
  }
  out.path.drive = drive;
  if (!text.empty() && (text.front() == '\\' || text.front() == '/')) {
    text.remove_prefix(1);
  } else {
    out.path.components = currentDirs[drive - 1];
  }
  // Empty parts from doubled or trailing separators are dropped first, so that the last real part
  // is known: in "A\*.*\" it is "*.*", where wildcards may stand.
  std::vector<std::string_view> parts;
  while (!text.empty()) {
    const std::size_t sep = text.find_first_of("\\/");
    const std::string_view part = text.substr(0, sep);
    if (!part.empty()) parts.push_back(part);
    if (sep == std::string_view::npos) break;
    text.remove_prefix(sep + 1);
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      // ".." at the root stays at the root and is no error.
      if (!out.path.components.empty()) out.path.components.pop_back();
      continue;
    }
    const bool last = i + 1 == parts.size();
    // Wildcards elsewhere fall through to dosComponent(), which refuses them. A pattern is kept as
    // typed, not cut to 8.3; entryForm() drops the surplus when matching.
    if (allowWildcards && last && hasWildcards(part)) {
      const std::size_t dot = part.find('.');
      const bool oneDot =
          dot == std::string_view::npos || part.find('.', dot + 1) == std::string_view::npos;
      if (!oneDot || !allDosNameChars(part.substr(0, dot), true) ||
          (dot != std::string_view::npos && !allDosNameChars(part.substr(dot + 1), true))) {
        out.error = PathError::kPathNotFound;
        return out;
      }
      out.path.components.emplace_back(part);
      continue;
    }
    auto component = dosComponent(part);
    if (!component) {
      out.error = PathError::kPathNotFound;
      return out;
    }
    out.path.components.push_back(std::move(*component));
  }
  return out;
}

ParsedPath parseAbsoluteDosPath(std::string_view text) {
  if (text.size() < 2 || text[1] != ':') {
    ParsedPath out;
    out.error = PathError::kPathNotFound;
    return out;
  }
  // With no current directories, "C:foo" means the same as "C:\foo". The 0 given as current drive
  // is never used, as the text is known to have a colon in second place.
  static const std::array<std::vector<std::string>, 26> kNoCurrentDirs{};
  return parseDosPath(text, 0, kNoCurrentDirs);
}

// --- The drive table.

DriveTable::DriveTable(const MachineConfig& config) {
  for (int i = 0; i < kDriveCount; ++i) {
    const DriveConfig& d = config.drives[i];
    if (!d.mapped()) continue;
    mapped_[i] = true;
    drives_[i].hostRoot = d.hostRoot;
    // Empty if the root does not exist yet; insideRoot() then tries again on each call.
    drives_[i].realRoot = canonical(d.hostRoot);
    drives_[i].sizeLimitBytes = d.sizeLimitBytes;
    drives_[i].readOnly = d.readOnly;
    drives_[i].cd = (config.cdDrive - 'A') == i;
    if (d.isImage()) {
      // An image drive is read-only whatever the configuration says, and has no size limit.
      drives_[i].imageView = std::make_shared<const ImageView>(d.image);
      drives_[i].readOnly = true;
      drives_[i].sizeLimitBytes.reset();
    }
  }
  // Stored as a drive number counted from 1, unlike the index compared above: 'D' gives 4.
  cdDrive_ = config.cdDrive - 'A' + 1;
}

// Takes the number counted from 1, and returns null both for a number out of range and for an
// unmapped drive.
const Drive* DriveTable::drive(int number) const {
  if (number < 1 || number > 26 || !mapped_[number - 1]) return nullptr;
  return &drives_[number - 1];
}

// Both paths are compared with their links followed, so a link that leads out of the drive's tree
// is outside even though its name lies within. A path that does not exist is outside as well.
bool DriveTable::insideRoot(int drive, const std::string& hostPath) const {
  const Drive* d = this->drive(drive);
  if (d == nullptr) return false;
  const std::string root = d->realRoot.empty() ? canonical(d->hostRoot) : d->realRoot;
  const std::string target = canonical(hostPath);
  if (root.empty() || target.empty()) return false;
  if (target == root) return true;
  // The closing '/' keeps "/srv/c2" from counting as inside "/srv/c".
  const std::string prefix = root == "/" ? root : root + "/";
  return target.compare(0, prefix.size(), prefix) == 0;
}

// Candidates with one DOS name stand together, those not hidden first and then by host name, so
// "README" comes before "readme". Lookups take the first usable one, which makes this order decide
// who gets a shared name. The kind plays no part, so a search key can do without it.
bool DriveTable::candidateBefore(const Candidate& a, const Candidate& b) {
  return std::tie(a.dosName, a.hidden, a.hostName) < std::tie(b.dosName, b.hidden, b.hostName);
}

// A directory that cannot be opened gives an empty listing, just like one without any DOS names.
std::vector<DriveTable::Candidate> DriveTable::readListing(const std::string& hostDir) const {
  std::vector<Candidate> out;
  DIR* dir = ::opendir(hostDir.c_str());
  if (dir == nullptr) return out;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (auto dos = dosNameForHost(name)) {
      // Links, and entries whose type the file system does not tell, stay unknown here and are
      // examined only when a lookup reaches them.
      const Candidate::Kind kind = entry->d_type == DT_REG   ? Candidate::Kind::kFile
                                   : entry->d_type == DT_DIR ? Candidate::Kind::kDirectory
                                                             : Candidate::Kind::kUnknown;
      out.push_back({std::move(dos->name), std::string(name), dos->hidden, kind});
    }
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end(), candidateBefore);
  return out;
}

// --- Kept listings.

DriveTable::KeptListings& DriveTable::KeptListings::operator=(const KeptListings& other) {
  // Nothing is copied: each object needs its own descriptors, so the assigned one starts empty and
  // reads its directories again.
  if (this != &other) clear();
  return *this;
}

DriveTable::KeptListings::KeptListings(KeptListings&& other) noexcept
    : byDirectory(std::move(other.byDirectory)),
      changes(other.changes),
      mounts(other.mounts),
      started(other.started),
      forks(other.forks),
      directoriesOfWatch(std::move(other.directoriesOfWatch)) {
  other.byDirectory.clear();
  other.directoriesOfWatch.clear();
  // Ownership of the descriptors has moved, and the other object's destructor must not close them.
  other.changes = -1;
  other.mounts = -1;
  other.started = false;
}

DriveTable::KeptListings& DriveTable::KeptListings::operator=(KeptListings&& other) noexcept {
  if (this != &other) {
    // Closes this object's own descriptors before their numbers are overwritten.
    stop();
    byDirectory = std::move(other.byDirectory);
    directoriesOfWatch = std::move(other.directoriesOfWatch);
    changes = other.changes;
    mounts = other.mounts;
    started = other.started;
    forks = other.forks;
    other.byDirectory.clear();
    other.directoriesOfWatch.clear();
    other.changes = -1;
    other.mounts = -1;
    other.started = false;
  }
  return *this;
}

DriveTable::KeptListings::~KeptListings() {
  stop();
}

// Can be called before each use: it returns at once while the descriptors belong to this process,
// and sets up afresh in a forked child or after stop().
void DriveTable::KeptListings::start() {
  if (started && forkCount() == forks) return;
  // Closing the inherited descriptors leaves the parent's as they are.
  if (started) stop();
  started = true;
  forks = forkCount();
  // Without inotify (or past the user's limit of instances) the change times are asked.
  changes = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // The kernel signals a change of the mount table as POLLPRI and POLLERR on this file, which
  // takeChanges() polls for. If it cannot be opened, mounts stays -1 and is left out of the poll.
  if (changes >= 0) mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
}

// The listings go with the descriptor, because their watch numbers mean nothing to another one.
// Calling it twice does no harm, as closed descriptors are set to -1.
void DriveTable::KeptListings::stop() {
  if (changes >= 0) ::close(changes);
  if (mounts >= 0) ::close(mounts);
  changes = -1;
  mounts = -1;
  started = false;
  byDirectory.clear();
  directoriesOfWatch.clear();
}

void DriveTable::KeptListings::clear() {
  // Closing the descriptor ends its watches and drops what it still had to report, all of it
  // about listings now forgotten.
  stop();
}

// Drops the listings of the directory and of everything below it, but not their watches; listing()
// copes with a watch that is still there.
void DriveTable::KeptListings::forgetTree(const std::string& directory) {
  for (auto it = byDirectory.begin(); it != byDirectory.end();) {
    if (it->first == directory || isBelow(it->first, directory)) {
      it = byDirectory.erase(it);
    } else {
      ++it;
    }
  }
}

// Brings the kept listings up to date without waiting. Call it before relying on them; findEntry()
// does not do so itself.
void DriveTable::takeChanges() const {
  if (!keepListings_ || !kept_.started) return;
  // In a forked child this replaces the inherited descriptors, so the parent's reports are not
  // read away.
  kept_.start();
  if (kept_.changes < 0) return;
  pollfd ready[2] = {{kept_.changes, POLLIN, 0}, {kept_.mounts, POLLPRI, 0}};
  if (::poll(ready, kept_.mounts >= 0 ? 2 : 1, 0) <= 0) return;
  // A file system mounted or unmounted may have put another tree under any kept path.
  if (kept_.mounts >= 0 && (ready[1].revents & (POLLPRI | POLLERR))) {
    // clear() also closes the descriptors, so start() has to follow before watching can go on.
    kept_.clear();
    kept_.start();
    return;
  }
  if (!(ready[0].revents & POLLIN)) return;
  // Aligned because events are read in place from the buffer; each is followed by event->len bytes
  // of name, which the step to the next one includes.
  alignas(inotify_event) char buffer[16 * 1024];
  while (true) {
    const ssize_t n = ::read(kept_.changes, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // Reports were lost and cannot be named, so no kept listing can be relied on any more.
      if (event->mask & IN_Q_OVERFLOW) {
        kept_.clear();
        kept_.start();
        return;
      }
      const auto watched = kept_.directoriesOfWatch.find(event->wd);
      if (watched == kept_.directoriesOfWatch.end()) continue;
      const std::vector<std::string>& directories = watched->second;
      if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
        for (const std::string& directory : directories) kept_.forgetTree(directory);
        // IN_IGNORED says that the kernel has ended the watch. The entry is erased only after the
        // loop, since directories refers into it.
        if (event->mask & IN_IGNORED) kept_.directoriesOfWatch.erase(watched);
        continue;
      }
      if (event->len == 0) continue;
      // The name is padded with null bytes, so it is read up to the first one and not by
      // event->len.
      const std::string_view name(event->name);
      const bool came = event->mask & (IN_CREATE | IN_MOVED_TO);
      // A listing holds only names DOS can see, each under the DOS name it gives; a name DOS
      // cannot see changes nothing in one.
      std::optional<DosName> dos = dosNameForHost(name);
      const std::optional<Candidate> key =
          dos ? std::optional<Candidate>(
                    Candidate{std::move(dos->name), std::string(name), dos->hidden})
              : std::nullopt;
      // One watch can serve several paths, as when links lead to the same directory, and each path
      // has its own listing.
      for (const std::string& directory : directories) {
        // Whatever was kept under the entry's old self is another tree now.
        kept_.forgetTree(joinHost(directory, name));
        if (!key) continue;
        const auto it = kept_.byDirectory.find(directory);
        if (it == kept_.byDirectory.end()) continue;
        const std::vector<Candidate>& all = it->second.candidates;
        const bool listed = std::binary_search(all.begin(), all.end(), *key, candidateBefore);
        // The owner's own new files are in the listing already (told through addToListing);
        // anything else reads the directory again. A rename onto a listed name may have put a
        // link or a directory where a file was.
        const bool renamedOver = (event->mask & IN_MOVED_TO) && listed;
        // The listing stays if it already agrees with the report: a new name that is listed or a
        // vanished name that is not. A created NEW.TXT that is not listed gives came true and
        // listed false, so the listing is dropped and read again on next use.
        if (came != listed || renamedOver) kept_.byDirectory.erase(it);
      }
    }
    // A read that left room for the longest event took all there was: asking again would only
    // hear that nothing is left, once for every file an installation creates.
    if (static_cast<std::size_t>(n) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) {
      return;
    }
  }
}

// False for a listing kept by change time, whose watch is -1; its directory still has to be asked.
bool DriveTable::watchedListing(const std::string& hostDirectory) const {
  if (!keepListings_) return false;
  const auto it = kept_.byDirectory.find(listingKey(hostDirectory));
  return it != kept_.byDirectory.end() && it->second.watch >= 0;
}

const std::vector<DriveTable::Candidate>& DriveTable::listing(const std::string& hostDir,
                                                              const struct ::stat* known) const {
  // Without keeping, the directory is read on each call, and the returned reference lasts until
  // the next call overwrites the scratch listing.
  if (!keepListings_) {
    scratch_ = readListing(hostDir);
    return scratch_;
  }
  kept_.start();
  const std::string key = listingKey(hostDir);
  auto it = kept_.byDirectory.find(key);
  // A watched listing needs no system call, as takeChanges() has dropped it if something changed.
  if (it != kept_.byDirectory.end() && it->second.watch >= 0) return it->second.candidates;
  // A new directory beyond the limit drops all listings rather than choosing one; directories
  // already kept never cause this.
  if (it == kept_.byDirectory.end() && kept_.byDirectory.size() >= kMaxListings) {
    kept_.clear();
    kept_.start();
  }
  // The watch comes before the read, so that no change falls between the two.
  const int watch = kept_.changes >= 0
                        ? ::inotify_add_watch(kept_.changes, hostDir.c_str(), kWatchedChanges)
                        : -1;
  if (watch >= 0) {
    std::vector<std::string>& directories = kept_.directoriesOfWatch[watch];
    // The path may be there already: when a listing was dropped but its watch was not, adding the
    // watch again returns the same number.
    if (std::find(directories.begin(), directories.end(), key) == directories.end()) {
      directories.push_back(key);
    }
    Listing& kept = kept_.byDirectory[key];
    kept.watch = watch;
    kept.candidates = readListing(hostDir);
    return kept.candidates;
  }
  struct stat st;
  // The caller's stat of this same directory saves a second call.
  if (known != nullptr) {
    st = *known;
  } else if (::stat(hostDir.c_str(), &st) != 0) {
    kept_.byDirectory.erase(key);
    scratch_.clear();
    return scratch_;
  }
  // Looked up again, because clearing the full table above would have ended the earlier iterator.
  it = kept_.byDirectory.find(key);
  if (it != kept_.byDirectory.end() && it->second.device == st.st_dev &&
      it->second.inode == st.st_ino && it->second.changeSeconds == st.st_mtim.tv_sec &&
      it->second.changeNanoseconds == st.st_mtim.tv_nsec) {
    return it->second.candidates;
  }
  // The stat was taken before this read, so the stored time is not newer than the names it stands
  // for.
  Listing& kept = kept_.byDirectory[key];
  kept.device = st.st_dev;
  kept.inode = st.st_ino;
  kept.changeSeconds = st.st_mtim.tv_sec;
  kept.changeNanoseconds = st.st_mtim.tv_nsec;
  kept.watch = -1;
  kept.candidates = readListing(hostDir);
  return kept.candidates;
}

// Switching in either direction starts with nothing kept.
void DriveTable::keepListings(bool keep) {
  keepListings_ = keep;
  kept_.clear();
}

// Drops this one directory's listing; those of directories below it stay.
void DriveTable::forgetListing(const std::string& hostDirectory) {
  kept_.byDirectory.erase(listingKey(hostDirectory));
}

// For the owner to report a file it has just created, so that its own change does not cost a new
// reading of the directory. A directory that is not kept needs nothing, as its next use reads it
// anyway.
void DriveTable::addToListing(const std::string& hostDirectory, const std::string& hostName) {
  const auto it = kept_.byDirectory.find(listingKey(hostDirectory));
  if (it == kept_.byDirectory.end()) return;
  Listing& kept = it->second;
  struct stat st {};
  // Only a listing without a watch is checked here: if the path now leads to another directory, or
  // to none, the listing is dropped.
  if (kept.watch < 0 && (::stat(hostDirectory.c_str(), &st) != 0 || st.st_dev != kept.device ||
                         st.st_ino != kept.inode)) {
    kept_.byDirectory.erase(it);
    return;
  }
  if (auto dos = dosNameForHost(hostName)) {
    Candidate added{std::move(dos->name), hostName, dos->hidden};
    // The same place a fresh read would sort it into, so the same entry wins a shared name.
    const auto at =
        std::lower_bound(kept.candidates.begin(), kept.candidates.end(), added, candidateBefore);
    // A name already listed is not added twice, so repeating the call does no harm.
    if (at == kept.candidates.end() || at->hostName != hostName) {
      kept.candidates.insert(at, std::move(added));
    }
  }
  // Watched listings are not judged by change time, and st was not filled for them.
  if (kept.watch >= 0) return;
  // The directory's new change time is this change's, so the listing stays good for it.
  kept.changeSeconds = st.st_mtim.tv_sec;
  kept.changeNanoseconds = st.st_mtim.tv_nsec;
}

void DriveTable::forgetListings() {
  kept_.clear();
}

std::vector<DriveTable::Entry> DriveTable::list(const std::string& hostDirectory, int drive) const {
  takeChanges();
  std::vector<Entry> out;
  const std::vector<Candidate> all = listing(hostDirectory);
  // Each round handles one DOS name. If "README" and "readme" both exist, they form one group and
  // only the first usable one is reported.
  for (std::size_t i = 0; i < all.size();) {
    std::size_t end = i;
    while (end < all.size() && all[end].dosName == all[i].dosName) ++end;
    for (std::size_t k = i; k < end; ++k) {
      if (all[k].kind != Candidate::Kind::kUnknown) {
        out.push_back({all[k].dosName, all[k].hostName, all[k].hidden,
                       all[k].kind == Candidate::Kind::kDirectory});
        break;
      }
      const std::string host = joinHost(hostDirectory, all[k].hostName);
      struct stat st;
      // The entry went away after the directory was read, so the next one of the same DOS name
      // gets its turn.
      if (::lstat(host.c_str(), &st) != 0) continue;
      bool directory = S_ISDIR(st.st_mode);
      if (S_ISLNK(st.st_mode)) {
        // A link that leads outside the drive, or nowhere, does not take the name; the next
        // candidate may still have it.
        if (!insideRoot(drive, host)) continue;
        // The name is taken, but a link to a directory is not reported: it could loop.
        if (isDirectoryPath(host)) break;
        directory = false;
      }
      out.push_back({all[k].dosName, all[k].hostName, all[k].hidden, directory});
      break;
    }
    i = end;
  }
  // The result is ordered by host name, whereas the listing was ordered by DOS name.
  std::sort(out.begin(), out.end(),
            [](const Entry& a, const Entry& b) { return a.hostName < b.hostName; });
  return out;
}

// Chooses among equal DOS names as list() does, except that a link to a directory inside the drive
// is returned as a directory. dirStat may be null; otherwise it must be a recent stat of hostDir.
std::optional<DriveTable::Entry> DriveTable::findEntry(const std::string& hostDir, int drive,
                                                       std::string_view name,
                                                       const struct ::stat* dirStat) const {
  const std::vector<Candidate>& all = listing(hostDir, dirStat);
  const std::string wanted = upperText(name);
  // Finds the start of the group by DOS name alone, so the group's own order still decides which
  // entry is tried first.
  auto first =
      std::lower_bound(all.begin(), all.end(), wanted,
                       [](const Candidate& c, const std::string& n) { return c.dosName < n; });
  for (auto it = first; it != all.end() && it->dosName == wanted; ++it) {
    const Candidate& c = *it;
    if (c.kind != Candidate::Kind::kUnknown) {
      return Entry{c.dosName, c.hostName, c.hidden, c.kind == Candidate::Kind::kDirectory};
    }
    const std::string host = joinHost(hostDir, c.hostName);
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      if (!insideRoot(drive, host)) continue;
      // Replaces the link's own data with its target's, so that the directory test below is about
      // the target.
      if (::stat(host.c_str(), &st) != 0) continue;
    }
    return Entry{c.dosName, c.hostName, c.hidden, S_ISDIR(st.st_mode)};
  }
  return std::nullopt;
}

Resolution DriveTable::resolve(const DosPath& path) const {
  Resolution out;
  out.dosPath.drive = path.drive;
  const Drive* d = drive(path.drive);
  if (d == nullptr) {
    out.lookup = Lookup::kUnmapped;
    return out;
  }
  if (d->isImage()) return resolveInImage(*d, path);
  takeChanges();
  // A watched root is there (its going would have been reported). Otherwise the root's stat
  // tells whether the drive is ready and, a moment later, whether its kept listing still
  // holds: one call for both.
  struct stat rootStat;
  const bool rootWatched = watchedListing(d->hostRoot);
  if (!rootWatched && (::stat(d->hostRoot.c_str(), &rootStat) != 0 || !S_ISDIR(rootStat.st_mode))) {
    out.lookup = Lookup::kNotReady;
    return out;
  }
  std::string current = d->hostRoot;
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    const std::string& name = path.components[i];
    const bool last = i + 1 == path.components.size();
    // rootStat belongs to the root alone and is filled only when the root is not watched, so it is
    // passed for the first component and only then.
    auto entry = findEntry(current, path.drive, name, i == 0 && !rootWatched ? &rootStat : nullptr);
    // A file in the middle of a path counts like a missing directory.
    if (!entry || (!last && !entry->directory)) {
      out.lookup = last ? Lookup::kMissing : Lookup::kParentMissing;
      // From the first part not found, the rest is appended as given, so the caller gets the place
      // where it would be created. For C:\A\NEW.TXT with only NEW.TXT absent the result is
      // kMissing; with A absent it is kParentMissing.
      for (std::size_t k = i; k < path.components.size(); ++k) {
        current = joinHost(current, path.components[k]);
        out.dosPath.components.push_back(path.components[k]);
      }
      out.hostPath = current;
      return out;
    }
    // The host path takes the spelling on disk, and the DOS path the upper-case name.
    current = joinHost(current, entry->hostName);
    out.dosPath.components.push_back(entry->dosName);
    out.isDirectory = entry->directory;
  }
  // The loop did not run, and the root is known to be a directory.
  if (path.components.empty()) out.isDirectory = true;
  out.lookup = Lookup::kFound;
  out.hostPath = current;
  return out;
}

std::string DriveTable::hostPath(const DosPath& path) const {
  const Resolution r = resolve(path);
  switch (r.lookup) {
    case Lookup::kFound:
    case Lookup::kMissing:
    case Lookup::kParentMissing:
      return r.hostPath;
    case Lookup::kNotReady: {
      // The drive cannot be null here, since an unmapped one gives kUnmapped. With no root to
      // search, the components are joined as given.
      std::string out = drive(path.drive)->hostRoot;
      for (const std::string& c : path.components) out = joinHost(out, c);
      return out;
    }
    case Lookup::kUnmapped:
      break;
  }
  return {};
}

// An empty string stands both for text that does not parse and for an unmapped drive; a path that
// merely does not exist still gives a host path.
std::string hostPathForDos(const DriveTable& drives, std::string_view dosPath) {
  const ParsedPath parsed = parseAbsoluteDosPath(dosPath);
  if (parsed.error != PathError::kNone) return {};
  return drives.hostPath(parsed.path);
}

}  // namespace machine
