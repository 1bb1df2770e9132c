/*
 * Converts bitmap fonts between BDF text, the Font structure and the binary font file, and draws
 * sample text. decodeFnt and encodeFnt are the binary pair. buildFromBdf has parseBdf read glyphs
 * that each have their own box around a baseline, then lays them into rows of one common height.
 * textWidth and renderPreview share one spacing rule, a gap after each glyph and the space advance
 * for codes without one, and the preview takes its size from that.
 */
#include "fonttool/font.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "base/little_endian.h"
#include "tools/file_io.h"

namespace fonttool {

namespace {

// Printable codes also show their character, as in code 65 'A'; others show the number alone.
std::string codeName(int code) {
  std::string s = "code " + std::to_string(code);
  if (code > 32 && code < 127) s += std::string(" '") + static_cast<char>(code) + "'";
  return s;
}

}  // namespace

base::Expected<Font> decodeFnt(std::span<const uint8_t> bytes, const std::string& path) {
  // Eight bytes are the four-byte header and one table entry.
  if (bytes.size() < 8) {
    return base::Error{path + ": " + std::to_string(bytes.size()) +
                       " bytes is too short for a font file"};
  }
  Font font;
  font.spaceAdvance = base::readLe16(bytes.data());
  font.height = base::readLe16(bytes.data() + 2);
  if (font.height == 0) return base::Error{path + ": the font's height is 0"};
  // The table ends where the first glyph's rows begin; no byte code goes past 255.
  std::size_t tableEnd = bytes.size();
  for (int code = kFirstCode; code <= 255; ++code) {
    const std::size_t entry = 4 + 4 * static_cast<std::size_t>(code - kFirstCode);
    // With two glyphs of height 8 the table ends at byte 12. Code 33 points to 12, which becomes
    // tableEnd; the entry of code 34 at 8 still fits, and that of code 35 at 12 does not, so the
    // loop stops.
    if (entry + 4 > tableEnd || entry + 4 > bytes.size()) break;
    const std::size_t offset = base::readLe16(bytes.data() + entry);
    const int width = base::readLe16(bytes.data() + entry + 2);
    if (width < 1 || width > kMaxGlyphWidth) {
      return base::Error{path + ": the glyph of " + codeName(code) + " is " +
                         std::to_string(width) + " pixels wide; widths run from 1 to 16"};
    }
    // An offset may not point back into the table read so far, and the last row must end within
    // the file. Glyphs may share rows or store them in another order than their codes.
    if (offset < entry + 4 || offset + 2 * static_cast<std::size_t>(font.height) > bytes.size()) {
      return base::Error{path + ": the glyph of " + codeName(code) + " at offset " +
                         std::to_string(offset) + " lies outside the file's glyph data"};
    }
    tableEnd = std::min(tableEnd, offset);
    Glyph g;
    g.width = width;
    for (int r = 0; r < font.height; ++r)
      g.rows.push_back(base::readLe16(bytes.data() + offset + 2 * r));
    font.glyphs.push_back(std::move(g));
  }
  if (font.glyphs.empty()) return base::Error{path + ": the font holds no glyphs"};
  return font;
}

base::Expected<Font> loadFnt(const std::string& path) {
  auto bytes = tools::readFile(path);
  if (!bytes) return bytes.error();
  return decodeFnt(*bytes, path);
}

base::Expected<std::vector<uint8_t>> encodeFnt(const Font& font) {
  if (font.height < 1 || font.height > 65535)
    return base::Error{"the font's height must be 1 or more"};
  if (font.glyphs.empty()) return base::Error{"the font holds no glyphs"};
  if (font.spaceAdvance < 0 || font.spaceAdvance > 65535) {
    return base::Error{"the space advance must be 0 to 65535"};
  }
  // Rows follow the table in code order, each glyph with its own copy. Three glyphs of height 10
  // make a 16-byte table and the offsets 16, 36 and 56.
  const std::size_t table = 4 + 4 * font.glyphs.size();
  const std::size_t glyphBytes = 2 * static_cast<std::size_t>(font.height);
  std::vector<uint8_t> out(table + glyphBytes * font.glyphs.size(), 0);
  base::writeLe16(out.data(), static_cast<uint16_t>(font.spaceAdvance));
  base::writeLe16(out.data() + 2, static_cast<uint16_t>(font.height));
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const Glyph& g = font.glyphs[i];
    const int code = kFirstCode + static_cast<int>(i);
    if (g.width < 1 || g.width > kMaxGlyphWidth) {
      return base::Error{"the glyph of " + codeName(code) + " is " + std::to_string(g.width) +
                         " pixels wide; widths run from 1 to 16"};
    }
    // The loop below reads height rows from each glyph, so a shorter one would be read past its
    // end.
    if (g.rows.size() != static_cast<std::size_t>(font.height)) {
      return base::Error{"the glyph of " + codeName(code) + " does not have the font's height"};
    }
    const std::size_t offset = table + i * glyphBytes;
    // Only the start of a glyph has to fit in 16 bits; the rows of the last one may run past byte
    // 65535.
    if (offset > 0xFFFF) {
      return base::Error{"the glyphs do not fit: the glyph of " + codeName(code) +
                         " would start past byte 65535, beyond what a 16-bit offset reaches"};
    }
    base::writeLe16(out.data() + 4 + 4 * i, static_cast<uint16_t>(offset));
    base::writeLe16(out.data() + 6 + 4 * i, static_cast<uint16_t>(g.width));
    for (int r = 0; r < font.height; ++r) base::writeLe16(out.data() + offset + 2 * r, g.rows[r]);
  }
  return out;
}

