/*
 * Reads and writes 256-colour palettes as .pal, .gpl and .png files, with Palette as the common
 * form between them. loadPalette and savePalette choose a decoder or encoder by the file's
 * extension; the decoders work on data already in memory and return an error that starts with the
 * path. Colours are held as 8-bit components, so the 6-bit .pal form is expanded on reading and
 * reduced on writing. Entry names come from and go to .gpl files only.
 */
#include "paltool/palette.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "tools/file_io.h"

namespace paltool {

// Passes each component through the 6-bit form and back, giving the colour as it would be after a
// save and load in the VGA form. The index is not checked: it must lie from 0 to 255.
Rgb Palette::shown(int index) const {
  const Rgb& c = colours[static_cast<std::size_t>(index)];
  return Rgb{expand6(reduce8(c.r)), expand6(reduce8(c.g)), expand6(reduce8(c.b))};
}

// The size alone decides the form: exactly 768 bytes is the 6-bit form, 776 or more the 8-bit one,
// and anything else, 770 for instance, is refused.
base::Expected<Palette> decodePalFile(std::span<const uint8_t> bytes, const std::string& path) {
  Palette p;
  if (bytes.size() == kVgaPaletteBytes) {
    for (std::size_t i = 0; i < kVgaPaletteBytes; ++i) {
      if (bytes[i] > 63) {
        char msg[160];
        // Byte 301, for example, is reported as entry 100, its green component. The path is added
        // outside the buffer, so a long one is not cut.
        std::snprintf(msg, sizeof msg,
                      ": byte %zu (entry %zu) is %u; a 768-byte palette holds 6-bit values 0 to 63",
                      i, i / 3, bytes[i]);
        return base::Error{path + msg};
      }
    }
    for (int i = 0; i < kPaletteEntries; ++i) {
      p.colours[i] =
          Rgb{expand6(bytes[3 * i]), expand6(bytes[3 * i + 1]), expand6(bytes[3 * i + 2])};
    }
    return p;
  }
  if (bytes.size() < kRgb8PaletteBytes) {
    return base::Error{path + ": " + std::to_string(bytes.size()) +
                       " bytes is not a palette file (768 bytes of 6-bit values, or 8 header "
                       "bytes and 768 bytes of 8-bit values)"};
  }
  // Bytes past the 776th are ignored, as the installer ignores them.
  const uint8_t* c = bytes.data() + kRgb8HeaderBytes;
  // The size check above covers the last read: entry 255 ends at c[767], which is byte 775 of the
  // file.
  for (int i = 0; i < kPaletteEntries; ++i)
    p.colours[i] = Rgb{c[3 * i], c[3 * i + 1], c[3 * i + 2]};
  return p;
}

namespace {

// The casts matter because isspace is undefined for negative char values, which bytes above 127
// may be. Text made only of blanks gives an empty string.
std::string trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string lineError(const std::string& path, int line, const std::string& what) {
  return path + ":" + std::to_string(line) + ": " + what;
}

}  // namespace

// Colours fill the entries in file order, whatever blank, comment or header lines stand between
// them. Trimming each line also removes the CR of a CR LF file, without which the first-line
// comparison would fail.
base::Expected<Palette> decodeGpl(const std::string& text, const std::string& path) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  if (!std::getline(in, line) || trim(line) != "GIMP Palette") {
    return base::Error{path + ": not a GIMP palette (the first line must be \"GIMP Palette\")"};
  }
  ++number;
  Palette p;
  int count = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    if (t.rfind("Name:", 0) == 0 || t.rfind("Columns:", 0) == 0) continue;
    std::istringstream fields(t);
    int r = -1, g = -1, b = -1;
    if (!(fields >> r >> g >> b)) {
      return base::Error{lineError(path, number, "expected three numbers: red green blue")};
    }
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) {
      return base::Error{lineError(path, number, "colour components run from 0 to 255")};
    }
    // Tested before the entry is stored, since a 257th colour would be written past the end of the
    // arrays.
    if (count == kPaletteEntries) {
      return base::Error{lineError(path, number, "more than 256 colours")};
    }
    std::string name;
    // Whatever follows the third number is the name, blanks included: "12 34 56 Sky blue" gives
    // "Sky blue". With nothing there the name stays empty.
    std::getline(fields, name);
    p.colours[count] =
        Rgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
    p.names[count] = trim(name);
    ++count;
  }
  if (count == 0) return base::Error{path + ": the palette holds no colours"};
  // Shorter palettes are common in GIMP; the rest of the installer's 256 entries stay black.
  return p;
}

