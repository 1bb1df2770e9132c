#include "screenlib/font.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "base/fixed_text.h"
#include "base/little_endian.h"
#include "internal.h"
#include "screenlib/dos.h"
#include "screenlib/gfx.h"
#include "screenlib/workmem.h"

int32_t fontSpaceWidth = 0;
int32_t fontHeight = 0;
int32_t fontCharGap = 1;
int32_t fontLineGap = 1;

namespace {

constexpr uint32_t kFirstGlyph = 33;
constexpr uint32_t kTableStart = 4;
constexpr uint32_t kEntryBytes = 4;
constexpr uint32_t kMaxGlyphs = 256 - kFirstGlyph;
constexpr uint32_t kMaxGlyphWidth = 16;

struct Font {
  uint8_t* data = nullptr;
  uint32_t glyphCount = 0;
};

struct FontState {
  std::array<Font, kFontSlots> slots{};
  Font current{};
  // A font replaced by fontLoad while it was current stays alive until another one is made
  // current, so drawing never reads freed memory.
  uint8_t* retired = nullptr;
};
FontState f;

void freeRetired() {
  if (f.retired != nullptr && f.retired != f.current.data) dosFreeBlock(f.retired);
  f.retired = nullptr;
}

// The number of glyphs in the character table, or -1 when the file cannot be a font: the two
// header words must be there, and every glyph must have a width of 1 to 16 and rows inside the
// file. The table's length is not stored, so it ends where the first glyph's data begins (or
// at the last 8-bit code).
int32_t validateFontTable(const uint8_t* data, uint32_t size) {
  if (size < kTableStart) return -1;
  const uint32_t glyphBytes = 2u * base::readLe16(data + 2);
  uint32_t lowestGlyph = size;
  uint32_t count = 0;
  while (count < kMaxGlyphs) {
    const uint32_t entry = kTableStart + count * kEntryBytes;
    if (entry + kEntryBytes > lowestGlyph) break;
    const uint32_t offset = base::readLe16(data + entry);
    const uint32_t width = base::readLe16(data + entry + 2);
    const uint32_t tableEnd = entry + kEntryBytes;
    if (width < 1 || width > kMaxGlyphWidth) return -1;
    if (offset < tableEnd || offset + glyphBytes > size) return -1;
    lowestGlyph = std::min(lowestGlyph, offset);
    ++count;
  }
  return count == 0 ? -1 : static_cast<int32_t>(count);
}

bool hasGlyph(uint8_t ch) {
  return ch >= kFirstGlyph && f.current.data != nullptr && ch - kFirstGlyph < f.current.glyphCount;
}

const uint8_t* glyphEntry(uint8_t ch) {
  return f.current.data + kTableStart + (ch - kFirstGlyph) * kEntryBytes;
}

// For each byte of a glyph row, the eight frame bytes it covers as one word: 0xFF under a set
// bit, bit 7 the leftmost pixel, laid out as an 8-byte load of the frame sees them.
constexpr std::array<uint64_t, 256> kRowByteMasks = [] {
  std::array<uint64_t, 256> masks{};
  for (uint32_t b = 0; b < 256; ++b) {
    std::array<uint8_t, 8> bytes{};
    for (uint32_t k = 0; k < 8; ++k) bytes[k] = (b & (0x80u >> k)) != 0 ? 0xFF : 0x00;
    masks[b] = std::bit_cast<uint64_t>(bytes);
  }
  return masks;
}();

// Eight pixels at once: the frame bytes under clear bits are written back as they were. No test
// for a clear byte: which rows of a glyph are empty is too irregular to guess.
inline void putRowByte(uint8_t* dst, uint32_t rowByte, uint64_t colours) {
  const uint64_t mask = kRowByteMasks[rowByte];
  uint64_t pixels;
  std::memcpy(&pixels, dst, sizeof pixels);
  pixels = (pixels & ~mask) | (colours & mask);
  std::memcpy(dst, &pixels, sizeof pixels);
}

void drawGlyph(int32_t px, int32_t py, uint8_t ch) {
  const uint8_t* entry = glyphEntry(ch);
  const uint8_t* rows = f.current.data + base::readLe16(entry);
  const int32_t width = base::readLe16(entry + 2);
  const int32_t height = base::readLe16(f.current.data + 2);
  const ClipRect& c = clipRect;

  int32_t skipCols = 0;
  if (px < c.left) skipCols = c.left - px;
  const int32_t cols = std::min(px + width, c.right) - (px + skipCols);
  int32_t firstRow = 0;
  if (py < c.top) firstRow = c.top - py;
  const int32_t endRow = std::min(height, c.bottom - py);
  if (cols <= 0 || firstRow >= endRow) return;

  const uint8_t colour = drawColour;
  // Only the columns that survive the clip, left-aligned at bit 15.
  const uint32_t keep = (0xFFFFu << (16 - cols)) & 0xFFFFu;
  const int64_t firstByte = static_cast<int64_t>(py + firstRow) * screenWidth + px + skipCols;
  const int64_t lastByte =
      static_cast<int64_t>(py + endRow - 1) * screenWidth + px + skipCols + (cols > 8 ? 16 : 8);
  const int64_t frameBytes = static_cast<int64_t>(screenWidth) * screenHeight;
  uint8_t* dst = gfxFrame + firstByte;
  if (firstByte >= 0 && lastByte <= frameBytes) {
    // The usual case: every row's whole bytes of pixels lie inside the frame, so a row is
    // written a byte of the bitmap at a time, eight pixels in one store.
    const uint64_t colours = 0x0101010101010101ull * colour;
    for (int32_t r = firstRow; r < endRow; ++r, dst += screenWidth) {
      const uint32_t bits =
          (static_cast<uint32_t>(base::readLe16(rows + 2 * r)) << skipCols) & keep;
      putRowByte(dst, bits >> 8, colours);
    }
    if (cols > 8) {
      dst = gfxFrame + firstByte + 8;
      for (int32_t r = firstRow; r < endRow; ++r, dst += screenWidth) {
        const uint32_t bits =
            (static_cast<uint32_t>(base::readLe16(rows + 2 * r)) << skipCols) & keep;
        putRowByte(dst, bits & 0xFFu, colours);
      }
    }
    return;
  }
  // Near the end of the frame a store of eight bytes would reach past it: pixel by pixel.
  for (int32_t r = firstRow; r < endRow; ++r, dst += screenWidth) {
    uint32_t bits = (static_cast<uint32_t>(base::readLe16(rows + 2 * r)) << skipCols) & keep;
    // Straight from one set bit to the next: the clear ones cost nothing.
    while (bits != 0) {
      const int k = std::countl_zero(bits) - 16;
      dst[k] = colour;
      bits &= ~(0x8000u >> k);
    }
  }
}

[[noreturn]] void fontStop(const char* message) {
  using namespace screenlib::detail;
  stop(message, 0, kRestoreText | kRestoreKeyboard | kReleaseWorkMem);
}

}  // namespace