int textWidth(const Font& font, std::string_view text) {
  int w = 0;
  // A code above the last glyph also counts as a space. With glyphs 5 and 3 wide and a space
  // advance of 4, "A B" is 6 + 4 + 4 = 14 pixels. The unsigned type keeps bytes from 128 up from
  // turning negative.
  for (unsigned char c : text) {
    if (c >= kFirstCode && font.hasGlyph(c)) {
      w += font.glyphs[c - kFirstCode].width + kCharGap;
    } else {
      w += font.spaceAdvance;
    }
  }
  return w;
}

// BDF ----------------------------------------------------------------------------------

namespace {

// bbxX and bbxY place the lower left corner of the glyph's box relative to its origin on the
// baseline. Once parseBdf has stored a glyph, bits holds exactly bbxH rows, so inkOf can index it
// without a test.
struct BdfGlyph {
  std::string name;
  int line = 0;
  int encoding = -1;
  int advance = 0;
  int bbxW = 0, bbxH = 0, bbxX = 0, bbxY = 0;
  std::vector<std::vector<bool>> bits;  // rows from the top, bbxW columns each
};

// The box serves as the fallback for a missing ascent, descent or advance. buildFromBdf keeps
// pointers to entries of glyphs, so the map must not change or go away while it works.
struct BdfFont {
  int boxW = 0, boxH = 0, boxX = 0, boxY = 0;
  bool hasBox = false;
  int ascent = 0, descent = 0;
  bool hasAscent = false, hasDescent = false;
  int defaultChar = -1;
  std::map<int, BdfGlyph> glyphs;
};

std::string at(const std::string& path, int line) {
  return path + ":" + std::to_string(line) + ": ";
}

// Bitmap fonts are small: any size or offset beyond this is damage, and refusing it keeps
// the arithmetic below far from overflow.
constexpr int kMaxBdfValue = 1024;

// Fails on a missing or non-numeric field as well as on a value out of range. Targets before the
// bad one have then been changed already.
bool readInts(std::istringstream& in, std::initializer_list<int*> out) {
  for (int* p : out) {
    if (!(in >> *p) || *p < -kMaxBdfValue || *p > kMaxBdfValue) return false;
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Works line by line, with bitmapRowsLeft, inProperties and inChar telling which section a line
// belongs to. The bitmap state is tested first because it lies inside a character, where inChar is
// set too. Keywords that no branch knows are skipped, except among bitmap rows.
base::Expected<BdfFont> parseBdf(const std::string& text, const std::string& path) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  BdfFont font;
  bool started = false, ended = false;
  bool inProperties = false;
  BdfGlyph glyph;
  bool inChar = false;
  bool hasBbx = false;
  int bitmapRowsLeft = -1;  // -1: not inside BITMAP
  while (std::getline(in, line)) {
    ++number;
    // getline leaves the carriage return of a CRLF file in place, and it would end up in the glyph
    // name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key.empty()) continue;
    if (!started) {
      if (key != "STARTFONT") return base::Error{path + ": not a BDF font (no STARTFONT line)"};
      started = true;
      continue;
    }
    if (bitmapRowsLeft >= 0) {
      // Tested before the count, since a complete bitmap stands at 0 rows left when ENDCHAR
      // arrives. A box of height 0 starts out that way.
      if (key == "ENDCHAR") {
        if (bitmapRowsLeft > 0) {
          return base::Error{at(path, number) + "glyph \"" + glyph.name + "\" has " +
                             std::to_string(glyph.bbxH - bitmapRowsLeft) +
                             " bitmap rows; its BBX says " + std::to_string(glyph.bbxH)};
        }
        bitmapRowsLeft = -1;
        inChar = false;
        // A glyph with a negative encoding has no code and is dropped. When a code is repeated,
        // the last glyph wins.
        if (glyph.encoding >= 0) font.glyphs[glyph.encoding] = glyph;
        continue;
      }
      if (bitmapRowsLeft == 0) {
        return base::Error{at(path, number) + "glyph \"" + glyph.name +
                           "\" has more bitmap rows than its BBX height " +
                           std::to_string(glyph.bbxH)};
      }
      // Rows are padded to whole bytes of two digits each, so a width of 9 needs (9 + 7) / 8 * 2 =
      // 4 digits. Further digits are accepted, but they must be hexadecimal too.
      const std::size_t need = (static_cast<std::size_t>(glyph.bbxW) + 7) / 8 * 2;
      if (key.size() < need) {
        return base::Error{at(path, number) + "bitmap row of glyph \"" + glyph.name +
                           "\" is too short for its width " + std::to_string(glyph.bbxW)};
      }
      std::vector<bool> row(static_cast<std::size_t>(glyph.bbxW));
      for (std::size_t i = 0; i < key.size(); ++i) {
        const int v = hexValue(key[i]);
        if (v < 0)
          return base::Error{at(path, number) + "bitmap row \"" + key + "\" is not hexadecimal"};
        // Each digit covers four columns, high bit first: a leading A is 1010 and sets columns 0
        // and 2. Padding bits past the width are dropped.
        for (int b = 0; b < 4; ++b) {
          const std::size_t col = i * 4 + static_cast<std::size_t>(b);
          if (col < row.size()) row[col] = (v >> (3 - b)) & 1;
        }
      }
      glyph.bits.push_back(std::move(row));
      --bitmapRowsLeft;
      continue;
    }
    if (inProperties) {
      if (key == "ENDPROPERTIES") {
        inProperties = false;
      } else if (key == "FONT_ASCENT" || key == "FONT_DESCENT") {
        const bool ascent = key == "FONT_ASCENT";
        if (!readInts(fields, {ascent ? &font.ascent : &font.descent})) {
          return base::Error{at(path, number) + key + " needs a number from -1024 to 1024"};
        }
        (ascent ? font.hasAscent : font.hasDescent) = true;
      } else if (key == "DEFAULT_CHAR") {
        fields >> font.defaultChar;
      }
      continue;
    }
    if (inChar) {
      if (key == "ENCODING") {
        if (!(fields >> glyph.encoding)) {
          return base::Error{at(path, number) + "ENCODING needs a number"};
        }
      } else if (key == "DWIDTH") {
        if (!(fields >> glyph.advance))
          return base::Error{at(path, number) + "DWIDTH needs a number"};
      } else if (key == "BBX") {
        if (!readInts(fields, {&glyph.bbxW, &glyph.bbxH, &glyph.bbxX, &glyph.bbxY}) ||
            glyph.bbxW < 0 || glyph.bbxH < 0) {
          return base::Error{at(path, number) +
                             "BBX needs width, height, x and y offsets from -1024 to 1024"};
        }
        hasBbx = true;
      } else if (key == "BITMAP") {
        if (!hasBbx) {
          return base::Error{at(path, number) + "glyph \"" + glyph.name +
                             "\" has no BBX before BITMAP"};
        }
        bitmapRowsLeft = glyph.bbxH;
      } else if (key == "ENDCHAR") {
        return base::Error{at(path, number) + "glyph \"" + glyph.name + "\" has no BITMAP"};
      }
      continue;
    }
    if (key == "FONTBOUNDINGBOX") {
      if (!readInts(fields, {&font.boxW, &font.boxH, &font.boxX, &font.boxY})) {
        return base::Error{at(path, number) +
                           "FONTBOUNDINGBOX needs four numbers from -1024 to 1024"};
      }
      font.hasBox = true;
    } else if (key == "STARTPROPERTIES") {
      inProperties = true;
    } else if (key == "STARTCHAR") {
      // Clears what the previous glyph left, so a glyph without ENCODING stays at -1 and is not
      // kept. Without DWIDTH the advance stays at the width of the font's box, as far as that has
      // been read by now.
      glyph = BdfGlyph{};
      std::getline(fields >> std::ws, glyph.name);
      glyph.line = number;
      glyph.advance = font.boxW;
      inChar = true;
      hasBbx = false;
    } else if (key == "ENDFONT") {
      ended = true;
      break;
    }
  }
  if (!started) return base::Error{path + ": not a BDF font (no STARTFONT line)"};
  if (inChar) return base::Error{path + ": the file ends inside glyph \"" + glyph.name + "\""};
  if (!ended) return base::Error{path + ": the file ends without ENDFONT"};
  if (!font.hasBox && (!font.hasAscent || !font.hasDescent)) {
    return base::Error{path +
                       ": the font gives neither FONTBOUNDINGBOX nor FONT_ASCENT and FONT_DESCENT"};
  }
  // A box 16 high with its bottom at -4 gives an ascent of 12 and a descent of 4.
  if (!font.hasAscent) font.ascent = font.boxH + font.boxY;
  if (!font.hasDescent) font.descent = -font.boxY;
  return font;
}

// The positions have no meaning while any is false, so callers test it first.
struct Ink {
  bool any = false;
  int left = 0, right = 0;  // columns relative to the origin, right exclusive
  int top = 0, bottom = 0;  // rows above the baseline, bottom inclusive (may be negative)
};

Ink inkOf(const BdfGlyph& g) {
  Ink ink;
  for (int j = 0; j < g.bbxH; ++j) {
    for (int k = 0; k < g.bbxW; ++k) {
      if (!g.bits[j][k]) continue;
      const int x = g.bbxX + k;
      // bits runs downwards and y upwards: in a box 9 high with bbxY -2, row 0 is at y 6 and row 8
      // at y -2.
      const int y = g.bbxY + g.bbxH - 1 - j;
      if (!ink.any) {
        ink = Ink{true, x, x + 1, y, y};
      } else {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x + 1);
        ink.top = std::max(ink.top, y);
        ink.bottom = std::min(ink.bottom, y);
      }
    }
  }
  return ink;
}

std::string glyphLabel(const BdfGlyph& g, const std::string& path) {
  return path + ":" + std::to_string(g.line) + ": glyph \"" + g.name + "\" (" +
         codeName(g.encoding) + ")";
}

}  // namespace

