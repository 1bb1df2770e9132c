#pragma once

// A platform for the launcher's logic made of memory: a small file tree in which every DOS
// drive X: is the host directory "/X" and names are upper case, programs that do what a test
// tells them, message boxes that answer from a queue, and controls that only remember their
// state. Removal follows both systems' rules at once: a read-only file cannot be deleted, and
// nothing can be taken out of a read-only directory.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "launcher/platform.h"

namespace launcher::testing {

class FakePlatform : public LauncherPlatform {
 public:
  struct Node {
    EntryType type = EntryType::kFile;
    std::vector<uint8_t> bytes;
    std::string linkTarget;  // host path, for links
    bool readOnly = false;
    bool unreadable = false;
    bool undeletable = false;  // a file in use
    uint64_t device = 1;
  };
  struct Message {
    std::string text;
    std::string caption;
    MessageKind kind;
  };
  struct Control {
    bool enabled = true;
    ButtonStyle style = ButtonStyle::kPush;
  };

  FakePlatform();

  // --- Building the world. Paths are DOS paths ("C:\TARNIX\X"); parents are made as needed.
  // Drive X: is "/X" on the host until useCd gives the CD drive another directory or an image.
  std::string host(std::string_view dosPath) const;  // the fake's host path of a DOS path
  void mapDrive(char letter);
  void addFile(std::string_view dosPath, std::string_view content = "", bool readOnly = false);
  void addFileBytes(std::string_view dosPath, std::vector<uint8_t> bytes);
  void addDirectory(std::string_view dosPath, bool readOnly = false);
  // A link at `dosPath` to the host path `target`.
  void addLink(std::string_view dosPath, const std::string& target);
  // A file by its host path, outside every drive.
  void addHostFile(const std::string& hostPath, std::string_view content = "");
  // A CD image file at `hostPath`; its entries are added below it with addHostFile (or, once it
  // is a drive's, with addFile). `letter`: the drive it is mapped to, 0 for none.
  void addImage(const std::string& hostPath, char letter = 0);
  Node& node(std::string_view dosPath);
  bool exists(std::string_view dosPath) const;
  // Host paths of everything at or below `dosPath`.
  std::vector<std::string> below(std::string_view dosPath) const;

  // --- LauncherPlatform.
  WindowsVersion windowsVersion() override { return version; }
  std::string startDirectory() override { return start; }
  std::string windowsDirectory() override { return windows; }
  std::optional<std::string> hostPath(std::string_view dosPath) override;
  std::optional<std::string> homeDirectory() override { return home; }
  bool isFile(const std::string& path) override;
  bool isDirectory(const std::string& path) override;
  base::Expected<std::vector<uint8_t>> readFileStart(const std::string& path,
                                                     std::size_t maxBytes) override;
  base::Expected<FileEntry> entryInfo(const std::string& path) override;
  base::Expected<std::vector<FileEntry>> listDirectory(const std::string& path) override;
  std::optional<std::string> canonicalPath(const std::string& path) override;
  bool removeFile(const std::string& path) override;
  base::Expected<OpenedDirectory> openDirectory(const std::string& path) override;
  base::Expected<OpenedDirectory> openDirectoryAt(int directory, const std::string& name) override;
  void closeDirectory(int directory) override;
  base::Expected<std::vector<FileEntry>> listOpenDirectory(int directory) override;
  base::Expected<FileEntry> entryInfoAt(int directory, const std::string& name) override;
  bool makeWritableAt(int directory, const std::string& name) override;
  bool removeAt(int directory, const std::string& name, bool isDirectory) override;
  base::Expected<int> startProgram(const ProgramStart& request) override;
  base::Expected<int> startHostProgram(const std::vector<std::string>& argv) override;
  std::vector<std::string> configuredMediaPlayer() override { return mediaPlayer; }
  std::optional<std::string> findOnPath(std::string_view program) override;
  char cdDrive() override { return cdLetter; }
  bool driveReadOnly(char letter) override { return readOnlyDrives.count(letter) != 0; }
  bool insideImage(const std::string& path) override;
  base::Expected<std::string> copyToTemporary(const std::string& path) override;
  void removeTemporary(const std::string& copy) override;
  std::optional<std::string> chooseCd(std::string_view prompt) override;
  base::Status openImage(const std::string& path) override;
  base::Status useCd(const std::string& hostPath) override;
  std::string configFileName() override { return configFile; }
  bool isDosProgram(const std::string& path) override;
  bool runCdInstallProgram() override { return cdProgram; }
  base::Expected<int> startOwnInstaller(const std::vector<std::string>& arguments) override;
  Answer messageBox(std::string_view text, std::string_view caption, MessageKind kind) override;
  void enableControl(int id, bool enabled) override { controls[id].enabled = enabled; }
  void setButtonStyle(int id, ButtonStyle style) override { controls[id].style = style; }
  void setDefaultButton(int id) override { defaultButton = id; }
  void setFocus(int id) override { focus = id; }

