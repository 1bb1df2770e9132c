#pragma once

// The installer's bitmap font file, and its making from BDF fonts.
//
//   offset 0               2 bytes  space advance in pixels
//   offset 2               2 bytes  height of every glyph in rows
//   offset 4 + 4(c - 33)   2 bytes  offset of the glyph of code c from the start of the file
//   offset 6 + 4(c - 33)   2 bytes  width of that glyph, 1 to 16
//   glyph offset           2 x height bytes: one 16-bit word a row, top row first,
//                          bit 15 the leftmost pixel
//
// All numbers are little-endian. The table covers consecutive codes from 33 and its length
// is not stored; the files we write put the glyph rows right after the table, so a reader
// finds its end at the lowest glyph offset. The installer adds one pixel after every glyph
// (and none after a space), which the builder takes into account.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/expected.h"
#include "tools/png_io.h"

namespace fonttool {

constexpr int kFirstCode = 33;
constexpr int kMaxGlyphWidth = 16;
constexpr int kCharGap = 1;
constexpr int kLineGap = 1;

struct Glyph {
  int width = 0;
  std::vector<uint16_t> rows;  // one word a row, bit 15 leftmost
};

struct Font {
  int spaceAdvance = 0;
  int height = 0;
  std::vector<Glyph> glyphs;  // glyphs[i] is code 33 + i

  int lastCode() const { return kFirstCode + static_cast<int>(glyphs.size()) - 1; }
  bool hasGlyph(int code) const { return code >= kFirstCode && code <= lastCode(); }
};

// `path` names the file in messages.
base::Expected<Font> decodeFnt(std::span<const uint8_t> bytes, const std::string& path);
base::Expected<Font> loadFnt(const std::string& path);
base::Expected<std::vector<uint8_t>> encodeFnt(const Font& font);

// The width the installer gives a text: every glyph plus the gap, every space (and any other
// code below 33) the space advance.
int textWidth(const Font& font, std::string_view text);

// BDF ----------------------------------------------------------------------------------
struct BuildOptions {
  int first = kFirstCode;  // first code taken from the BDF; codes below it get the stand-in
  int last = 126;
  int space = -1;  // space advance; -1 takes the advance of the BDF's space
  // Fixed: each glyph keeps its place in the BDF's advance (advance minus the installer's
  // one-pixel gap). Proportional: each glyph is cut to its inked columns.
  bool proportional = false;
  // Drops the rows at the top and bottom that no glyph of the table inks.
  bool trim = false;
  // Thickens every stroke by one pixel to the right (each glyph grows one column), keeping
  // one-pixel gaps between strokes open.
  bool bold = false;
};

struct BuildReport {
  std::vector<int> missingCodes;  // codes in the range that the BDF has no glyph for
  bool standInIsDefaultChar = false;
};

// Codes in the range without a glyph get the BDF's DEFAULT_CHAR glyph when it has one, and a
// blank of the space's width otherwise.
base::Expected<Font> buildFromBdf(const std::string& text, const std::string& path,
                                  const BuildOptions& options, BuildReport* report);

// Preview ------------------------------------------------------------------------------
// Draws the lines as the installer draws text (the one-pixel gap after each glyph, the font
// height plus one pixel between lines) in light on dark, enlarged `scale` times.
tools::PngImage renderPreview(const Font& font, const std::vector<std::string>& lines, int scale);

}  // namespace fonttool
