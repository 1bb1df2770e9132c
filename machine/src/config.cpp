/*
 * Turns configuration text into a MachineConfig, fills the gaps with defaults taken from the
 * process environment and, on a load, creates the directories that a default set-up needs.
 * loadMachineConfig() starts from baseDefaults(), lets applyText() overwrite them line by line and
 * then calls finishDefaults(), which has to come after the text because the text may choose the CD
 * drive. A Seen record passes through these steps and tells an explicit setting from an untouched
 * default. The disk is changed only once the whole text has been accepted; a bad line ends the
 * load with the file name and line number in the message.
 */
#include "machine/config.h"

#include <dirent.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cdimage/image.h"
#include "machine/dos_path.h"
#include "machine/program_start.h"

namespace machine {

namespace {

// Folds ASCII letters only, so the result does not depend on the locale and bytes of UTF-8 names
// pass unchanged.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The result points into the storage of `text`. Dropping '\r' here is what makes files with CR LF
// line ends read like those with LF.
std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string envOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "/etc/machine.conf" gives "/etc", "/machine.conf" gives "/", and a bare "machine.conf" gives
// ".", so that the result can be joined with a further "/name".
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Removes "." components, folds "a/.." and drops a trailing slash, without touching the disk.
std::string normalisePath(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  std::string part;
  while (std::getline(in, part, '/')) {
    if (part.empty() || part == ".") continue;
    // A ".." with nothing before it to fold is kept: "../cd" stays "../cd", while
    // "/srv/conf/../cd/" becomes "/srv/cd". Folding is by text alone, so where "conf" is a
    // symbolic link the result can differ from what the kernel would reach.
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out = path.starts_with("/") ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

// An XDG base directory counts only when it is absolute.
std::string xdgBase(const std::string& value, const std::string& home, const char* fallback) {
  // A relative value is passed over as if it were unset. Without a home directory the result is
  // empty, which callers take as "no such place".
  if (value.starts_with("/")) return value;
  if (home.empty()) return {};
  return home + "/" + fallback;
}

// Which settings a file made, so that the defaults fill in only the rest.
struct Seen {
  // Set for an empty value too: "D=" unmaps the drive on purpose, and the default CD must not fill
  // it again.
  std::array<bool, kDriveCount> root{};
  std::array<bool, kDriveCount> readOnly{};
  bool windowsSection = false;
  bool windowsDirectory = false;
};

base::Status lineError(const std::string& fileName, int line, const std::string& problem) {
  return base::Error{fileName + ":" + std::to_string(line) + ": " + problem};
}

std::optional<bool> parseYesNo(std::string_view value) {
  const std::string v = lower(value);
  if (v == "yes" || v == "true" || v == "on" || v == "1") return true;
  if (v == "no" || v == "false" || v == "off" || v == "0") return false;
  return std::nullopt;
}

// Index 0 to 25 for exactly one ASCII letter in either case, otherwise -1. Callers must test for
// -1 before indexing `drives`.
int driveIndex(std::string_view letter) {
  if (letter.size() != 1) return -1;
  const char c = letter[0];
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

// Makes a drive's value absolute. A relative one counts from the directory of the configuration
// file, not from the current directory; only "~" and "~/..." stand for the home directory, so
// "~name" is an ordinary relative name.
std::string hostPathValue(std::string_view value, const std::string& fileName,
                          const std::string& home) {
  std::string path(value);
  if (path == "~" || path.starts_with("~/")) {
    path = home + path.substr(1);
  } else if (!path.starts_with("/")) {
    path = directoryOf(fileName) + "/" + path;
  }
  // Still relative when the configuration file itself was named by a relative path. With the file
  // "conf/machine.conf", the value "../cd" and the current directory "/srv", the path goes from
  // "conf/../cd" to "/srv/conf/../cd" and ends as "/srv/cd".
  if (!path.starts_with("/")) {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) != nullptr) path = std::string(buf) + "/" + path;
  }
  return normalisePath(path);
}

bool validKeyPhrase(std::string_view phrase) {
  if (phrase.empty()) return false;
  for (char c : phrase) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

// Writes each setting into `config` as its line is read, so on an error the settings of the
// earlier lines are already in place. A repeated key overrides the earlier one.
base::Status applyText(MachineConfig& config, std::string_view text, const std::string& fileName,
                       const std::string& home, Seen& seen) {
  std::vector<std::string_view> lines;
  // The bound includes text.size(), so that text ending in '\n' gives one last empty line, which
  // is skipped below, and empty text gives one empty line.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t eol = text.find('\n', start);
    if (eol == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, eol - start));
    start = eol + 1;
  }
  std::string section;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const int lineNumber = static_cast<int>(index) + 1;
    std::string_view line = lines[index];
    // A comment runs from a blank followed by # or ; to the end of the line.
    for (std::size_t i = 1; i < line.size(); ++i) {
      // Needs a blank in front, so "/srv/cd#1" keeps its '#'. A comment sign in the first column
      // is not reached by this loop, which starts at 1; the check after trimming handles it.
      if ((line[i] == '#' || line[i] == ';') && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
        line = line.substr(0, i);
        break;
      }
    }
    line = trim(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']')
        return lineError(fileName, lineNumber, "bad section header '" + std::string(line) + "'");
      // The line starts with '[' and ends with ']', hence has at least two characters and the
      // subtraction cannot wrap. "[]" gives an empty name and is refused as unknown.
      section = lower(trim(line.substr(1, line.size() - 2)));
      if (section != "drives" && section != "windows" && section != "dos" && section != "media" &&
          section != "installer") {
        return lineError(fileName, lineNumber, "unknown section [" + section + "]");
      }
      if (section == "windows") seen.windowsSection = true;
      continue;
    }
    // Splits at the first '=', so a value may hold further ones, as an emulator command line can.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      return lineError(fileName, lineNumber, "missing '=' in '" + std::string(line) + "'");
    }
    const std::string key = std::string(trim(line.substr(0, eq)));
    const std::string_view value = trim(line.substr(eq + 1));
    const std::string lkey = lower(key);
    if (key.empty()) return lineError(fileName, lineNumber, "missing key before '='");
    if (section.empty()) {
      return lineError(fileName, lineNumber, "key '" + key + "' outside a section");
    }
    auto unknown = [&] {
      return lineError(fileName, lineNumber, "unknown key '" + key + "' in [" + section + "]");
    };
    if (section == "drives") {
      if (lkey == "cd") {
        const int index = driveIndex(value);
        if (index < 0) {
          return lineError(fileName, lineNumber, "bad drive letter '" + std::string(value) + "'");
        }
        // Only the letter is recorded. What follows from being the CD drive is settled in
        // finishDefaults(), so this line may stand before or after the drive's own lines.
        config.cdDrive = static_cast<char>('A' + index);
      } else if (const std::size_t dot = key.find('.'); dot != std::string::npos) {
        // A key such as "C.size" or "c.readonly": the drive letter before the dot, the property
        // after it. An unknown property is reported before a bad letter.
        const int index = driveIndex(std::string_view(key).substr(0, dot));
        const std::string what = lkey.substr(dot + 1);
        if (what != "size" && what != "readonly") return unknown();
        if (index < 0) {
          return lineError(fileName, lineNumber, "bad drive letter '" + key.substr(0, dot) + "'");
        }
        DriveConfig& drive = config.drives[index];
        if (what == "size") {
          uint64_t bytes = 0;
          const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), bytes);
          // The whole value has to be digits: "2048" passes, "2048K" stops early at the 'K', and a
          // number beyond 64 bits comes back with an error code.
          if (value.empty() || ec != std::errc() || end != value.data() + value.size()) {
            return lineError(fileName, lineNumber,
                             "bad number '" + std::string(value) + "' for " + key);
          }
          drive.sizeLimitBytes = bytes;
        } else {
          const auto yes = parseYesNo(value);
          if (!yes) {
            return lineError(fileName, lineNumber,
                             "bad value '" + std::string(value) + "' for " + key + " (yes or no)");
          }
          drive.readOnly = *yes;
          seen.readOnly[index] = true;
        }
      } else {
        const int index = driveIndex(key);
        if (index < 0) return unknown();
        // An empty value unmaps the drive. The image goes as well, since it would otherwise still
        // make the drive count as an image drive.
        if (value.empty()) {
          config.drives[index].hostRoot.clear();
          config.drives[index].image.reset();
        } else if (auto status =
                       mapDrive(config.drives[index], hostPathValue(value, fileName, home));
                   !status) {
          return lineError(fileName, lineNumber, status.error().message);
        }
        seen.root[index] = true;
      }
    } else if (section == "windows") {
      if (lkey != "directory") return unknown();
      std::string dir(value);
      if (!dir.empty()) {
        const ParsedPath parsed = parseAbsoluteDosPath(dir);
        // The parser also accepts a path relative to the drive, so "C:" and "C:WINDOWS" are caught
        // here by the missing separator in third place.
        if (parsed.error != PathError::kNone || dir.size() < 3 ||
            (dir[2] != '\\' && dir[2] != '/')) {
          return lineError(
              fileName, lineNumber,
              "bad DOS path '" + dir + "' (a drive, a colon and a backslash, like C:\\WINDOWS)");
        }
        // "C:\WINDOWS\" loses its trailing separator, but "C:\" has only three characters and
        // keeps it, because there it is the root.
        if (dir.size() > 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
      }
      config.windowsDirectory = dir;
      seen.windowsDirectory = true;
    } else if (section == "dos") {
      if (lkey != "emulator") return unknown();
      config.dosEmulator = std::string(value);
    } else if (section == "media") {
      if (lkey != "player") return unknown();
      config.mediaPlayer = std::string(value);
    } else if (section == "installer") {
      if (lkey == "key") {
        if (!validKeyPhrase(value)) {
          return lineError(fileName, lineNumber,
                           "bad key phrase '" + std::string(value) + "' (letters and digits only)");
        }
        config.scramblerKey = std::string(value);
      } else if (lkey == "cd-program") {
        const auto yes = parseYesNo(value);
        if (!yes) {
          return lineError(fileName, lineNumber,
                           "bad value '" + std::string(value) + "' for " + key + " (yes or no)");
        }
        config.runCdInstallProgram = *yes;
      } else {
        return unknown();
      }
    }
  }
  // An image is read-only whatever its drive's line says, before it or after it.
  for (DriveConfig& drive : config.drives) {
    if (drive.isImage()) drive.readOnly = true;
  }
  return base::okStatus();
}

}  // namespace

