#pragma once

// The launcher's platform in Quellan: the machine configuration's drive table for DOS paths,
// the host's files, the machine's program start, and the dialog's controls and message boxes
// through wxWidgets.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/platform.h"
#include "launcher/posix_host_files.h"
#include "machine/config.h"
#include "machine/dos_path.h"

class wxDialog;
class wxWindow;

namespace cdimage {
class Image;
struct Entry;
}  // namespace cdimage

namespace launcher {

class Automation;

class WxPlatform : public LauncherPlatform {
 public:
  // `configFile` is the machine configuration's file of the search order (it need not exist),
  // where a chosen CD is remembered; `ownDirectory` the directory of Quellan's own executable.
  WxPlatform(machine::MachineConfig config, std::string startHostDirectory, std::string configFile,
             std::string ownDirectory);

  // The dialog whose controls the logic changes and which owns the message boxes.
  void attach(wxDialog* dialog) { dialog_ = dialog; }
  // In a scripted run the script answers the message boxes.
  void setAutomation(Automation* automation) { automation_ = automation; }

  WindowsVersion windowsVersion() override;
  std::string startDirectory() override;
  std::string windowsDirectory() override { return config_.windowsDirectory; }
  std::optional<std::string> hostPath(std::string_view dosPath) override;
  std::optional<std::string> homeDirectory() override;
  bool driveReadOnly(char letter) override { return config_.drive(letter).readOnly; }

  // The host files are the host's own, through the calls that the uninstall benchmark uses too;
  // a path inside a CD image is answered from the image, and nothing in one can be removed.
  bool isFile(const std::string& path) override;
  bool isDirectory(const std::string& path) override;
  base::Expected<std::vector<uint8_t>> readFileStart(const std::string& path,
                                                     std::size_t maxBytes) override;
  base::Expected<FileEntry> entryInfo(const std::string& path) override;
  base::Expected<std::vector<FileEntry>> listDirectory(const std::string& path) override;
  std::optional<std::string> canonicalPath(const std::string& path) override;
  bool removeFile(const std::string& path) override;
  base::Expected<OpenedDirectory> openDirectory(const std::string& path) override {
    return files_.openDirectory(path);
  }
  base::Expected<OpenedDirectory> openDirectoryAt(int directory, const std::string& name) override {
    return files_.openDirectoryAt(directory, name);
  }
  void closeDirectory(int directory) override { files_.closeDirectory(directory); }
  base::Expected<std::vector<FileEntry>> listOpenDirectory(int directory) override {
    return files_.listOpenDirectory(directory);
  }
  base::Expected<FileEntry> entryInfoAt(int directory, const std::string& name) override {
    return files_.entryInfoAt(directory, name);
  }
  bool makeWritableAt(int directory, const std::string& name) override {
    return files_.makeWritableAt(directory, name);
  }
  bool removeAt(int directory, const std::string& name, bool isDirectory) override {
    return files_.removeAt(directory, name, isDirectory);
  }

  base::Expected<int> startProgram(const ProgramStart& start) override;
  base::Expected<int> startHostProgram(const std::vector<std::string>& argv) override;
  std::vector<std::string> configuredMediaPlayer() override;
  std::optional<std::string> findOnPath(std::string_view program) override;

  char cdDrive() override { return config_.cdDrive; }
  bool insideImage(const std::string& path) override { return imagePlace(path).has_value(); }
  base::Expected<std::string> copyToTemporary(const std::string& path) override;
  void removeTemporary(const std::string& copy) override;
  std::optional<std::string> chooseCd(std::string_view prompt) override;
  base::Status openImage(const std::string& path) override;
  base::Status useCd(const std::string& hostPath) override;
  std::string configFileName() override;
  bool isDosProgram(const std::string& hostPath) override;
  bool runCdInstallProgram() override { return config_.runCdInstallProgram; }
  base::Expected<int> startOwnInstaller(const std::vector<std::string>& arguments) override;

  Answer messageBox(std::string_view text, std::string_view caption, MessageKind kind) override;
  void enableControl(int id, bool enabled) override;
  void setButtonStyle(int id, ButtonStyle style) override;
  void setDefaultButton(int id) override;
  void setFocus(int id) override;

  // The toolkit's id of a control numbered as in the resources (1 is OK, 2 Cancel).
  static int toolkitId(int id);
  static int resourceId(int toolkitId);

 private:
  // Runs while a started program runs: the dialog keeps painting but takes no input, so
  // that nothing else can be started meanwhile.
  void idle();

  PosixHostFiles files_;
  // Where a host path lies inside a CD image, a drive's or one opened by openImage: the image,
  // and its entry (null when the image has no such entry). Nothing for a path outside images.
  struct ImagePlace {
    const cdimage::Image* image = nullptr;
    const cdimage::Entry* entry = nullptr;
  };
  std::optional<ImagePlace> imagePlace(const std::string& path) const;

  machine::MachineConfig config_;
  machine::DriveTable drives_;
  std::vector<std::shared_ptr<const cdimage::Image>> openedImages_;
  std::string startHostDirectory_;
  std::string configFile_;
  std::string ownDirectory_;
  wxDialog* dialog_ = nullptr;
  Automation* automation_ = nullptr;
};

}  // namespace launcher
