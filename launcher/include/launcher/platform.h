#pragma once

// Everything the launcher's logic asks of the world: the machine's DOS view of drives and the
// Windows directory, host files, program start, message boxes and the dialog's controls.
// The logic calls nothing else, so it runs against a fake in tests and against the machine
// configuration and the toolkit in Quellan.
//
// Two kinds of path meet here. DOS paths ("C:\TARNIX\TARNIX.PIF", always absolute when the
// logic passes them) are what the location file, the PIFs and the launcher's current
// directory speak; `hostPath` turns one into the host path of the machine's drive table.
// Host paths are what the file operations take.
//
// A drive may be a CD image file. Its entries then have host paths below the image file's own,
// IMAGE/DIR/NAME (the image file itself standing for the root directory), which the drive
// table gives and the file operations here read from the image. No host file has such a path,
// since a regular file holds no entries, so the form cannot be mistaken for one; only a host
// program that is handed a file needs a real copy of it (`copyToTemporary`). Nothing inside an
// image can be changed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"
#include "launcher/host_files.h"

namespace launcher {

struct WindowsVersion {
  bool nt = false;  // the NT platform rather than Windows 95
  int major = 4;
  int minor = 0;
};

enum class MessageKind { kInformation, kWarning, kError, kQuestionYesNo };
enum class Answer { kOk, kYes, kNo };

enum class ButtonStyle { kPush, kDefaultPush };

// A program to run through the machine's program-start rules: a host executable directly,
// a DOS program through the configured DOS emulator.
struct ProgramStart {
  std::string program;           // absolute DOS path
  std::string workingDirectory;  // absolute DOS path
  std::vector<std::string> arguments;
};

class LauncherPlatform : public HostFiles {
 public:
  virtual ~LauncherPlatform() = default;

  // --- The machine.
  virtual WindowsVersion windowsVersion() = 0;
  // The DOS directory the launcher was started in, such as "D:\" for the CD's root.
  virtual std::string startDirectory() = 0;
  // The Windows directory as a DOS path, such as "C:\WINDOWS"; empty on a plain DOS machine.
  virtual std::string windowsDirectory() = 0;
  // The host path that an absolute DOS path names (it need not exist); nothing when its
  // drive is not mapped.
  virtual std::optional<std::string> hostPath(std::string_view dosPath) = 0;
  // The user's home directory on the host, if there is one.
  virtual std::optional<std::string> homeDirectory() = 0;
  // Whether the machine configuration marks a drive read-only (the letter in upper case).
  virtual bool driveReadOnly(char letter) = 0;

  // --- Host files: those of HostFiles, above.

  // --- Programs. Both wait until the program has ended and give its exit code; an error
  // says why it could not be started.
  virtual base::Expected<int> startProgram(const ProgramStart& start) = 0;
  virtual base::Expected<int> startHostProgram(const std::vector<std::string>& argv) = 0;
  // The media player command that the machine configuration names, split into words;
  // empty when it names none.
  virtual std::vector<std::string> configuredMediaPlayer() = 0;
  // The full path of a program found on the host's PATH.
  virtual std::optional<std::string> findOnPath(std::string_view program) = 0;

  // Whether a host path lies inside a CD image (the image file itself included).
  virtual bool insideImage(const std::string& path) = 0;
  // A copy of a file inside a CD image in a new temporary directory of this user's alone: the
  // copy's host path. `removeTemporary` removes the copy and its directory again.
  virtual base::Expected<std::string> copyToTemporary(const std::string& path) = 0;
  virtual void removeTemporary(const std::string& copy) = 0;

  // --- The CD.
  // The letter of the machine's CD drive ('D' unless the machine configuration says otherwise).
  virtual char cdDrive() = 0;
  // Asks the user where the CD is, `prompt` saying what for: the host path chosen, a directory
  // or a file (the CD's INSTALL.PIF, or a CD image file), or nothing when the user cancels.
  virtual std::optional<std::string> chooseCd(std::string_view prompt) = 0;
  // Opens a host file as a CD image, so that host paths below it name its entries from now on;
  // an error says why it is none.
  virtual base::Status openImage(const std::string& path) = 0;
  // Makes the host directory or CD image file the CD drive's from now on and remembers it in the
  // machine configuration. An error says why it could not be remembered; it is used all the same.
  virtual base::Status useCd(const std::string& hostPath) = 0;
  // The machine configuration's file (it need not exist yet), for messages that tell the user
  // where a setting goes.
  virtual std::string configFileName() = 0;

  // --- Installing a CD that carries its own DOS installer.
  // Whether a host file is a DOS program, one that only the DOS emulator can run.
  virtual bool isDosProgram(const std::string& hostPath) = 0;
  // Whether the machine configuration asks for the CD's own installer (cd-program = yes).
  virtual bool runCdInstallProgram() = 0;
  // Runs our own installer with `arguments` and waits, with the machine configuration the
  // launcher uses: its exit code, or an error saying that it is not there or why it could not
  // be started.
  virtual base::Expected<int> startOwnInstaller(const std::vector<std::string>& arguments) = 0;

  // --- The dialog.
  virtual Answer messageBox(std::string_view text, std::string_view caption, MessageKind kind) = 0;
  virtual void enableControl(int id, bool enabled) = 0;
  virtual void setButtonStyle(int id, ButtonStyle style) = 0;
  virtual void setDefaultButton(int id) = 0;
  virtual void setFocus(int id) = 0;
};

}  // namespace launcher
