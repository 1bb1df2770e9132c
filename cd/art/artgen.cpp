// artgen: draws the sample CD's art from this directory's sources. Each verb writes one file:
//   artgen palette OUT.gpl           the CD's 256 colours
//   artgen background OUT.png        the installer's 320 x 200 background (indexed)
//   artgen picture OUT.png           the launcher's 125 x 180 picture (indexed)
//   artgen pointer IN.txt OUT.png    a text picture made into an RGBA PNG
//   artgen icon SIZE OUT.png         the application icon, SIZE x SIZE RGBA
//   artgen ico OUT.ico IN.png...     a Windows icon file from RGBA PNGs
// The build turns these into the CD's own formats with paltool and imgtool.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "palette_design.h"
#include "paltool/palette.h"
#include "scene.h"
#include "tarnix_version.h"
#include "tools/cli.h"
#include "tools/file_io.h"
#include "tools/png_io.h"

namespace {

constexpr const char* kTool = "artgen";

// The canvas holds palette indexes, so its pixels are copied unchanged and the palette must be
// written in the order of designPalette(). All colours are opaque.
tools::PngImage indexedPng(const art::Canvas& c) {
  const paltool::Palette p = art::designPalette();
  tools::PngImage png;
  png.width = c.width;
  png.height = c.height;
  png.indexed = true;
  for (const paltool::Rgb& rgb : p.colours)
    png.palette.push_back(tools::Rgba{rgb.r, rgb.g, rgb.b, 255});
  png.pixels = c.pixels;
  return png;
}

// A text picture: "legend C R G B" lines give each character a colour, "." is transparent,
// and the rows after the line "picture" are the pixels.
base::Expected<tools::PngImage> readTextPicture(const std::string& path) {
  auto bytes = tools::readFile(path);
  if (!bytes) return bytes.error();
  std::istringstream in(std::string(bytes->begin(), bytes->end()));
  // The transparent entry is there from the start, and the check on legend lines refuses to
  // redefine it.
  std::map<char, tools::Rgba> legend{{'.', tools::Rgba{0, 0, 0, 0}}};
  std::vector<std::string> rows;
  std::string line;
  bool picture = false;
  int number = 0;
  while (std::getline(in, line)) {
    // Counts skipped lines as well, so that the messages give the line number an editor shows.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!picture) {
      // Comments and blank lines are skipped in the legend part; after "picture" a '#' is a pixel
      // like any other character in the legend.
      if (line.empty() || line[0] == '#') continue;
      if (line == "picture") {
        picture = true;
        continue;
      }
      std::istringstream f(line);
      std::string word;
      char ch = 0;
      int r, g, b;
      // Reading ch skips white space, so a space cannot be a legend character. The ranges are
      // checked before the casts to uint8_t, which would wrap 256 to 0.
      if (!(f >> word >> ch >> r >> g >> b) || word != "legend" || ch == '.' || r < 0 || r > 255 ||
          g < 0 || g > 255 || b < 0 || b > 255) {
        return base::Error{path + ":" + std::to_string(number) +
                           ": expected \"legend CHAR RED GREEN BLUE\" or \"picture\""};
      }
      legend[ch] = tools::Rgba{static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                               static_cast<uint8_t>(b), 255};
      continue;
    }
    // An empty line is not a transparent row; such a row has to be written out in dots.
    if (line.empty()) continue;
    // The first row sets the width for the rest.
    if (!rows.empty() && line.size() != rows.front().size()) {
      return base::Error{path + ":" + std::to_string(number) + ": picture rows must all be " +
                         std::to_string(rows.front().size()) + " characters long"};
    }
    for (char ch : line) {
      // Checked while the line number is known, and it means that legend[ch] below finds an entry
      // rather than adding a blank one.
      if (!legend.count(ch)) {
        return base::Error{path + ":" + std::to_string(number) + ": '" + std::string(1, ch) +
                           "' is not in the legend"};
      }
    }
    rows.push_back(line);
  }
  if (rows.empty()) return base::Error{path + ": the file has no picture rows"};
  tools::PngImage png;
  png.width = static_cast<int>(rows.front().size());
  png.height = static_cast<int>(rows.size());
  for (const std::string& row : rows) {
    for (char ch : row) {
      const tools::Rgba c = legend[ch];
      for (uint8_t v : {c.r, c.g, c.b, c.a}) png.pixels.push_back(v);
    }
  }
  return png;
}

