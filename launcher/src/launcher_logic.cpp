#include "launcher/launcher_logic.h"

#include <cctype>
#include <optional>
#include <string>

#include "launcher/ids.h"
#include "launcher/pif.h"
#include "launcher/platform.h"
#include "launcher/uninstall.h"
#include "machine/location_file_format.h"
#include "machine/pif_format.h"

namespace launcher {

namespace {

bool hasPifExtension(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view ext = name.substr(name.size() - 4);
  const char* pif = ".PIF";
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::toupper(static_cast<unsigned char>(ext[i])) != pif[i]) return false;
  }
  return true;
}

// Players that stay open after the video unless told otherwise; the launcher waits for the
// player, so it has to end with the video.
struct HostPlayer {
  const char* name;
  const char* option;  // or null
};

constexpr HostPlayer kHostPlayers[] = {
    {"mpv", nullptr},
    {"ffplay", "-autoexit"},
    {"vlc", "--play-and-exit"},
    {"xdg-open", nullptr},
};

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The directory part of an absolute DOS path: "D:\" for "D:\INSTALL.EXE".
std::string dosDirectoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return path;
  std::string directory = path.substr(0, slash);
  if (directory.size() == 2 && directory[1] == ':') directory += '\\';
  return directory;
}

// The PIF's program as it lies in `here` instead of where the PIF was made for: its path below
// the PIF's start-up directory, else its file name, in `here`, which becomes the start-up
// directory. The installer copies SETUP.PIF as the CD holds it, built for the directory the
// CD's makers installed into, and another copy of the game may sit there.
PifProgram movedTo(const PifProgram& pif, const DosCurrent& here) {
  const std::string program = here.resolve(pif.program);
  std::string below = program.substr(program.find_last_of('\\') + 1);
  if (!pif.startupDirectory.empty()) {
    std::string startup = here.resolve(pif.startupDirectory);
    if (startup.back() != '\\') startup += '\\';
    if (upperAscii(program).starts_with(upperAscii(startup)))
      below = program.substr(startup.size());
  }
  std::string directory = here.current();
  PifProgram moved = pif;
  moved.startupDirectory = directory;
  if (directory.back() != '\\') directory += '\\';
  moved.program = directory + below;
  return moved;
}

constexpr const char* kCdPrompt =
    "Where is the Tarnix CD? Choose its INSTALL.PIF or its directory, or a CD image file "
    "(.iso or .cue).";

// The temporary copy of a video for the player, gone however the playing ends.
class TemporaryCopy {
 public:
  explicit TemporaryCopy(LauncherPlatform& platform) : platform_(platform) {}
  ~TemporaryCopy() {
    if (!path_.empty()) platform_.removeTemporary(path_);
  }
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;
  void hold(std::string path) { path_ = std::move(path); }

 private:
  LauncherPlatform& platform_;
  std::string path_;
};

}  // namespace

LauncherLogic::LauncherLogic(LauncherPlatform& platform)
    : platform_(platform), current_(platform.startDirectory()) {}

bool LauncherLogic::OnInitDialog() {
  const WindowsVersion version = platform_.windowsVersion();
  if (version.nt && version.major == 4 && version.minor == 0) return false;

  findCd();
  cdDirectory_.assign(current_.current());
  windowsDirectory_.assign(platform_.windowsDirectory());
  installed_ = checkInstalled();
  if (!installed_) {
    platform_.enableControl(kIdRun, false);
    platform_.enableControl(kIdSetupSound, false);
    platform_.enableControl(kIdUninstall, false);
  }
  return true;
}

PathText LauncherLogic::locationFilePath() const {
  PathText path;
  path.format("%s\\%s", windowsDirectory_.c_str(), machine::location_file::kName.data());
  return path;
}

