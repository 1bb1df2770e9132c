#pragma once

// DOS names over a host file system: the drive table, 8.3 names, wildcards, and the translation
// of a DOS path (D:\INSTALL.SCR, C:TARNIX, ..\MAPS) into the host path it stands for.
//
// Rules that the DOS side can rely on:
// - Every component is looked up ignoring case. When several host names differ only in case,
//   the first in byte order wins; a plain name wins over a dot-file showing under the same name.
// - A path never leaves its drive's root: ".." at the root stays at the root, and a symbolic link
//   is followed only when its target stays inside the root (otherwise it behaves as missing).
// - Host names that do not fit 8.3 (a base of 1-8 and an optional extension of 1-3 characters of
//   the DOS set, at most one dot; no blanks, no characters DOS forbids, nothing outside ASCII)
//   are invisible to DOS: searches skip them and no DOS path names them.
// - A host dot-file whose rest fits 8.3 shows under that rest with the hidden attribute
//   (".profile" is PROFILE, hidden); other dot-files are invisible.
// - DOS names in a path are cut to 8.3 the way DOS cuts them (LONGFILENAME.TEXT is LONGFILE.TEX);
//   a name with a character DOS forbids names nothing. New files and directories are created
//   with the case the DOS path gives.
// - Searches report names in upper case and do not report symbolic links to directories, so a
//   walk of a tree cannot loop.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct stat;

namespace cdimage {
class Image;
struct Entry;
}  // namespace cdimage

namespace machine {

struct MachineConfig;
class ImageView;

// --- 8.3 names.

// The DOS name a host directory entry shows under, or nothing when it is invisible.
struct DosName {
  std::string name;  // upper case, "README.TXT"
  bool hidden = false;
};
std::optional<DosName> dosNameForHost(std::string_view hostName);

// A DOS path component as DOS reads it: cut to 8.3, in the case given; nothing when it holds a
// character DOS forbids (wildcards included) or has no base. "." and ".." are not components.
std::optional<std::string> dosComponent(std::string_view text);

// DOS directory-search matching: both sides are taken in the 11-character form of a directory
// entry (name and extension padded with blanks; `*` fills the rest of its part with `?`, and `?`
// matches any character, the padding included). So *.* also matches names without extension,
// A?C.* does not match AC, and * alone matches only names without extension. Ignores case.
bool matchesWildcard(std::string_view pattern, std::string_view dosName);
// True when `text` holds `*` or `?`.
bool hasWildcards(std::string_view text);

// --- Paths.

// An absolute DOS path: drive 1 = A:, components from the root, cut to 8.3, ".." resolved and
// clamped at the root.
struct DosPath {
  int drive = 0;
  std::vector<std::string> components;

  // "C:\TARNIX\MAPS"; "C:\" for the root.
  std::string text() const;
  // "TARNIX\MAPS"; "" for the root.
  std::string directoryText() const;
  bool isRoot() const { return components.empty(); }
  DosPath parent() const;
};

// Why a DOS path does not parse; the values are DOS error codes.
enum class PathError { kNone = 0, kInvalidDrive = 15, kPathNotFound = 3 };

// Parses `text` against the current drive and the current directories of the drives
// (`currentDirs[0]` for A:, components from the root). A trailing backslash is allowed; `/`
// separates like `\`. The last component may hold wildcards when `allowWildcards` is set (for
// searches); it is then kept as written.
struct ParsedPath {
  DosPath path;
  PathError error = PathError::kNone;
};
ParsedPath parseDosPath(std::string_view text, int currentDrive,
                        const std::array<std::vector<std::string>, 26>& currentDirs,
                        bool allowWildcards = false);
// The same for a path that must be absolute ("C:\GAME"); with no current directories.
ParsedPath parseAbsoluteDosPath(std::string_view text);

// --- The drive table.

struct Drive {
  std::string hostRoot;  // as configured
  std::string realRoot;  // canonical form of the root, used to keep links inside it
  std::optional<uint64_t> sizeLimitBytes;
  bool readOnly = false;
  bool cd = false;
  // A drive whose CD is an image file (hostRoot): always read-only, without free space; its
  // names come from the image (machine/image_drive.h).
  std::shared_ptr<const ImageView> imageView;
  bool isImage() const { return imageView != nullptr; }
};

// The outcome of looking a DOS path up on the host.
enum class Lookup {
  kFound,          // hostPath names the existing entry
  kMissing,        // the parent exists (as a directory); hostPath is where the entry would go
  kParentMissing,  // a directory on the way is missing or not a directory
  kUnmapped,       // no such drive
  kNotReady,       // the drive is mapped but its host root is not there (a CD not inserted)
};

struct Resolution {
  Lookup lookup = Lookup::kUnmapped;
  std::string hostPath;  // see Lookup; empty for kUnmapped and kNotReady
  // The DOS path with the names as DOS shows them (upper case) for the components found, and
  // as given for the rest.
  DosPath dosPath;
  bool isDirectory = false;  // for kFound
  // For kFound on an image drive: the image's entry. hostPath then names the entry inside the
  // image file (IMAGE/DIR/NAME), where no host call finds it.
  const cdimage::Entry* imageEntry = nullptr;
};

class DriveTable {
 public:
  DriveTable() = default;
  explicit DriveTable(const MachineConfig& config);