// An indexed PNG gives up its colour table and its pixels are not looked at; entries beyond 256
// are dropped. Any other PNG is read as a grid of 16 x 16 cells, whose cells need not be square.
base::Expected<Palette> paletteFromPng(const tools::PngImage& png, const std::string& path) {
  Palette p;
  if (png.indexed) {
    const std::size_t n = std::min<std::size_t>(png.palette.size(), kPaletteEntries);
    for (std::size_t i = 0; i < n; ++i) {
      p.colours[i] = Rgb{png.palette[i].r, png.palette[i].g, png.palette[i].b};
    }
    return p;
  }
  if (png.width % 16 != 0 || png.height % 16 != 0) {
    return base::Error{path + ": " + std::to_string(png.width) + " x " +
                       std::to_string(png.height) +
                       " is not a swatch picture (16 x 16 cells) and the PNG has no palette"};
  }
  const int cw = png.width / 16, ch = png.height / 16;
  for (int i = 0; i < kPaletteEntries; ++i) {
    // Samples the middle pixel of each cell. In a 256 x 256 picture entry 37 is column 5, row 2,
    // so the pixel is at x 88, y 40.
    const tools::Rgba c = png.rgbaAt((i % 16) * cw + cw / 2, (i / 16) * ch + ch / 2);
    p.colours[i] = Rgb{c.r, c.g, c.b};
  }
  return p;
}

// The extension is checked before the file is opened, and the PNG decoder takes what the two tests
// below leave over. A new kind therefore needs both a place in this list and its own branch.
base::Expected<Palette> loadPalette(const std::string& path) {
  const std::string ext = tools::lowerExtension(path);
  if (ext != ".pal" && ext != ".gpl" && ext != ".png") {
    return base::Error{path + ": unknown palette kind (use .pal, .gpl or .png)"};
  }
  auto bytes = tools::readFile(path);
  if (!bytes) return bytes.error();
  if (ext == ".pal") return decodePalFile(*bytes, path);
  if (ext == ".gpl") return decodeGpl(std::string(bytes->begin(), bytes->end()), path);
  auto png = tools::decodePng(*bytes, path);
  if (!png) return png.error();
  return paletteFromPng(*png, path);
}

std::vector<uint8_t> encodePalFile(const Palette& palette, PalForm form) {
  std::vector<uint8_t> out;
  // The header is written as eight zero bytes; decodePalFile skips it unread, but needs its length
  // to recognise the form.
  if (form == PalForm::kRgb8) out.assign(kRgb8HeaderBytes, 0);
  for (const Rgb& c : palette.colours) {
    if (form == PalForm::kVga) {
      out.insert(out.end(), {reduce8(c.r), reduce8(c.g), reduce8(c.b)});
    } else {
      out.insert(out.end(), {c.r, c.g, c.b});
    }
  }
  return out;
}

std::string encodeGpl(const Palette& palette, const std::string& name) {
  std::string out = "GIMP Palette\nName: " + name + "\nColumns: 16\n#\n";
  char line[64];
  for (int i = 0; i < kPaletteEntries; ++i) {
    const Rgb& c = palette.colours[i];
    std::snprintf(line, sizeof line, "%3u %3u %3u\t", c.r, c.g, c.b);
    out += line;
    // Names are appended directly, so their length is not bound by the line buffer. An unnamed
    // entry 7 is written as "Index 7", and that text becomes its name when the file is read again.
    out += palette.names[i].empty() ? "Index " + std::to_string(i) : palette.names[i];
    out += '\n';
  }
  return out;
}

// The cell size must be at least 1, because the pixel loop divides by it; savePalette checks this
// before calling.
tools::PngImage swatchPng(const Palette& palette, int cellSize) {
  tools::PngImage img;
  img.width = img.height = 16 * cellSize;
  img.indexed = true;
  for (const Rgb& c : palette.colours) img.palette.push_back(tools::Rgba{c.r, c.g, c.b, 255});
  img.pixels.resize(static_cast<std::size_t>(img.width) * img.height);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      // Each pixel holds the number of its cell: with 16-pixel cells, x 88 and y 40 give 2 * 16 +
      // 5 = 37, the layout paletteFromPng samples.
      img.pixels[static_cast<std::size_t>(y) * img.width + x] =
          static_cast<uint8_t>((y / cellSize) * 16 + x / cellSize);
    }
  }
  return img;
}

base::Status savePalette(const std::string& path, const Palette& palette,
                         const SaveOptions& options) {
  const std::string ext = tools::lowerExtension(path);
  if (ext == ".pal") return tools::writeFileAtomic(path, encodePalFile(palette, options.form));
  if (ext == ".gpl") return tools::writeTextAtomic(path, encodeGpl(palette, options.name));
  if (ext == ".png") {
    if (options.cellSize < 1 || options.cellSize > 64) {
      return base::Error{"swatch cells run from 1 to 64 pixels"};
    }
    return tools::writePng(path, swatchPng(palette, options.cellSize));
  }
  return base::Error{path + ": unknown palette kind (use .pal, .gpl or .png)"};
}

// Compares against the colours as shown returns them, not as stored. The excluded span may be
// shorter than the palette: entries past its end take part, and an empty span excludes nothing.
// The result is -1 when every entry is excluded.
int nearestIndex(const Palette& palette, Rgb colour, std::span<const bool> excluded) {
  int best = -1;
  long bestDistance = 0;
  for (int i = 0; i < kPaletteEntries; ++i) {
    if (static_cast<std::size_t>(i) < excluded.size() && excluded[i]) continue;
    const Rgb s = palette.shown(i);
    const long dr = s.r - colour.r, dg = s.g - colour.g, db = s.b - colour.b;
    // Weighted towards green as the eye is; ties keep the lower index.
    const long d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
    // The first entry not excluded is taken whatever its distance; after that only a strictly
    // smaller one replaces it.
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace paltool