bool LauncherLogic::checkInstalled() {
  const auto location = platform_.hostPath(current_.resolve(locationFilePath()));
  if (!location || !platform_.isFile(*location)) return false;
  // One that exists but cannot be read tells nothing about the game.
  auto bytes = platform_.readFileStart(*location, kPathCapacity);
  if (!bytes) return false;
  gameDirectory_ = parseLocationFile(*bytes);
  PathText pif;
  pif.format("%s\\%s", gameDirectory_.c_str(), kInstallPif);
  const auto host = platform_.hostPath(current_.resolve(pif));
  return host && platform_.isFile(*host);
}

bool LauncherLogic::hasInstallPif(const DosCurrent& at) {
  const auto host = platform_.hostPath(at.resolve(kInstallPif));
  return host && platform_.isFile(*host);
}

void LauncherLogic::findCd() {
  if (hasInstallPif(current_)) return;
  // Started outside the CD (from a desktop menu, say) while the CD drive has the CD: the CD's
  // root is where an autorun would have started.
  const DosCurrent root(std::string(1, platform_.cdDrive()) + ":\\");
  if (hasInstallPif(root)) {
    current_ = root;
    return;
  }
  askForCd();
}

bool LauncherLogic::askForCd() {
  while (auto choice = platform_.chooseCd(kCdPrompt)) {
    std::string cd = *choice;
    if (!platform_.isDirectory(cd) && platform_.isFile(cd)) {
      const std::size_t slash = cd.find_last_of('/');
      if (slash != std::string::npos && upperAscii(cd.substr(slash + 1)) == kInstallPif) {
        cd = slash == 0 ? "/" : cd.substr(0, slash);
      } else if (const auto image = platform_.openImage(cd); !image) {
        platform_.messageBox("The file " + cd +
                                 " is not the Tarnix CD: it is neither its INSTALL.PIF nor a CD "
                                 "image (an ISO 9660 image or a CUE sheet).\n" +
                                 image.error().message,
                             kDialogTitle, MessageKind::kError);
        continue;
      }
    }
    bool holdsPif = false;
    if (auto entries = platform_.listDirectory(cd)) {
      for (const FileEntry& entry : *entries) {
        if (upperAscii(entry.name) == kInstallPif &&
            platform_.isFile((cd == "/" ? "" : cd) + "/" + entry.name)) {
          holdsPif = true;
          break;
        }
      }
    }
    if (!holdsPif) {
      platform_.messageBox(
          std::string(platform_.insideImage(cd) ? "The CD image " : "The directory ") + cd +
              " holds no INSTALL.PIF, so it is not the Tarnix CD.",
          kDialogTitle, MessageKind::kError);
      continue;
    }
    if (const auto remembered = platform_.useCd(cd); !remembered) {
      platform_.messageBox("The Tarnix CD in " + cd +
                               " is used now, but Quellan could not remember it for the next "
                               "time:\n" +
                               remembered.error().message,
                           kDialogTitle, MessageKind::kWarning);
    }
    current_ = DosCurrent(std::string(1, platform_.cdDrive()) + ":\\");
    cdDirectory_.assign(current_.current());
    return true;
  }
  return false;
}

void LauncherLogic::RunFromGameDirectory(std::string_view name) {
  current_.changeDrive(platform_, gameDirectory_[0] - 64);
  const bool inGameDirectory = current_.changeDirectory(platform_, gameDirectory_);
  if (name != kSetupPif) {
    startAndWait(name, name == kInstallPif);
  } else if (inGameDirectory) {
    // Without the game directory the SETUP.PIF at hand would be another copy's.
    startAndWait(name, false, true);
  }
  current_.changeDrive(platform_, cdDirectory_[0] - 64);
  current_.changeDirectory(platform_, cdDirectory_);
}

void LauncherLogic::OnInstall() {
  if (installed_) {
    RunFromGameDirectory(kInstallPif);
    return;
  }
  if (!hasInstallPif(current_) && !askForCd()) return;
  startAndWait(kInstallPif, true);
  installed_ = checkInstalled();
  if (!installed_) return;
  platform_.enableControl(kIdRun, true);
  platform_.setButtonStyle(kIdInstall, ButtonStyle::kPush);
  platform_.setButtonStyle(kIdRun, ButtonStyle::kDefaultPush);
  platform_.setDefaultButton(kIdRun);
  platform_.setFocus(kIdRun);
  platform_.enableControl(kIdSetupSound, true);
  platform_.enableControl(kIdUninstall, true);
}

