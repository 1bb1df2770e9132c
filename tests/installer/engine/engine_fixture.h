#pragma once

// Brings up what the engine stands on for a test, and nothing more: the virtual DOS with a CD
// (D:, current drive) and a hard disk (C:) in a temporary directory, the headless backend, the
// graphics frame with a small font and a background image, and a script loaded from text.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "machine/config.h"

namespace fixture {

// A minimal installer script for engine runs: variables, one install type per list, the
// progress settings, the settings-file keys and an "InstallText" of two pages. `extra` is
// appended (dialogs, more variables).
std::string EngineScript(const std::string& extra = "");

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Changes the machine before it starts (size limits, read-only drives, more drives); call
  // Restart() afterwards.
  machine::MachineConfig& config() { return config_; }
  void Restart();

  std::filesystem::path cd() const { return root_ / "cd"; }
  std::filesystem::path c() const { return root_ / "c"; }
  std::filesystem::path root() const { return root_; }

  void WriteFile(const std::filesystem::path& path, const std::string& bytes) const;
  static std::string ReadFile(const std::filesystem::path& path);
  // Writes text with "\n" turned into CR LF.
  void WriteLines(const std::filesystem::path& path, const std::string& text) const;
  // Writes, scrambles nothing and loads `text` as the script, then parses it as start-up does.
  void LoadScript(const std::string& text);
  // Sets the DOS time and date words of a host file.
  static void SetDosTime(const std::filesystem::path& path, uint16_t time, uint16_t date);

 private:
  std::filesystem::path root_;
  machine::MachineConfig config_;
  uint8_t* background_ = nullptr;
};

}  // namespace fixture
