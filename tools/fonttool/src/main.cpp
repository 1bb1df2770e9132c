// fonttool: builds the installer's bitmap font files from BDF fonts and draws previews of
// font files.

#include <cstdio>
#include <string>
#include <vector>

#include "fonttool/font.h"
#include "paltool/cli.h"
#include "paltool/file_io.h"
#include "tarnix_version.h"

namespace {

constexpr const char* kTool = "fonttool";

constexpr const char* kUsage =
    "Usage: fonttool build IN.bdf OUT.fnt [--first N] [--last N] [--space N]\n"
    "                     [--proportional] [--trim] [--bold]\n"
    "       fonttool preview IN.fnt OUT.png [--text TEXT] [--scale N]\n"
    "       fonttool info IN.fnt\n"
    "\n"
    "build    makes a font file from a BDF font. The file's table starts at code 33 and\n"
    "         runs to --last (126); codes from 33 below --first (33) and codes the BDF\n"
    "         lacks get the BDF's DEFAULT_CHAR glyph, or a blank. Glyphs wider than 16\n"
    "         pixels are an error. The installer adds one pixel after every glyph, so a\n"
    "         fixed-width font keeps its advance. --space sets the space advance (the\n"
    "         BDF's space by default); --proportional cuts each glyph to its inked\n"
    "         columns; --trim drops rows that no glyph uses at the top and bottom;\n"
    "         --bold thickens every stroke by a pixel to the right.\n"
    "preview  draws TEXT (by default every glyph and a sample line) with the font as the\n"
    "         installer draws it, enlarged --scale times (3); a newline in TEXT starts a\n"
    "         new line.\n"
    "info     prints the font's height, space advance and code range.\n"
    "\n"
    "Options:\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

int build(const paltool::Args& args) {
  if (args.positional.size() != 2) {
    return paltool::report(kTool, "build needs IN.bdf and OUT.fnt (see --help)",
                           paltool::kExitUsage);
  }
  fonttool::BuildOptions options;
  struct IntOption {
    const char* name;
    int low, high;
    int* target;
  };
  const IntOption ints[] = {{"first", 33, 255, &options.first},
                            {"last", 33, 255, &options.last},
                            {"space", 0, 255, &options.space}};
  for (const IntOption& o : ints) {
    if (!args.has(o.name)) continue;
    auto v = paltool::parseInt(args.value(o.name), o.low, o.high, std::string("--") + o.name);
    if (!v) return paltool::report(kTool, v.error().message, paltool::kExitUsage);
    *o.target = *v;
  }
  if (options.last < options.first) {
    return paltool::report(kTool, "--last must not come before --first", paltool::kExitUsage);
  }
  options.proportional = args.has("proportional");
  options.trim = args.has("trim");
  options.bold = args.has("bold");
  const std::string& in = args.positional[0];
  auto text = paltool::readFile(in);
  if (!text) return paltool::report(kTool, text.error().message, paltool::kExitFailed);
  fonttool::BuildReport report;
  auto font = fonttool::buildFromBdf(std::string(text->begin(), text->end()), in, options, &report);
  if (!font) return paltool::report(kTool, font.error().message, paltool::kExitFailed);
  if (!report.missing_codes.empty()) {
    std::string list;
    for (std::size_t i = 0; i < report.missing_codes.size(); ++i) {
      std::size_t j = i;
      while (j + 1 < report.missing_codes.size() &&
             report.missing_codes[j + 1] == report.missing_codes[j] + 1) {
        ++j;
      }
      if (!list.empty()) list += ", ";
      list += std::to_string(report.missing_codes[i]);
      if (j > i) list += "-" + std::to_string(report.missing_codes[j]);
      i = j;
    }
    std::fprintf(stderr, "fonttool: note: %s has no glyph for codes %s; they get %s\n", in.c_str(),
                 list.c_str(),
                 report.stand_in_is_default_char ? "the DEFAULT_CHAR glyph" : "a blank");
  }
  auto bytes = fonttool::encodeFnt(*font);
  if (!bytes)
    return paltool::report(kTool, in + ": " + bytes.error().message, paltool::kExitFailed);
  auto saved = paltool::writeFileAtomic(args.positional[1], *bytes);
  if (!saved) return paltool::report(kTool, saved.error().message, paltool::kExitFailed);
  return paltool::kExitOk;
}

std::vector<std::string> defaultSample(const fonttool::Font& font) {
  std::vector<std::string> lines;
  std::string line;
  for (int code = fonttool::kFirstCode; code <= font.lastCode(); ++code) {
    line += static_cast<char>(code);
    if ((code - fonttool::kFirstCode) % 32 == 31) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  lines.push_back("");
  lines.push_back("The quick brown fox jumps over the lazy dog.");
  lines.push_back("INSTALL TARNIX  -  0123456789%");
  return lines;
}

int preview(const paltool::Args& args) {
  if (args.positional.size() != 2) {
    return paltool::report(kTool, "preview needs IN.fnt and OUT.png (see --help)",
                           paltool::kExitUsage);
  }
  int scale = 3;
  if (args.has("scale")) {
    auto v = paltool::parseInt(args.value("scale"), 1, 16, "--scale");
    if (!v) return paltool::report(kTool, v.error().message, paltool::kExitUsage);
    scale = *v;
  }
  auto font = fonttool::loadFnt(args.positional[0]);
  if (!font) return paltool::report(kTool, font.error().message, paltool::kExitFailed);
  std::vector<std::string> lines;
  if (args.has("text")) {
    std::string text = args.value("text"), line;
    for (char c : text) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else if (c != '\r') {
        line += c;
      }
    }
    lines.push_back(line);
  } else {
    lines = defaultSample(*font);
  }
  auto saved = paltool::writePng(args.positional[1], fonttool::renderPreview(*font, lines, scale));
  if (!saved) return paltool::report(kTool, saved.error().message, paltool::kExitFailed);
  return paltool::kExitOk;
}

int info(const paltool::Args& args) {
  if (args.positional.size() != 1) {
    return paltool::report(kTool, "info needs IN.fnt (see --help)", paltool::kExitUsage);
  }
  auto font = fonttool::loadFnt(args.positional[0]);
  if (!font) return paltool::report(kTool, font.error().message, paltool::kExitFailed);
  int narrow = fonttool::kMaxGlyphWidth, wide = 0;
  for (const fonttool::Glyph& g : font->glyphs) {
    narrow = std::min(narrow, g.width);
    wide = std::max(wide, g.width);
  }
  std::printf("%s: height %d, space advance %d, codes 33 to %d, glyph widths %d to %d\n",
              args.positional[0].c_str(), font->height, font->space_advance, font->lastCode(),
              narrow, wide);
  return paltool::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  return paltool::runTool(argc, argv,
                          {kTool,
                           kUsage,
                           {"first", "last", "space", "text", "scale"},
                           {"proportional", "trim", "bold"},
                           {{"build", build}, {"preview", preview}, {"info", info}}});
}
