#pragma once

// The 80 x 25 text screen of the console, as DOS's teletype output writes it, and its picture
// with a 9 x 16 code page 437 font (720 x 400, the size of a VGA text screen).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/sdl/vga_palette.h"

namespace pc::sdl {

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kCellWidth = 9;
  static constexpr int kCellHeight = 16;
  static constexpr int kPixelWidth = kColumns * kCellWidth;
  static constexpr int kPixelHeight = kRows * kCellHeight;

  TextScreen() { clear(); }
  bool operator==(const TextScreen&) const = default;

  // Blank screen, cursor at the top left (what setting the text mode does).
  void clear();

  // Teletype output: LF starts a new line (the run-time library's text mode writes CR LF for
  // it), CR returns to the first column, BS steps back without erasing, TAB goes to the next
  // multiple of 8, BEL is not shown; a full line wraps and the screen scrolls up at the bottom.
  // Every other byte is a character of code page 437.
  void write(std::string_view text);

  uint8_t at(int column, int row) const {
    return cells_[static_cast<std::size_t>(row * kColumns + column)];
  }
  int cursorColumn() const { return column_; }
  int cursorRow() const { return row_; }
  // Row `row` without its trailing blanks.
  std::string rowText(int row) const;

  // The screen in light grey (colour 7) on black (colour 0) as the DAC shows them, with the
  // cursor drawn as an underline when `cursorOn`; kPixelWidth x kPixelHeight pixels to `out`.
  void render(const Dac& dac, bool cursorOn, uint32_t* out) const;

 private:
  void newLine();

  std::array<uint8_t, kColumns * kRows> cells_{};
  int column_ = 0;
  int row_ = 0;
};

}  // namespace pc::sdl