void LauncherLogic::PlayDemo(std::string_view video) {
  PathText mplayer;
  mplayer.format("%s\\MPLAYER.EXE", windowsDirectory_.c_str());
  const std::string mplayerDos = current_.resolve(mplayer);
  if (const auto host = platform_.hostPath(mplayerDos); host && platform_.isFile(*host)) {
    const auto result = platform_.startProgram(
        {mplayerDos, current_.current(), {"/PLAY", "/CLOSE", std::string(video)}});
    if (!result) reportStartFailure(result.error().message);
    return;
  }

  const std::string videoDos = current_.resolve(video);
  const auto videoHost = platform_.hostPath(videoDos);
  if (!videoHost || !platform_.isFile(*videoHost)) {
    platform_.messageBox("The demo video " + videoDos + " is not on the CD.", kDialogTitle,
                         MessageKind::kError);
    return;
  }
  std::vector<std::string> argv = platform_.configuredMediaPlayer();
  if (argv.empty()) {
    for (const HostPlayer& player : kHostPlayers) {
      if (const auto path = platform_.findOnPath(player.name)) {
        argv.push_back(*path);
        if (player.option) argv.emplace_back(player.option);
        break;
      }
    }
  }
  if (argv.empty()) {
    platform_.messageBox("No media player was found to play " + videoDos +
                             ".\nInstall mpv, ffplay or vlc, or name a player in the machine "
                             "configuration.",
                         kDialogTitle, MessageKind::kError);
    return;
  }
  // A host player cannot read inside the image.
  TemporaryCopy copy(platform_);
  if (platform_.insideImage(*videoHost)) {
    auto copied = platform_.copyToTemporary(*videoHost);
    if (!copied) {
      reportStartFailure(
          "The demo video " + videoDos +
          " cannot be copied out of the CD image for the player: " + copied.error().message);
      return;
    }
    copy.hold(*copied);
    argv.push_back(*copied);
  } else {
    argv.push_back(*videoHost);
  }
  const auto result = platform_.startHostProgram(argv);
  if (!result) reportStartFailure(result.error().message);
}

void LauncherLogic::OnUninstall() {
  // The question says what will go, so that a location file pointing somewhere unexpected is
  // seen before anything is deleted.
  std::string question = kUninstallQuestion;
  if (!gameDirectory_.empty()) {
    question += '\n';
    question += current_.resolve(gameDirectory_);
  }
  if (platform_.messageBox(question, kUninstallCaption, MessageKind::kQuestionYesNo) !=
      Answer::kYes) {
    return;
  }
  if (!gameDirectory_.empty()) {
    const std::string game = current_.resolve(gameDirectory_);
    const auto host = platform_.hostPath(game);
    std::optional<std::string> why;
    // A root is never the game's own directory, however it is spelt ("C:", "C:\GAME\..", "..");
    // the user is told, as for the other directories that stay. A directory that is gone
    // already leaves nothing to do.
    if (namesDriveRoot(gameDirectory_) || resolvesToDriveRoot(platform_, game)) {
      why = "it is the root of drive " + game.substr(0, 2);
    } else if (host && platform_.entryInfo(*host)) {
      const std::string windows =
          windowsDirectory_.empty() ? std::string() : current_.resolve(windowsDirectory_);
      why = reasonToKeep(platform_, game, windows);
      if (!why) DeleteTree(platform_, *host);
    }
    if (why) {
      platform_.messageBox("The directory " + std::string(gameDirectory_.view()) + " was kept: " +
                               *why + ".\nOnly the record of the installation was removed.",
                           kUninstallCaption, MessageKind::kWarning);
    }
  }
  if (const auto location = platform_.hostPath(current_.resolve(locationFilePath()))) {
    platform_.removeFile(*location);
  }
  platform_.enableControl(kIdInstall, true);
  platform_.setButtonStyle(kIdRun, ButtonStyle::kPush);
  platform_.setDefaultButton(kIdInstall);
  platform_.setButtonStyle(kIdInstall, ButtonStyle::kDefaultPush);
  platform_.setFocus(kIdInstall);
  platform_.enableControl(kIdRun, false);
  platform_.enableControl(kIdSetupSound, false);
  platform_.enableControl(kIdUninstall, false);
  installed_ = false;
}