// The icon: the metal T of the title on a round dark-violet badge with a gold rim, drawn with
// 4 x 4 samples a pixel so the small sizes stay smooth.
tools::PngImage renderIcon(int size) {
  struct P {
    double x, y;
  };
  // Outline of the T in a box 24 wide and 28 high, y downwards; the last point joins the first.
  const std::vector<P> t = {{0, 0},   {24, 0}, {24, 4}, {22, 7}, {15, 7},
                            {15, 28}, {9, 28}, {9, 7},  {2, 7},  {0, 4}};
  // Counts the edges to the right of the point; an odd number means inside. At (12, 10) only the
  // stem's edge at x = 15 counts, so it is inside; at (5, 10) those at 9 and 15 both do, so it is
  // outside. The first test is false for horizontal edges, which avoids dividing by zero.
  auto insideT = [&](double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = t.size() - 1; i < t.size(); j = i++) {
      if ((t[i].y > y) != (t[j].y > y) &&
          x < (t[j].x - t[i].x) * (y - t[i].y) / (t[j].y - t[i].y) + t[i].x) {
        in = !in;
      }
    }
    return in;
  };
  tools::PngImage png;
  png.width = png.height = size;
  const double r = size / 2.0;
  // A sixteenth of the size, but at least one pixel: 16 at size 256, and 1 at size 8, where it
  // would be half a pixel.
  const double rim = std::max(1.0, size / 16.0);
  const double glyph = size * 0.62;  // height of the T
  const double gscale = glyph / 28.0;
  // Centres the 24 x 28 box on the badge, then lowers it by 2% of the size.
  const double gx = r - 12 * gscale, gy = r - 14 * gscale + size * 0.02;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double acc[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          // Samples lie at 1/8, 3/8, 5/8 and 7/8 of the pixel in both directions.
          const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
          const double d = std::hypot(px - r, py - r);
          // A sample outside the badge adds nothing, not even to the count in acc[3], which thus
          // measures how much of the pixel is covered.
          if (d > r - 0.25) continue;
          double cr, cg, cb;
          if (insideT((px - gx) / gscale, (py - gy) / gscale)) {
            const double v = (py - gy) / glyph;
            // Brightness climbs from 0.75 to 1 over the upper half, drops to 0.55 at the middle
            // and climbs to 0.85 at the foot; the sudden drop gives the metallic look.
            const double k = v < 0.5 ? 0.75 + 0.25 * v * 2 : 0.55 + 0.3 * (v - 0.5) * 2;
            cr = 255 * std::min(1.0, k + 0.15);
            cg = 205 * k;
            cb = 90 * k;
          } else if (d > r - rim - 0.25) {
            cr = 236;
            cg = 176;
            cb = 64;
          } else {
            const double v = py / size;
            cr = 30 + 70 * v;
            cg = 16 + 20 * v;
            cb = 70 + 60 * v;
          }
          // Squares are averaged and the root taken at the end, which keeps blended edges from
          // turning too dark: 236 and 30 in equal parts give 168, where a plain mean gives 133.
          acc[0] += cr * cr;
          acc[1] += cg * cg;
          acc[2] += cb * cb;
          acc[3] += 1;
        }
      }
      // Colour is divided by the covered samples, not by 16, so an edge pixel keeps its full
      // colour and coverage goes into alpha alone: 8 samples of 16 give alpha 128. With no samples
      // the colour is 0, avoiding a division by zero.
      const double n = acc[3];
      for (int k = 0; k < 3; ++k) {
        png.pixels.push_back(n > 0 ? static_cast<uint8_t>(std::lround(std::sqrt(acc[k] / n))) : 0);
      }
      png.pixels.push_back(static_cast<uint8_t>(std::lround(255 * n / 16)));
    }
  }
  return png;
}