void fontInit() {
  for (auto& slot : f.slots) {
    if (slot.data != nullptr && slot.data != f.current.data) dosFreeBlock(slot.data);
    slot = Font{};
  }
  freeRetired();
  if (f.current.data != nullptr) {
    // The current font stays drawable until another one is set, like a replaced one.
    f.retired = f.current.data;
  }
  fontCharGap = 1;
  fontLineGap = 1;
}

int32_t fontValidate(const uint8_t* font, uint32_t sizeBytes) {
  if (font == nullptr) return -1;
  return validateFontTable(font, sizeBytes);
}

bool fontLoadBlock(int32_t slot, uint8_t* block, uint32_t sizeBytes) {
  if (slot < 0 || slot >= kFontSlots) return false;
  const int32_t count = fontValidate(block, sizeBytes);
  if (count < 0) return false;
  Font& target = f.slots[slot];
  if (target.data != nullptr) {
    if (target.data == f.current.data) {
      freeRetired();
      f.retired = target.data;
    } else {
      dosFreeBlock(target.data);
    }
  }
  target.data = block;
  target.glyphCount = static_cast<uint32_t>(count);
  return true;
}

void fontLoad(int32_t number, int32_t slot) {
  if (slot < 0 || slot >= kFontSlots) {
    fontStop("FONT: Attempt to load into a non-existing slot.\n\r");
  }
  base::FixedText<16> name("font????.fnt");
  if (number >= 0 && number <= 9999) {
    numToDigits(number, name.data() + 4, 4);
  } else {
    // No four-digit name: the plain number shows in the not-found message.
    name.format("font%d.fnt", static_cast<int>(number));
  }
  uint8_t* data = dosLoadFile(name.c_str(), nullptr);
  if (!fontLoadBlock(slot, data, dosLoadedBytes)) {
    using namespace screenlib::detail;
    const std::string message =
        std::string("FONT: Damaged font file: ") + dosLoadPath.c_str() + "\n\r";
    dosFreeBlock(data);
    stop(message, 1, kRestoreText | kRestoreKeyboard | kReleaseWorkMem);
  }
}