  // --- What the test sets.
  WindowsVersion version;
  std::string start = "D:\\";
  std::string windows = "C:\\WINDOWS";
  std::optional<std::string> home;
  std::vector<std::string> mediaPlayer;
  std::map<std::string, std::string> onPath;  // program name -> full path
  std::deque<Answer> answers;
  // Runs in place of a started program; its result is the exit code or the failure.
  std::function<base::Expected<int>(const ProgramStart&)> onStart;
  std::function<base::Expected<int>(const std::vector<std::string>&)> onHostStart;
  std::optional<std::string> copyError;  // copyToTemporary fails with it
  char cdLetter = 'D';
  std::set<char> readOnlyDrives;  // marked read-only by the configuration
  // What the directory chooser answers, one a question; nothing left answers as a cancel.
  std::deque<std::optional<std::string>> choices;
  std::optional<std::string> rememberError;  // useCd fails with it
  std::string configFile = "/HOME/.CONFIG/TARNIX/MACHINE.CONF";
  bool cdProgram = false;
  // Runs in place of our own installer; without it the installer is not there.
  std::function<base::Expected<int>(const std::vector<std::string>&)> onOwnInstaller;

  // --- What the test reads.
  std::map<std::string, Node> nodes;  // host path -> node
  std::set<char> drives;
  std::map<char, std::string> roots;  // drives whose host directory is not "/X"
  std::vector<ProgramStart> started;
  std::vector<std::vector<std::string>> startedHost;
  std::vector<std::string> prompts;                    // of the directory chooser
  std::vector<std::string> remembered;                 // host paths given to useCd
  std::set<std::string> imageFiles;                    // files that are CD images
  std::set<std::string> openImages;                    // the images mapped or opened
  std::vector<std::string> copies;                     // made by copyToTemporary
  std::vector<std::string> removedCopies;              // given to removeTemporary
  std::vector<std::vector<std::string>> ownInstaller;  // arguments of each run
  std::vector<Message> messages;
  std::map<int, Control> controls;
  int defaultButton = 1;
  int focus = 0;
  // Host paths of the directories open now, by handle; a closed one is empty.
  std::vector<std::string> openDirectories;

 private:
  Node* find(const std::string& path);
  // The open image that `path` is or lies in; empty for none.
  std::string imageOf(const std::string& path) const;
  std::optional<std::string> follow(const std::string& path);
  bool parentWritable(const std::string& path);
  bool removeEmptyDirectory(const std::string& path);
  // The host path of `name` in the open directory `directory`; fails the test for a handle
  // that is not open.
  std::string at(int directory, const std::string& name);
  void makeParents(const std::string& path);
};

// A 967-byte PIF as the installer writes them, with the three fields filled in.
std::vector<uint8_t> MakePif(std::string_view program, std::string_view directory,
                             std::string_view parameters = "");

}  // namespace launcher::testing
