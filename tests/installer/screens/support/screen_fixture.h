#pragma once

// Brings up the installer's screens for a test without the menus: the virtual DOS on temporary
// drives (R: the CD and current drive, C: a hard disk, more on request), the headless backend
// with an input script, the screen library in mode 13h with the font, palette, pointer and
// background of screen_files.h, and a script loaded from a string. Every frame the program
// presents is kept (the first kKeptFirstFrames and the last kKeptLastFrames), so a test can look
// at what the user saw at any step.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "screen_files.h"

namespace screen_test {

using Frame = std::array<uint8_t, 320 * 200>;

inline constexpr std::size_t kKeptFirstFrames = 256;
inline constexpr std::size_t kKeptLastFrames = 64;

struct DriveSetup {
  char letter;
  std::optional<uint64_t> sizeLimitBytes;
  bool readOnly = false;
};

// The screens test a held key at one point of their frame, so a key that is down for a single
// frame, from the middle of one frame to the middle of the next, can go unseen; a person's key
// press lasts several frames. Each "press KEY" line becomes "down KEY", two frames, "up KEY".
std::string HoldPresses(const std::string& input);

class ScreenFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Drives besides R: and C:, or C: with a limit; call before Start.
  void AddDrive(const DriveSetup& drive) { drives_.push_back(drive); }

  // Loads `script` (lines end in "\n") and starts the screen library with `input` as the
  // headless input script. Colours, midx = 160 and midy = 100 are set as screen_files.h names
  // them; a mouse is present unless the input begins with "nomouse".
  //
  // A `press KEY` line of the input holds the key for two frames (see HoldPresses).
  void Start(const std::string& script, const std::string& input);

  // The host directory of a drive and files in it.
  std::filesystem::path Host(char drive) const;
  void WriteHostFile(char drive, const std::string& relative, const std::string& bytes) const;
  std::optional<std::string> ReadHostFile(char drive, const std::string& relative) const;

  // Frames presented so far (counted from 1), and the ones that are kept.
  std::size_t FrameCount() const;
  const Frame& FrameAt(std::size_t number) const;
  const Frame& LastFrame() const;
  // The visible screen now.
  const uint8_t* Screen() const;

  // Words of one colour whose glyphs' top row is row y.
  static std::vector<DrawnWord> Words(const Frame& frame, int y, uint8_t colour);
  // All words of a colour on a row, joined by "|".
  static std::string Text(const Frame& frame, int y, uint8_t colour);
  // Where the pointer pixel is, or (-1, -1).
  static std::pair<int, int> PointerIn(const Frame& frame);
  // True when some frame shows `text` as a word in `colour` on row y.
  bool AnyFrameShows(int y, uint8_t colour, const std::string& text) const;

 private:
  std::filesystem::path root_;
  std::vector<DriveSetup> drives_;
  std::string background_;
  std::string pointer_;
  std::string palette_;
};

}  // namespace screen_test