// Works in passes: pick a source for each code, find the common height, place and thicken the
// pixels, then trim. The height has to be settled before any glyph is placed, because rows are
// counted down from the ascent. report may be null; it is reset only after the BDF has parsed, so
// an earlier error leaves it as it was.
base::Expected<Font> buildFromBdf(const std::string& text, const std::string& path,
                                  const BuildOptions& options, BuildReport* report) {
  if (options.first < kFirstCode || options.first > 255 || options.last < options.first ||
      options.last > 255) {
    return base::Error{"the code range must lie within 33 to 255, first not after last"};
  }
  auto parsed = parseBdf(text, path);
  if (!parsed) return parsed.error();
  const BdfFont& bdf = *parsed;
  BuildReport local;
  BuildReport& rep = report ? *report : local;
  rep = BuildReport{};

  const BdfGlyph* standIn = nullptr;
  // defaultChar starts at -1, a code no stored glyph has, so without a DEFAULT_CHAR property
  // standIn stays null.
  if (const auto it = bdf.glyphs.find(bdf.defaultChar); it != bdf.glyphs.end()) {
    standIn = &it->second;
    rep.standInIsDefaultChar = true;
  }

  int space = options.space;
  if (space < 0) {
    const auto it = bdf.glyphs.find(32);
    space = it != bdf.glyphs.end() ? it->second.advance : bdf.boxW;
  }

  // The glyph each code of the table gets.
  std::vector<const BdfGlyph*> sources;
  for (int code = kFirstCode; code <= options.last; ++code) {
    const auto it = bdf.glyphs.find(code);
    const bool wanted = code >= options.first;
    if (wanted && it == bdf.glyphs.end()) rep.missingCodes.push_back(code);
    sources.push_back(wanted && it != bdf.glyphs.end() ? &it->second : standIn);
  }

  // Rows above and below the baseline: the font's own, grown to any glyph that reaches past.
  int ascent = bdf.ascent, descent = bdf.descent;
  for (const BdfGlyph* g : sources) {
    if (!g) continue;
    const Ink ink = inkOf(*g);
    if (!ink.any) continue;
    // ink.top is a row number and ascent a count, hence the + 1; ink down to row -3 needs a
    // descent of 3. Growing both keeps each inked row inside the height when it is placed below.
    ascent = std::max(ascent, ink.top + 1);
    descent = std::max(descent, -ink.bottom);
  }
  if (ascent + descent < 1) return base::Error{path + ": the font has no height"};
  const int height = ascent + descent;

  Font font;
  font.spaceAdvance = space;
  font.height = height;
  for (const BdfGlyph* g : sources) {
    Glyph out;
    out.rows.assign(static_cast<std::size_t>(height), 0);
    if (!g) {
      // The gap is added again when the text is drawn, so a space advance of 6 gives a blank 5
      // wide that moves just as far.
      out.width = std::clamp(space - kCharGap, 1, kMaxGlyphWidth);
      font.glyphs.push_back(std::move(out));
      continue;
    }
    const Ink ink = inkOf(*g);
    int shift = 0;
    if (options.proportional) {
      // Ink in columns 2 to 6 gives a width of 5 and a shift of 2, which moves it to the left
      // edge. A glyph without ink keeps its advance less the gap.
      out.width = ink.any ? ink.right - ink.left : std::max(1, g->advance - kCharGap);
      shift = ink.any ? ink.left : 0;
    } else {
      if (ink.any && ink.left < 0) {
        return base::Error{glyphLabel(*g, path) +
                           " reaches left of its origin; build the font "
                           "with --proportional"};
      }
      // Ink that reaches into the gap column widens the glyph instead of being cut: an advance of
      // 8 with ink in column 7 gives width 8, not 7.
      out.width = std::max({1, g->advance - kCharGap, ink.any ? ink.right : 0});
    }
    if (options.bold && ink.any) ++out.width;
    // Comes after the bold column is added, and must pass before pixels are placed, since a row
    // word has only columns 0 to 15.
    if (out.width > kMaxGlyphWidth) {
      return base::Error{glyphLabel(*g, path) + " is " + std::to_string(out.width) +
                         " pixels wide; a font file allows at most 16"};
    }
    for (int j = 0; j < g->bbxH; ++j) {
      // With an ascent of 12, y 6 lands in row 5 and y -2 in row 13. A box row without ink may
      // fall outside the height, so r is used only where a bit is set.
      const int r = ascent - (g->bbxY + g->bbxH - 1 - j) - 1;
      for (int k = 0; k < g->bbxW; ++k) {
        if (!g->bits[j][k]) continue;
        const int col = g->bbxX + k - shift;
        out.rows[static_cast<std::size_t>(r)] |= static_cast<uint16_t>(0x8000u >> col);
      }
    }
    if (options.bold) {
      // Each pixel also inks its right neighbour, except where that would close a gap of one
      // pixel between two strokes: that gap is what tells M from H and m from a blot.
      for (uint16_t& row : out.rows) {
        const unsigned orig = row;
        // 0xA000 inks columns 0 and 2. Their right neighbours are 1 and 3, but column 1 has ink on
        // its other side and stays open, so the result is 0xB000. Working from orig keeps new
        // pixels from spreading further.
        row = static_cast<uint16_t>((orig | ((orig >> 1) & ~(orig << 1))) & 0xFFFFu);
      }
    }
    font.glyphs.push_back(std::move(out));
  }
  if (options.trim) {
    int top = 0, bottom = height;
    // Ink in one glyph keeps the row for the whole font, so the glyphs stay the same height and on
    // the same baseline.
    auto rowUsed = [&](int r) {
      for (const Glyph& g : font.glyphs) {
        if (g.rows[static_cast<std::size_t>(r)]) return true;
      }
      return false;
    };
    while (top < bottom && !rowUsed(top)) ++top;
    while (bottom > top && !rowUsed(bottom - 1)) --bottom;
    // A font without any ink ends with top equal to bottom and keeps its full height, as encodeFnt
    // refuses a height of 0.
    if (bottom > top) {
      for (Glyph& g : font.glyphs) {
        g.rows = std::vector<uint16_t>(g.rows.begin() + top, g.rows.begin() + bottom);
      }
      font.height = bottom - top;
    }
  }
  return font;
}