// A regular file is opened as a CD image; anything else is taken as a directory root, even when
// nothing is there, so a CD may be inserted later. A directory leaves the read-only flag as it
// was. When the image does not open, the drive is left with the new root and no image, and the
// error is returned.
base::Status mapDrive(DriveConfig& drive, const std::string& hostPath) {
  drive.hostRoot = hostPath;
  drive.image.reset();
  if (!isFile(hostPath)) return base::okStatus();
  auto image = cdimage::Image::open(hostPath);
  if (!image) return image.error();
  drive.image = std::move(image.value());
  drive.readOnly = true;
  return base::okStatus();
}

bool holdsInstallScript(const DriveConfig& drive) {
  if (drive.isImage()) {
    const cdimage::Entry* script = drive.image->find("INSTALL.SCR");
    return script != nullptr && !script->directory;
  }
  return drive.mapped() && holdsInstallScript(drive.hostRoot);
}

// Reads the directory instead of asking for one name, because a CD may show the name in any case
// on a host that tells cases apart. A directory that cannot be opened counts as having no script.
bool holdsInstallScript(const std::string& directory) {
  DIR* d = ::opendir(directory.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (const dirent* e = ::readdir(d)) {
    if (lower(e->d_name) == "install.scr") {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

namespace {

// Prefers the directory of the running program, but only if the install script lies in it, as it
// does for a program started from the CD. Otherwise the current directory is used without any
// check, and `origin` tells the caller which it was.
void mapDefaultCd(DriveConfig& drive, CdOrigin& origin, const ConfigContext& context) {
  if (!context.programDirectory.empty() && holdsInstallScript(context.programDirectory)) {
    drive.hostRoot = normalisePath(context.programDirectory);
    origin = CdOrigin::kProgramDirectory;
  } else {
    drive.hostRoot = normalisePath(context.currentDirectory);
    origin = CdOrigin::kCurrentDirectory;
  }
}

// The defaults that do not depend on the file's choice of CD drive.
MachineConfig baseDefaults(const ConfigContext& context) {
  MachineConfig config;
  const std::string dataHome = xdgBase(context.xdgDataHome, context.home, ".local/share");
  // Without a data directory, C: stays unmapped until the configuration maps it.
  if (!dataHome.empty()) config.drive('C').hostRoot = normalisePath(dataHome + "/tarnix/c");
  config.dosEmulator = findExecutable("dosbox", context.path);
  return config;
}

void finishDefaults(MachineConfig& config, const ConfigContext& context, const Seen& seen) {
  const int cd = config.cdDrive - 'A';
  // Both tests are needed. With "cd=E" and no line for E:, the default CD goes to E:. With an
  // explicit "E=", the drive is unmapped but was seen, so it stays empty. With "cd=C" and no line
  // for C:, the default root of C: is kept.
  if (!seen.root[cd] && !config.drives[cd].mapped()) {
    mapDefaultCd(config.drives[cd], config.cdOrigin, context);
  } else {
    config.cdOrigin = CdOrigin::kConfiguration;
  }
  // A CD drive is read-only unless its own "readonly" line said otherwise.
  if (!seen.readOnly[cd]) config.drives[cd].readOnly = true;
  // A [windows] section without a "directory" line means that there is no Windows directory;
  // leaving out the whole section keeps the default.
  if (seen.windowsSection && !seen.windowsDirectory) config.windowsDirectory.clear();
}

base::Status makeDirectory(const std::string& path) {
  // EEXIST counts as success, so a directory that another process makes at the same moment does no
  // harm. The process's umask narrows the mode.
  if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return base::okStatus();
  return base::Error{"cannot create the directory " + path + ": " + std::strerror(errno)};
}

// Creates the missing directories from the top down: for "/home/a/b" it checks "/home", then
// "/home/a", then "/home/a/b". It stops at the first failure and leaves those already made.
base::Status makeDirectories(const std::string& path) {
  std::string prefix;
  std::stringstream in(path);
  std::string part;
  if (path.starts_with("/")) prefix = "/";
  while (std::getline(in, part, '/')) {
    if (part.empty()) continue;
    prefix += part;
    if (!isDirectory(prefix)) {
      if (auto status = makeDirectory(prefix); !status) return status;
    }
    prefix += '/';
  }
  return base::okStatus();
}

// A fresh Windows directory gets what a default installation reads and writes there.
base::Status createWindowsDirectory(const MachineConfig& config) {
  const ParsedPath parsed = parseAbsoluteDosPath(config.windowsDirectory);
  if (parsed.error != PathError::kNone) return base::okStatus();
  const DriveConfig& drive = config.drives[parsed.path.drive - 1];
  // Having nowhere to write is no error here: the configuration is still usable without the
  // directory.
  if (!drive.mapped() || drive.readOnly || !isDirectory(drive.hostRoot)) return base::okStatus();
  const DriveTable table(config);
  const Resolution found = table.resolve(parsed.path);
  // Whatever already has the name is left alone, so an existing Windows directory never gets its
  // files replaced below.
  if (found.lookup == Lookup::kFound) return base::okStatus();
  DosPath path;
  path.drive = parsed.path.drive;
  for (const std::string& component : parsed.path.components) {
    path.components.push_back(component);
    // Resolved again for each longer prefix, after the shorter one was created. Resolving the full
    // path at once would report a missing parent, and only kMissing promises the host path at
    // which the next directory goes. The table keeps no listings by default, so it sees the
    // directories made in this loop.
    const Resolution step = table.resolve(path);
    if (step.lookup == Lookup::kFound) continue;
    if (auto status = makeDirectory(step.hostPath); !status) return status;
  }
  const std::string windows = table.hostPath(parsed.path);
  if (auto status = makeDirectory(windows + "/DESKTOP"); !status) return status;
  const std::string registry = windows + "/SYSTEM.DAT";
  // Opening for writing is enough to create the empty file; nothing is written to it.
  std::ofstream out(registry, std::ios::binary);
  if (!out) return base::Error{"cannot create " + registry + ": " + std::strerror(errno)};
  return base::okStatus();
}

}  // namespace

const DriveConfig& MachineConfig::drive(char letter) const {
  // Static, because the returned reference has to outlive the call. A character that is no letter
  // gives this unmapped entry.
  static const DriveConfig kUnmapped{};
  const int index = driveIndex(std::string_view(&letter, 1));
  return index < 0 ? kUnmapped : drives[index];
}

DriveConfig& MachineConfig::drive(char letter) {
  const int index = driveIndex(std::string_view(&letter, 1));
  // Unlike the const overload, a character that is no letter gives the entry of A:, and writes
  // through the reference change that drive.
  return drives[index < 0 ? 0 : index];
}

ConfigContext hostContext() {
  ConfigContext context;
  char buf[PATH_MAX];
  // readlink() does not terminate the text it stores, so one byte of the buffer is held back for
  // the zero added below.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    buf[n] = '\0';
    context.programDirectory = directoryOf(buf);
  }
  if (::getcwd(buf, sizeof buf) != nullptr) context.currentDirectory = buf;
  // An empty variable counts as not set.
  if (const char* override = std::getenv("TARNIX_CONFIG"); override != nullptr && *override) {
    context.configOverride = override;
  }
  context.xdgConfigHome = envOrEmpty("XDG_CONFIG_HOME");
  context.xdgDataHome = envOrEmpty("XDG_DATA_HOME");
  context.home = envOrEmpty("HOME");
  // HOME may be missing, for instance in a service; the user's entry in the password database then
  // supplies the directory.
  if (context.home.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
      context.home = pw->pw_dir;
    }
  }
  context.path = envOrEmpty("PATH");
  return context;
}

// The first match wins: the override, then a "machine.conf" beside the program, then the user's
// configuration directory. Only the second has to exist. A caller must therefore expect a path
// with no file behind it, or an empty one when no home is known.
std::string configFilePath(const ConfigContext& context) {
  if (context.configOverride) return *context.configOverride;
  if (!context.programDirectory.empty()) {
    const std::string beside = context.programDirectory + "/machine.conf";
    if (isFile(beside)) return beside;
  }
  const std::string configHome = xdgBase(context.xdgConfigHome, context.home, ".config");
  if (configHome.empty()) return {};
  return configHome + "/tarnix/machine.conf";
}

// The configuration as it is without any file. Creates nothing on disk, unlike
// loadMachineConfig().
MachineConfig defaultConfig(const ConfigContext& context) {
  MachineConfig config = baseDefaults(context);
  finishDefaults(config, context, Seen{});
  return config;
}

base::Status applyConfigText(MachineConfig& config, std::string_view text,
                             const std::string& fileName) {
  // The record is dropped afterwards: no defaults are filled in here, so a CD drive chosen by the
  // text gets neither a root nor the read-only flag unless the text gives them.
  Seen seen;
  return applyText(config, text, fileName, envOrEmpty("HOME"), seen);
}

base::Expected<MachineConfig> loadMachineConfig(const ConfigContext& context) {
  MachineConfig config = baseDefaults(context);
  // Kept for comparison after the text has been applied, to tell whether C: still has its default
  // root.
  const std::string defaultC = config.drive('C').hostRoot;
  Seen seen;
  const std::string file = configFilePath(context);
  if (!file.empty()) {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::stringstream text;
      text << in.rdbuf();
      // Tests the input stream on purpose. An empty file sets the fail bit of `text`, not the bad
      // bit of `in`, and reads as a configuration without settings.
      if (in.bad()) return base::Error{file + ": cannot read: " + std::strerror(errno)};
      if (auto status = applyText(config, text.str(), file, context.home, seen); !status)
        return status.error();
      config.loadedFrom = file;
    } else if (errno != ENOENT && errno != ENOTDIR) {
      return base::Error{file + ": cannot read: " + std::strerror(errno)};
    }
  }
  finishDefaults(config, context, seen);
  const DriveConfig& c = config.drive('C');
  // Only the default root is created. A configured root that is missing may be a mistyped path or
  // an unmounted disk, and making it would hide that.
  if (c.mapped() && c.hostRoot == defaultC && !c.readOnly) {
    if (auto status = makeDirectories(c.hostRoot); !status) return status.error();
  }
  // Comes after the root of C: has been made, since createWindowsDirectory() does nothing when the
  // drive's root is missing. A [windows] section in the file leaves the directory to the user.
  if (!seen.windowsDirectory && !seen.windowsSection && !config.windowsDirectory.empty()) {
    if (auto status = createWindowsDirectory(config); !status) return status.error();
  }
  return config;
}

base::Expected<MachineConfig> loadMachineConfig() {
  return loadMachineConfig(hostContext());
}

}  // namespace machine