void fontSet(int32_t slot) {
  if (slot < 0 || slot >= kFontSlots || f.slots[slot].data == nullptr) {
    fontStop("FONT: Attempt to set non-existing font.\n\r");
  }
  f.current = f.slots[slot];
  freeRetired();
  fontSpaceWidth = base::readLe16(f.current.data);
  fontHeight = base::readLe16(f.current.data + 2);
}

int32_t fontDrawText(int32_t x, int32_t y, const char* text) {
  int32_t penX = x;
  int32_t penY = y;
  for (const char* s = text; *s != '\0'; ++s) {
    const auto ch = static_cast<uint8_t>(*s);
    if (ch == '\r') {
      penX = x;
    } else if (ch == '\n') {
      penY += fontHeight + fontLineGap;
    } else if (ch == ' ' || (ch > ' ' && !hasGlyph(ch))) {
      penX += fontSpaceWidth;
    } else if (ch > ' ') {
      if (gfxFrame != nullptr) drawGlyph(penX, penY, ch);
      penX += base::readLe16(glyphEntry(ch) + 2) + fontCharGap;
    }
  }
  return penX;
}

int32_t fontCharWidth(uint8_t ch) {
  if (hasGlyph(ch)) return base::readLe16(glyphEntry(ch) + 2);
  return fontSpaceWidth - fontCharGap;
}

int32_t fontTextWidth(const char* text) {
  int32_t width = 0;
  for (const char* s = text; *s != '\0'; ++s)
    width += fontCharWidth(static_cast<uint8_t>(*s)) + fontCharGap;
  return width;
}

int32_t fontTextWidthN(const char* text, int32_t count) {
  int32_t width = 0;
  for (int32_t i = 0; i < count && text[i] != '\0'; ++i) {
    width += fontCharWidth(static_cast<uint8_t>(text[i])) + fontCharGap;
  }
  return width;
}

void strDeleteChar(char* text, int32_t index) {
  const std::size_t len = std::strlen(text);
  if (index < 0 || static_cast<std::size_t>(index) >= len) return;
  std::memmove(text + index, text + index + 1, len - static_cast<std::size_t>(index));
}

void fontResetForTest() {
  for (auto& slot : f.slots) {
    if (slot.data != nullptr && slot.data != f.current.data) dosFreeBlock(slot.data);
  }
  if (f.retired != nullptr && f.retired != f.current.data) dosFreeBlock(f.retired);
  if (f.current.data != nullptr) dosFreeBlock(f.current.data);
  f = FontState{};
  fontSpaceWidth = 0;
  fontHeight = 0;
  fontCharGap = 1;
  fontLineGap = 1;
}