// Draws at single size first, one byte a pixel, then enlarges. scale is expected to be 1 or more.
tools::PngImage renderPreview(const Font& font, const std::vector<std::string>& lines, int scale) {
  constexpr int kMargin = 4;
  int width = 1;
  // textWidth advances by the same rule as x in the drawing loop, so the widest line fits between
  // the margins. The starting width of 1 covers empty lines.
  for (const std::string& l : lines) width = std::max(width, textWidth(font, l));
  const int lineStep = font.height + kLineGap;
  const int w = width + 2 * kMargin;
  // Two lines of a font 8 high give 2 * 9 + 8 = 26 rows.
  const int h = static_cast<int>(lines.size()) * lineStep + 2 * kMargin;
  std::vector<uint8_t> small(static_cast<std::size_t>(w) * h, 0);
  int y = kMargin;
  for (const std::string& l : lines) {
    int x = kMargin;
    for (unsigned char c : l) {
      if (c >= kFirstCode && font.hasGlyph(c)) {
        const Glyph& g = font.glyphs[c - kFirstCode];
        for (int r = 0; r < font.height; ++r) {
          for (int k = 0; k < g.width; ++k) {
            if (g.rows[static_cast<std::size_t>(r)] & (0x8000u >> k)) {
              // The values are already palette indices: 0 is the dark background and 1 the light
              // ink.
              small[static_cast<std::size_t>(y + r) * w + x + k] = 1;
            }
          }
        }
        x += g.width + kCharGap;
      } else {
        x += font.spaceAdvance;
      }
    }
    y += lineStep;
  }
  tools::PngImage png;
  png.width = w * scale;
  png.height = h * scale;
  png.indexed = true;
  png.palette = {tools::Rgba{16, 20, 44, 255}, tools::Rgba{236, 228, 196, 255}};
  png.pixels.resize(static_cast<std::size_t>(png.width) * png.height);
  for (int py = 0; py < png.height; ++py) {
    for (int px = 0; px < png.width; ++px) {
      // Integer division repeats each small pixel: at scale 3, columns 6 to 8 all read column 2.
      png.pixels[static_cast<std::size_t>(py) * png.width + px] =
          small[static_cast<std::size_t>(py / scale) * w + px / scale];
    }
  }
  return png;
}

}  // namespace fonttool