// A Windows icon file with one 32-bit image per PNG (colour rows bottom-up, then an empty
// AND mask: the alpha channel decides).
base::Expected<std::vector<uint8_t>> encodeIco(const std::vector<tools::PngImage>& images) {
  // Room for the 6-byte header and a 16-byte entry per image, filled in as the image data is
  // appended behind them.
  std::vector<uint8_t> out(6 + 16 * images.size(), 0);
  base::writeLe16(&out[2], 1);
  base::writeLe16(&out[4], static_cast<uint16_t>(images.size()));
  for (std::size_t i = 0; i < images.size(); ++i) {
    const tools::PngImage& img = images[i];
    if (img.width > 256 || img.height > 256)
      return base::Error{"icon images are at most 256 pixels"};
    // Mask rows are one bit a pixel, rounded up to whole 32-bit words: a width of 48 needs 8
    // bytes. A 48 x 48 image then takes 40 + 9216 + 384 = 9640 bytes.
    const uint32_t maskStride = ((static_cast<uint32_t>(img.width) + 31) / 32) * 4;
    const uint32_t bytes = 40 + 4 * img.width * img.height + maskStride * img.height;
    // Points into out, so it is good only until the insert at the end of the loop, which may move
    // the vector.
    uint8_t* e = &out[6 + 16 * i];
    // A size byte cannot hold 256; the mask turns it into 0, which the format reads as 256.
    e[0] = static_cast<uint8_t>(img.width & 0xFF);
    e[1] = static_cast<uint8_t>(img.height & 0xFF);
    base::writeLe16(e + 4, 1);
    base::writeLe16(e + 6, 32);
    base::writeLe32(e + 8, bytes);
    // The image's offset is the size of out before its data is appended: 6 + 3 * 16 = 54 for the
    // first of three.
    base::writeLe32(e + 12, static_cast<uint32_t>(out.size()));
    std::vector<uint8_t> data(bytes, 0);
    base::writeLe32(&data[0], 40);
    base::writeLe32(&data[4], static_cast<uint32_t>(img.width));
    // The header's height counts the colour rows and the mask rows together, hence twice the
    // image's.
    base::writeLe32(&data[8], static_cast<uint32_t>(img.height * 2));
    base::writeLe16(&data[12], 1);
    base::writeLe16(&data[14], 32);
    uint8_t* px = &data[40];
    for (int y = 0; y < img.height; ++y) {
      for (int x = 0; x < img.width; ++x) {
        // Row 0 of the data is the bottom row of the picture.
        const tools::Rgba c = img.rgbaAt(x, img.height - 1 - y);
        uint8_t* p = px + 4 * (static_cast<std::size_t>(y) * img.width + x);
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        p[3] = c.a;
      }
    }
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

int fail(const std::string& message) {
  return tools::report(kTool, message, tools::kExitFailed);
}

// Turns the outcome of a write into the exit code, reporting the error if there is one.
int done(const base::Status& s) {
  return s.ok() ? tools::kExitOk : fail(s.error().message);
}

}  // namespace

// A verb is accepted only with its right number of arguments; any other combination falls through
// to the usage error at the end.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help") {
    // Asked for, the usage goes to stdout and counts as success; shown because no arguments were
    // given, it goes to stderr with the usage exit code.
    std::fputs(
        "Usage: artgen palette OUT.gpl | background OUT.png | picture OUT.png |\n"
        "              pointer IN.txt OUT.png | icon SIZE OUT.png | ico OUT.ico IN.png...\n",
        args.empty() ? stderr : stdout);
    return args.empty() ? tools::kExitUsage : tools::kExitOk;
  }
  if (args[0] == "--version") {
    std::printf("artgen %s\n", TARNIX_VERSION);
    return tools::kExitOk;
  }
  const std::string& verb = args[0];
  if (verb == "palette" && args.size() == 2) {
    return done(
        tools::writeTextAtomic(args[1], paltool::encodeGpl(art::designPalette(), "Tarnix")));
  }
  if (verb == "background" && args.size() == 2) {
    return done(tools::writePng(args[1], indexedPng(art::renderScene(art::backgroundLayout()))));
  }
  if (verb == "picture" && args.size() == 2) {
    return done(tools::writePng(args[1], indexedPng(art::renderScene(art::pictureLayout()))));
  }
  if (verb == "pointer" && args.size() == 3) {
    auto png = readTextPicture(args[1]);
    if (!png) return fail(png.error().message);
    return done(tools::writePng(args[2], *png));
  }
  if (verb == "icon" && args.size() == 3) {
    // The upper limit matches what encodeIco() accepts. A bad size is a usage error, unlike a
    // failed write.
    auto size = tools::parseInt(args[1], 8, 256, "SIZE");
    if (!size) return tools::report(kTool, size.error().message, tools::kExitUsage);
    return done(tools::writePng(args[2], renderIcon(*size)));
  }
  if (verb == "ico" && args.size() >= 3) {
    std::vector<tools::PngImage> images;
    // The inputs are all read and encoded before the output is written, so a bad PNG ends the run
    // without touching the icon file.
    for (std::size_t i = 2; i < args.size(); ++i) {
      auto png = tools::readPng(args[i]);
      if (!png) return fail(png.error().message);
      images.push_back(*png);
    }
    auto ico = encodeIco(images);
    if (!ico) return fail(args[1] + ": " + ico.error().message);
    return done(tools::writeFileAtomic(args[1], *ico));
  }
  return tools::report(kTool, "unknown command line (see --help)", tools::kExitUsage);
}
