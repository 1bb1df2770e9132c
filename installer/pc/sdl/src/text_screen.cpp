/*
 * Keeps a grid of character cells with a write position and turns both into 32-bit pixels. Writing
 * interprets control characters and advances the position, and a line feed on the last row scrolls
 * the grid up. Rendering reads the same cells and position, looks up each glyph row in a bitmap
 * font and colours it through the palette built from the DAC.
 */
#include "pc/sdl/text_screen.h"

#include <algorithm>
#include <cstring>

namespace pc::sdl {
namespace {

constexpr uint16_t kFont[256][TextScreen::kCellHeight] = {
#include "text_font.inc"
};

// Text colours reach the DAC through the attribute controller's default mapping.
constexpr int kForegroundDacIndex = 7;
constexpr int kBackgroundDacIndex = 0;
// The BIOS cursor covers the two scan lines above the bottom one of a 16-line cell.
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;

}  // namespace

void TextScreen::clear() {
  cells_.fill(' ');
  column_ = 0;
  row_ = 0;
}

void TextScreen::newLine() {
  column_ = 0;
  if (row_ + 1 < kRows) {
    ++row_;
    return;
  }
  // Source and destination overlap, so this has to be memmove. The position stays on the last row,
  // which is then blanked.
  std::memmove(cells_.data(), cells_.data() + kColumns,
               static_cast<std::size_t>(kColumns * (kRows - 1)));
  std::fill(cells_.end() - kColumns, cells_.end(), static_cast<uint8_t>(' '));
}

void TextScreen::write(std::string_view text) {
  for (char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    switch (c) {
      case '\n':
        newLine();
        continue;
      case '\r':
        column_ = 0;
        continue;
      case '\a':
        continue;
      case '\b':
        if (column_ > 0) --column_;
        continue;
      case '\t':
        do {
          // Blanks overwrite what was there. From column 5 they land in 5, 6 and 7; a wrap to
          // column 0 ends the loop too.
          write(" ");
        } while (column_ % 8 != 0);
        continue;
      default:
        break;
    }
    cells_[static_cast<std::size_t>(row_ * kColumns + column_)] = c;
    // Wrapping right after the last column keeps column_ below kColumns, so the store above stays
    // inside the grid.
    if (++column_ == kColumns) newLine();
  }
}

std::string TextScreen::rowText(int row) const {
  std::string line(reinterpret_cast<const char*>(cells_.data() + row * kColumns), kColumns);
  // On a blank row the search gives npos, and npos + 1 is 0, so the whole line is erased.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

void TextScreen::render(const Dac& dac, bool cursorOn, uint32_t* out) const {
  const auto palette = argbPalette(dac);
  const uint32_t fg = palette[kForegroundDacIndex];
  const uint32_t bg = palette[kBackgroundDacIndex];
  for (int row = 0; row < kRows; ++row) {
    for (int line = 0; line < kCellHeight; ++line) {
      uint32_t* dst = out + (row * kCellHeight + line) * kPixelWidth;
      for (int column = 0; column < kColumns; ++column) {
        uint16_t bits = kFont[at(column, row)][line];
        if (cursorOn && row == row_ && column == column_ && line >= kCursorFirstLine &&
            line <= kCursorLastLine) {
          bits = 0x1FF;
        }
        // The leftmost pixel is the highest of the kCellWidth bits.
        for (int x = 0; x < kCellWidth; ++x) *dst++ = (bits >> (kCellWidth - 1 - x)) & 1 ? fg : bg;
      }
    }
  }
}

}  // namespace pc::sdl
