#pragma once

// What the launcher's dialog decides, free of the toolkit: the launcher state (CD, Windows and
// game directories, the installed flag), the button states, starting the game, the installer,
// the sound set-up and the demo videos, and the uninstall. The dialog forwards its
// initialisation and its buttons here; everything else goes through LauncherPlatform.

#include <string>
#include <string_view>
#include <vector>

#include "launcher/dos_current.h"
#include "launcher/location_file.h"

namespace launcher {

class LauncherPlatform;

class LauncherLogic {
 public:
  explicit LauncherLogic(LauncherPlatform& platform);

  // Everything of the dialog's initialisation after the icon and the system menu. False on
  // Windows NT 4.0, where nothing is recorded and no button is disabled; the dialog then
  // leaves the picture out as well.
  bool OnInitDialog();

  // Starts `name` in the game directory and waits, then goes back to the CD directory.
  // SETUP.PIF starts the set-up program of this game directory, whatever directory the PIF
  // names, and nothing when the game directory is gone.
  void RunFromGameDirectory(std::string_view name);
  // Installs through INSTALL.PIF (the game directory's once the game is there, else the CD's).
  // A PIF that names a DOS program, the installer of a CD pressed for DOS, is installed by our
  // own installer from that program's directory instead, unless the machine configuration asks
  // for the CD's own. So is one that names a host program inside a CD image, which cannot run
  // from there. With no INSTALL.PIF on the CD the user is asked where the CD is.
  void OnInstall();
  // `video` is a path under the root of the current drive, the CD. A host player gets a
  // temporary copy of a video inside a CD image, removed when the player has ended.
  void PlayDemo(std::string_view video);
  void OnUninstall();

  bool installed() const { return installed_; }
  const PathText& cdDirectory() const { return cdDirectory_; }
  const PathText& windowsDirectory() const { return windowsDirectory_; }
  const PathText& gameDirectory() const { return gameDirectory_; }
  const DosCurrent& current() const { return current_; }

 private:
  // The location file, then INSTALL.PIF in the game directory it names.
  bool checkInstalled();
  // Whether INSTALL.PIF is there to be started from `at`.
  bool hasInstallPif(const DosCurrent& at);
  // The start directory when it holds INSTALL.PIF, else the CD drive's root when that does;
  // else the user is asked where the CD is.
  void findCd();
  // Asks for the CD until the user gives a directory or a CD image that holds INSTALL.PIF, or
  // cancels; the one given becomes the CD drive, is remembered, and the current directory is its
  // root. The CD's INSTALL.PIF itself names its directory.
  bool askForCd();
  // Starts a program or a PIF named relative to the current directory and waits; a name
  // that does not exist starts nothing and says nothing. `installing`: the PIF is Install's.
  // `fromHere`: the PIF's program is the one in the current directory, wherever the PIF
  // places it.
  void startAndWait(std::string_view name, bool installing = false, bool fromHere = false);
  void startPif(const std::string& dosPath, const std::string& hostPath, bool installing,
                bool fromHere);
  // Our own installer in place of the installer `program` that the PIF `pifPath` names: a DOS
  // installer, or a host program inside a CD image.
  void installInPlaceOf(const std::string& pifPath, const std::string& program, bool dosInstaller,
                        const std::vector<std::string>& dosArguments);
  void reportStartFailure(std::string_view message);
  PathText locationFilePath() const;

  LauncherPlatform& platform_;
  DosCurrent current_;
  PathText cdDirectory_;
  PathText windowsDirectory_;
  PathText gameDirectory_;
  bool installed_ = false;
};

}  // namespace launcher
