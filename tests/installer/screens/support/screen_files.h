#pragma once

// The files a screen test draws with, made in memory: a monospaced font whose glyphs can be read
// back from a frame, plain images and a palette of distinct colours.
//
// Font: every character from '!' to '~' is 5 pixels wide (6 with the gap), and so is a space,
// 10 rows high. A glyph's top row is a solid bar of 5 pixels; row r (1 to 7) has its middle
// pixel set when bit r - 1 of the character code is set. ReadRow() turns a drawn row of text
// back into characters.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace screen_test {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kPitch = 6;  // glyph width + the font's one-pixel gap
inline constexpr int kFontHeight = 10;
inline constexpr int kFirstCode = 33;
inline constexpr int kLastCode = 126;

// Colours of the fixtures; the palette below gives them distinct, easy to tell apart RGB.
inline constexpr uint8_t kBackgroundColour = 1;
inline constexpr uint8_t kActiveColour = 15;
inline constexpr uint8_t kPassiveColour = 7;
inline constexpr uint8_t kWarningColour = 12;
inline constexpr uint8_t kTextColour = 10;
inline constexpr uint8_t kPointerColour = 250;

inline void PutWord(std::string& bytes, std::size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

inline std::string FontBytes() {
  const int codes = kLastCode - kFirstCode + 1;
  const std::size_t glyphStart = 4 + 4 * static_cast<std::size_t>(codes);
  std::string bytes(glyphStart + static_cast<std::size_t>(codes) * 2 * kFontHeight, '\0');
  PutWord(bytes, 0, kPitch);  // a space advances as far as a glyph and its gap
  PutWord(bytes, 2, kFontHeight);
  for (int c = kFirstCode; c <= kLastCode; ++c) {
    const std::size_t entry = 4 + 4 * static_cast<std::size_t>(c - kFirstCode);
    const std::size_t glyph =
        glyphStart + static_cast<std::size_t>(c - kFirstCode) * 2 * kFontHeight;
    PutWord(bytes, entry, static_cast<uint16_t>(glyph));
    PutWord(bytes, entry + 2, kGlyphWidth);
    PutWord(bytes, glyph, 0xF800);
    for (int r = 1; r <= 7; ++r) {
      if (c & (1 << (r - 1))) PutWord(bytes, glyph + 2 * static_cast<std::size_t>(r), 0x2000);
    }
  }
  return bytes;
}

// An image of one colour; colour 0 is transparent when it is drawn masked.
inline std::string ImageBytes(int width, int height, uint8_t colour) {
  std::string bytes(12 + static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                    static_cast<char>(colour));
  for (int i = 0; i < 12; ++i) bytes[static_cast<std::size_t>(i)] = '\0';
  PutWord(bytes, 4, static_cast<uint16_t>(width));
  PutWord(bytes, 6, static_cast<uint16_t>(height));
  return bytes;
}

// The pointer: a single pixel at its hot spot.
inline std::string PointerBytes() {
  return ImageBytes(1, 1, kPointerColour);
}

// 768 bytes, components 0 to 63. Every index gets its own colour; the fixture colours stand out.
inline std::string PaletteBytes() {
  std::string bytes(768, '\0');
  for (int i = 0; i < 256; ++i) {
    bytes[3 * i] = static_cast<char>(i % 64);
    bytes[3 * i + 1] = static_cast<char>((i / 64) * 8);
    bytes[3 * i + 2] = static_cast<char>(16);
  }
  auto set = [&](int i, int r, int g, int b) {
    bytes[3 * i] = static_cast<char>(r);
    bytes[3 * i + 1] = static_cast<char>(g);
    bytes[3 * i + 2] = static_cast<char>(b);
  };
  set(kBackgroundColour, 0, 0, 24);
  set(kActiveColour, 63, 63, 0);
  set(kPassiveColour, 40, 40, 40);
  set(kWarningColour, 63, 0, 0);
  set(kTextColour, 0, 63, 0);
  set(kPointerColour, 63, 63, 63);
  return bytes;
}

// A character drawn with the font above: its left x and the character.
struct DrawnGlyph {
  int x;
  char c;
};

// The glyphs of one colour whose top row lies on row `y` of a 320 x 200 frame of palette
// indices, left to right. `at(x, y)` gives the index of a pixel.
template <typename PixelAt>
std::vector<DrawnGlyph> GlyphsOnRow(PixelAt at, int y, uint8_t colour) {
  std::vector<DrawnGlyph> glyphs;
  if (y < 0 || y + 7 >= 200) return glyphs;
  for (int x = 0; x + kGlyphWidth <= 320;) {
    bool bar = true;
    for (int k = 0; k < kGlyphWidth && bar; ++k) bar = at(x + k, y) == colour;
    if (!bar) {
      ++x;
      continue;
    }
    int code = 0;
    for (int r = 1; r <= 7; ++r) {
      if (at(x + 2, y + r) == colour) code |= 1 << (r - 1);
    }
    glyphs.push_back({x, static_cast<char>(code)});
    x += kPitch;
  }
  return glyphs;
}

// A row of text as words: glyphs at the font's pitch form a word, one empty cell between them is
// a blank inside it, and a wider gap starts the next word.
struct DrawnWord {
  int x;
  std::string text;
  bool operator==(const DrawnWord&) const = default;
};
inline void PrintTo(const DrawnWord& w, std::ostream* os) {
  *os << '"' << w.text << "\" at " << w.x;
}

template <typename PixelAt>
std::vector<DrawnWord> WordsOnRow(PixelAt at, int y, uint8_t colour) {
  std::vector<DrawnWord> words;
  int lastX = -1000;
  for (const DrawnGlyph& g : GlyphsOnRow(at, y, colour)) {
    if (!words.empty() && g.x == lastX + kPitch) {
      words.back().text += g.c;
    } else if (!words.empty() && g.x == lastX + 2 * kPitch) {
      words.back().text += ' ';
      words.back().text += g.c;
    } else {
      words.push_back({g.x, std::string(1, g.c)});
    }
    lastX = g.x;
  }
  return words;
}

}  // namespace screen_test