void LauncherLogic::startAndWait(std::string_view name, bool installing, bool fromHere) {
  const std::string dos = current_.resolve(name);
  const auto host = platform_.hostPath(dos);
  if (!host || !platform_.isFile(*host)) return;
  if (hasPifExtension(dos)) {
    startPif(dos, *host, installing, fromHere);
    return;
  }
  const auto result = platform_.startProgram({dos, current_.current(), {}});
  if (!result) reportStartFailure(result.error().message);
}

void LauncherLogic::startPif(const std::string& dosPath, const std::string& hostPath,
                             bool installing, bool fromHere) {
  auto bytes = platform_.readFileStart(hostPath, machine::pif::kFileBytes);
  if (!bytes) {
    reportStartFailure(dosPath + " cannot be read: " + bytes.error().message);
    return;
  }
  auto pif = readPif(*bytes, dosPath);
  if (!pif) {
    reportStartFailure(pif.error().message);
    return;
  }
  if (fromHere) *pif = movedTo(*pif, current_);
  DosCurrent at = current_;
  if (!pif->startupDirectory.empty() && !at.changeDirectory(platform_, pif->startupDirectory)) {
    reportStartFailure("The start-up directory " + pif->startupDirectory + " that " + dosPath +
                       " names does not exist.");
    return;
  }
  const std::string program = at.resolve(pif->program);
  if (installing) {
    const auto programHost = platform_.hostPath(program);
    const bool dos = programHost && platform_.isDosProgram(*programHost);
    if (dos && !platform_.runCdInstallProgram()) {
      // A CD pressed for DOS: its installer reads the script beside it, which is what our own
      // installer is for, and it would need the DOS emulator besides.
      installInPlaceOf(dosPath, program, true, splitCommandTail(pif->parameters));
      return;
    }
    if (!dos && programHost && platform_.insideImage(*programHost) &&
        platform_.isFile(*programHost)) {
      // The installer of our own CD, read from an image of it: a host program cannot run from
      // inside an image, and our own installer reads the CD there.
      installInPlaceOf(dosPath, program, false, splitCommandTail(pif->parameters));
      return;
    }
  }
  const auto result =
      platform_.startProgram({program, at.current(), splitCommandTail(pif->parameters)});
  if (!result) reportStartFailure(result.error().message);
}

void LauncherLogic::installInPlaceOf(const std::string& pifPath, const std::string& program,
                                     bool dosInstaller,
                                     const std::vector<std::string>& dosArguments) {
  const auto cd = platform_.hostPath(dosDirectoryOf(program));
  std::vector<std::string> arguments = {"--cd", cd.value_or("")};
  arguments.insert(arguments.end(), dosArguments.begin(), dosArguments.end());
  const auto result = platform_.startOwnInstaller(arguments);
  if (result) return;
  std::string message = pifPath + " starts " + program + ", " +
                        (dosInstaller ? "a DOS installer" : "an installer inside a CD image") +
                        ". Quellan installs such a CD with tarnix-install instead, but " +
                        result.error().message + ".\nInstall tarnix-install";
  // The CD's own installer can run only where it is a DOS program, in the emulator.
  if (dosInstaller) {
    message += ", or set \"cd-program = yes\" under [installer] in " + platform_.configFileName() +
               " to run the CD's own installer in the DOS emulator";
  }
  reportStartFailure(message + ".");
}

void LauncherLogic::reportStartFailure(std::string_view message) {
  platform_.messageBox(message, kDialogTitle, MessageKind::kError);
}

}  // namespace launcher
