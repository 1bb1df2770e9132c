#pragma once

// The machine configuration that `install` and `Quellan` share: which host directory each DOS
// drive letter stands for, which drive is the CD, where Windows lives, and which host programs
// play the parts of the DOS emulator and the media player.
//
// Where the file is found (the first that applies):
//   1. the file named by the environment variable TARNIX_CONFIG;
//   2. `machine.conf` beside the running program (a portable set-up on a stick or a CD copy);
//   3. $XDG_CONFIG_HOME/tarnix/machine.conf, by default ~/.config/tarnix/machine.conf.
// A file that is not there means the defaults, wherever it was looked for.
//
// Format: `key = value` lines under `[section]` headers. A line whose first non-blank character
// is `#` or `;` is a comment, and so is the rest of a line from a blank followed by `#` or `;`.
// Host paths may be relative (to the directory of the file) and may start with `~/`.
//
//   [drives]
//   C = HOSTDIR          drive letter (A to Z, any case) -> host directory; an empty value
//                        unmaps the drive (also a default one)
//   D = IMAGE            ... or -> a CD image file (an ISO, or a CUE sheet with its BIN; told
//                        by content, not by name): a read-only CD drive with no free space,
//                        whatever D.readonly says; a file that is no image is an error
//   C.size = BYTES       size limit of the drive in bytes (decimal); tests make full disks so
//   C.readonly = yes|no  the CD drive is read-only unless this says no
//   cd = D               the CD drive's letter
//   [windows]
//   directory = C:\WINDOWS   the Windows directory as a DOS path. An empty value, or a
//                            [windows] section without this key, means plain DOS (no WINDIR);
//                            a file without a [windows] section keeps the default.
//   [dos]
//   emulator = COMMAND   the DOS emulator (spoken to in DOSBox's command-line language); empty
//                        means none
//   [media]
//   player = COMMAND     the media player for the launcher's demo videos
//   [installer]
//   key = PHRASE         the installer script scrambler's key phrase
//   cd-program = yes|no  yes: a CD whose INSTALL.PIF names a DOS program is installed by that
//                        program in the DOS emulator; no (the default): by our own installer
//
// Defaults: the CD drive is D:, mapped to the directory of the running program when that
// directory holds an `install.scr` (any case), else to the current directory at start; C: is the
// per-user data directory $XDG_DATA_HOME/tarnix/c (~/.local/share/tarnix/c), created on first
// use; the Windows directory is C:\WINDOWS, created under C: when missing (with an empty
// SYSTEM.DAT and a DESKTOP folder, so that a default installation can write its shortcuts and
// location file); the DOS emulator is `dosbox` when it is on PATH; no media player; the key
// phrase is "KORVADENT".

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"

namespace cdimage {
class Image;
}

namespace machine {

inline constexpr int kDriveCount = 26;
inline constexpr char kDefaultScramblerKey[] = "KORVADENT";
inline constexpr char kDefaultWindowsDirectory[] = "C:\\WINDOWS";

// Where the CD drive's directory came from, so that a CD without its script can be explained.
enum class CdOrigin {
  kConfiguration,     // the file maps the CD drive (or names a CD letter that it maps)
  kProgramDirectory,  // the running program's directory, which holds an install.scr
  kCurrentDirectory,  // the current directory at start, the last resort
};

struct DriveConfig {
  // Absolute host directory, or the image file of an image drive; empty when the letter is
  // not mapped.
  std::string hostRoot;
  std::optional<uint64_t> sizeLimitBytes;
  bool readOnly = false;
  // The CD image that hostRoot names, opened and checked once when the drive was mapped; null
  // for a directory.
  std::shared_ptr<const cdimage::Image> image;

  bool mapped() const { return !hostRoot.empty(); }
  bool isImage() const { return image != nullptr; }
};

// Maps `drive` to `hostPath`, an absolute host path: a directory (it need not exist yet), or a
// regular file that is a CD image, which is opened here and makes the drive read-only. An error
// for a file that is no CD image or a damaged one ("/x/y.iso is not a CD image: ...").
base::Status mapDrive(DriveConfig& drive, const std::string& hostPath);

struct MachineConfig {
  std::array<DriveConfig, kDriveCount> drives;              // [0] is A:
  char cdDrive = 'D';                                       // upper case
  std::string windowsDirectory = kDefaultWindowsDirectory;  // DOS path; empty means plain DOS
  std::string dosEmulator;  // command line; empty when there is none
  std::string mediaPlayer;  // command line; empty when none is configured
  std::string scramblerKey = kDefaultScramblerKey;
  bool runCdInstallProgram = false;  // [installer] cd-program
  CdOrigin cdOrigin = CdOrigin::kCurrentDirectory;
  std::string loadedFrom;  // the file that was read; empty when only defaults apply

  // `letter` in any case; a letter outside A..Z gives an unmapped drive.
  const DriveConfig& drive(char letter) const;
  DriveConfig& drive(char letter);
};

// What the defaults and the file search depend on. hostContext() reads it from the running
// process; tests build their own.
struct ConfigContext {
  std::string programDirectory;               // directory of the running program ("" when unknown)
  std::string currentDirectory;               // current directory at start
  std::optional<std::string> configOverride;  // TARNIX_CONFIG
  std::string xdgConfigHome;                  // empty when unset
  std::string xdgDataHome;
  std::string home;
  std::string path;  // PATH, for finding the default DOS emulator
};
ConfigContext hostContext();

// The file the search order picks (it need not exist), or empty when there is no candidate at all.
std::string configFilePath(const ConfigContext& context);

// Whether a host directory holds an `install.scr` (any case): what makes a directory a CD.
bool holdsInstallScript(const std::string& directory);
// The same for a drive: its directory, or the root of its image.
bool holdsInstallScript(const DriveConfig& drive);

// The defaults alone, without reading a file or creating anything.
MachineConfig defaultConfig(const ConfigContext& context);

// Applies the lines of a configuration file to `config`. `fileName` names the file in messages
// ("machine.conf:7: unknown key 'foo' in [drives]") and its directory anchors relative paths.
base::Status applyConfigText(MachineConfig& config, std::string_view text,
                             const std::string& fileName);

// The whole load: search, defaults, the file, then the default directories created on first use
// (the data directory of C: and the Windows directory, only where they come from the defaults).
base::Expected<MachineConfig> loadMachineConfig(const ConfigContext& context);
base::Expected<MachineConfig> loadMachineConfig();  // with hostContext()

}  // namespace machine
