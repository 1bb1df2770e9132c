#pragma once

// Brings up the installer's lower layers for a test: the virtual DOS on a temporary drive D:
// (current drive, root directory) and the headless backend, with the script tables empty.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "machine/config.h"
#include "pc/backend.h"
#include "pc/dos.h"
#include "pc/headless.h"
#include "screenlib/screenlib.h"
#include "script/script.h"
#include "script/values.h"

namespace testing_support {

class InstallerFixture {
 public:
  InstallerFixture() {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() / ("tarnix-core-" + std::to_string(rd()));
    std::filesystem::create_directories(root_);
    machine::MachineConfig config;
    config.drive('D').hostRoot = root_.string();
    config.cdDrive = 'D';
    config.windowsDirectory.clear();
    pc::dos::init(config);
    if (!pc::hasBackend()) pc::installBackend(pc::makeHeadlessBackend(pc::HeadlessOptions{}));
    resetScriptForTest();
    resetValuesForTest();
  }
  ~InstallerFixture() {
    pc::dos::reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // Writes `text` to the drive with every "\n" turned into CR LF (a script's line ends).
  void writeLines(const std::string& name, const std::string& text) {
    std::string bytes;
    for (char ch : text) {
      if (ch == '\n') bytes += '\r';
      bytes += ch;
    }
    writeBytes(name, bytes);
  }
  void writeBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Loads a plain script into the script's table and parses it as start-up does.
  void loadScript(const std::string& text) {
    writeLines("script.txt", text);
    LoadScript("script.txt", scriptLines, 0);
    ParseVariables();
    ParseInstallTypes();
    CountPageBreaks();
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace testing_support