  // drive 1 = A:; nullptr when it is not mapped.
  const Drive* drive(int number) const;
  int cdDrive() const { return cdDrive_; }

  // Looks `path` up component by component (see the rules at the top).
  Resolution resolve(const DosPath& path) const;
  // The host path that `path` names whether or not it exists: the found part as on the host,
  // the rest as given. Empty when the drive is not mapped.
  std::string hostPath(const DosPath& path) const;

  // The directory entries of a DOS directory as DOS sees them: visible names only, one host
  // entry per DOS name (the rules above), in the order of the host names' bytes. Symbolic links
  // to directories are left out; links leaving the root are left out.
  struct Entry {
    std::string dosName;
    std::string hostName;
    bool hidden = false;
    bool directory = false;
  };
  std::vector<Entry> list(const std::string& hostDirectory, int drive) const;

  // Every look-up reads its directories. An owner that makes all the changes itself (the virtual
  // DOS) may keep the listings between look-ups: it then tells the table about each directory it
  // changed. Changes made by others are seen too: the kernel reports them for the kept
  // directories (inotify), so that a look-up through kept listings asks the file system nothing;
  // where it cannot, a listing is read again when the directory's change time moves. A mount or
  // unmount anywhere drops every kept listing.
  void keepListings(bool keep);
  void forgetListing(const std::string& hostDirectory);
  // The owner has just made the new entry `hostName` in `hostDirectory`: a kept listing takes
  // it in and stays, where dropping it would read the whole directory again at the next
  // look-up (a copy into one directory would then read it once for every file).
  void addToListing(const std::string& hostDirectory, const std::string& hostName);
  void forgetListings();

 private:
  struct Candidate {
    std::string dosName;
    std::string hostName;
    bool hidden = false;
    // What the directory read said the entry is: a plain file or a directory needs no lstat
    // at each look-up, since replacing it changes the directory too. Links and entries of
    // unknown kind are asked about every time.
    enum class Kind : uint8_t { kUnknown, kFile, kDirectory } kind = Kind::kUnknown;
  };
  struct Listing {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t changeSeconds = 0;
    int64_t changeNanoseconds = 0;
    // The inotify watch that reports the directory's changes; -1: its change time is asked.
    int watch = -1;
    std::vector<Candidate> candidates;
  };
  // The kept listings and what tells of changes to them. A copy keeps nothing: the watches
  // belong to the descriptor of the original.
  struct KeptListings {
    std::unordered_map<std::string, Listing> byDirectory;
    int changes = -1;  // inotify descriptor, -1 when there is none (yet)
    int mounts = -1;   // /proc/self/mountinfo, which polls ready at a mount or unmount
    bool started = false;
    unsigned forks = 0;  // the process's forks when the descriptor was made
    std::unordered_map<int, std::vector<std::string>> directoriesOfWatch;

    KeptListings() = default;
    KeptListings(const KeptListings&) {}
    KeptListings& operator=(const KeptListings& other);
    KeptListings(KeptListings&& other) noexcept;
    KeptListings& operator=(KeptListings&& other) noexcept;
    ~KeptListings();
    void start();
    void stop();
    // Forgets every listing and stops the watches (a new descriptor starts with the next one).
    void clear();
    // Forgets `directory` and every kept directory below it.
    void forgetTree(const std::string& directory);
  };
  static bool candidateBefore(const Candidate& a, const Candidate& b);
  // The visible names of a directory, sorted by DOS name, the winner of each name first.
  std::vector<Candidate> readListing(const std::string& hostDirectory) const;
  // `known`: the directory's stat, when the caller has just taken it.
  const std::vector<Candidate>& listing(const std::string& hostDirectory,
                                        const struct ::stat* known = nullptr) const;

  std::array<Drive, 26> drives_{};
  std::array<bool, 26> mapped_{};
  int cdDrive_ = 4;
  bool keepListings_ = false;
  mutable KeptListings kept_;
  mutable std::vector<Candidate> scratch_;

  // Takes in the changes reported for the kept directories since the last look-up.
  void takeChanges() const;
  // True when `hostDirectory`'s listing is kept and watched, so it is known to be there.
  bool watchedListing(const std::string& hostDirectory) const;

  // The entry of `hostDir` that the DOS component `name` names, or nullopt.
  std::optional<Entry> findEntry(const std::string& hostDir, int drive, std::string_view name,
                                 const struct ::stat* dirStat = nullptr) const;
  bool insideRoot(int drive, const std::string& hostPath) const;
  // resolve() on a drive that is a CD image (image_drive.cpp).
  Resolution resolveInImage(const Drive& drive, const DosPath& path) const;
};

// Translates a DOS path straight to a host path through a drive table: the form the launcher
// uses for the paths it reads from PIF and location files (absolute DOS paths). Empty when the
// path does not parse or names an unmapped drive.
std::string hostPathForDos(const DriveTable& drives, std::string_view dosPath);

}  // namespace machine
