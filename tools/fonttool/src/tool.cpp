/*
 * Turns the command line into calls on the font code for three verbs: build reads a BDF font and
 * writes a font file, preview draws a font file into a PNG, and info prints its measurements.
 * tool() hands the verb functions and their option names to the shared runner that main starts.
 * The verbs share no state. Each one checks its arguments before it opens a file, then works step
 * by step and stops at the first failure, through usageError for a wrong command line and through
 * report with kExitFailed for failed work.
 */
#include "fonttool/tool.h"

#include <cstdio>
#include <string>
#include <vector>

#include "fonttool/font.h"
#include "tools/cli.h"
#include "tools/file_io.h"

namespace fonttool {

namespace {

constexpr const char* kTool = "fonttool";

// The defaults and limits quoted here are plain text, so they have to be changed together with the
// code: the scale of 3, for one, is set in preview.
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

int build(const tools::Args& args) {
  if (args.positional.size() != 2) {
    return tools::usageError(kTool, "build needs IN.bdf and OUT.fnt");
  }
  fonttool::BuildOptions options;
  struct IntOption {
    const char* name;
    int low, high;
    int* target;
  };
  // Each row ties an option to its accepted range and to the field it fills. An option that is not
  // given leaves its field at the BuildOptions default.
  const IntOption ints[] = {{"first", 33, 255, &options.first},
                            {"last", 33, 255, &options.last},
                            {"space", 0, 255, &options.space}};
  for (const IntOption& o : ints) {
    if (!args.has(o.name)) continue;
    auto v = tools::parseInt(args.value(o.name), o.low, o.high, std::string("--") + o.name);
    if (!v) return tools::usageError(kTool, v.error().message);
    *o.target = *v;
  }
  // Runs after the loop so that it covers defaults too: --first 200 alone fails here, because
  // --last is still 126.
  if (options.last < options.first) {
    return tools::usageError(kTool, "--last must not come before --first");
  }
  options.proportional = args.has("proportional");
  options.trim = args.has("trim");
  options.bold = args.has("bold");
  const std::string& in = args.positional[0];
  auto text = tools::readFile(in);
  if (!text) return tools::report(kTool, text.error().message, tools::kExitFailed);
  fonttool::BuildReport report;
  auto font = fonttool::buildFromBdf(std::string(text->begin(), text->end()), in, options, &report);
  if (!font) return tools::report(kTool, font.error().message, tools::kExitFailed);
  if (!report.missingCodes.empty()) {
    std::string list;
    // Folds consecutive codes into ranges, which relies on the list being in ascending order. For
    // 65, 66, 67, 70 the inner loop moves j to 67 and "65-67" is added; i then skips to j, and the
    // next round adds "70" without a dash.
    for (std::size_t i = 0; i < report.missingCodes.size(); ++i) {
      std::size_t j = i;
      while (j + 1 < report.missingCodes.size() &&
             report.missingCodes[j + 1] == report.missingCodes[j] + 1) {
        ++j;
      }
      if (!list.empty()) list += ", ";
      list += std::to_string(report.missingCodes[i]);
      if (j > i) list += '-' + std::to_string(report.missingCodes[j]);
      i = j;
    }
    std::fprintf(stderr, "fonttool: note: %s has no glyph for codes %s; they get %s\n", in.c_str(),
                 list.c_str(), report.standInIsDefaultChar ? "the DEFAULT_CHAR glyph" : "a blank");
  }
  auto bytes = fonttool::encodeFnt(*font);
  // encodeFnt is not given a file name, so the input path is put in front of its message here.
  if (!bytes) return tools::report(kTool, in + ": " + bytes.error().message, tools::kExitFailed);
  auto saved = tools::writeFileAtomic(args.positional[1], *bytes);
  if (!saved) return tools::report(kTool, saved.error().message, tools::kExitFailed);
  return tools::kExitOk;
}

std::vector<std::string> defaultSample(const fonttool::Font& font) {
  std::vector<std::string> lines;
  std::string line;
  // The counter is an int, so a font that runs to code 255 still ends the loop; an 8-bit counter
  // would wrap.
  for (int code = fonttool::kFirstCode; code <= font.lastCode(); ++code) {
    line += static_cast<char>(code);
    // Breaks after every 32 codes. Counting from 33, the first line ends at 64 and the second at
    // 96; a font that ends at 126 leaves 30 codes for the push after the loop.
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

int preview(const tools::Args& args) {
  if (args.positional.size() != 2) {
    return tools::usageError(kTool, "preview needs IN.fnt and OUT.png");
  }
  int scale = 3;
  if (args.has("scale")) {
    auto v = tools::parseInt(args.value("scale"), 1, 16, "--scale");
    if (!v) return tools::usageError(kTool, v.error().message);
    scale = *v;
  }
  auto font = fonttool::loadFnt(args.positional[0]);
  if (!font) return tools::report(kTool, font.error().message, tools::kExitFailed);
  std::vector<std::string> lines;
  if (args.has("text")) {
    std::string text = args.value("text"), line;
    for (char c : text) {
      // A newline closes the current line and a carriage return is dropped, so CRLF text breaks
      // once per line. The push after the loop adds what follows the last newline: "a\nb" gives
      // two lines, and empty text gives one empty line.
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
  auto saved = tools::writePng(args.positional[1], fonttool::renderPreview(*font, lines, scale));
  if (!saved) return tools::report(kTool, saved.error().message, tools::kExitFailed);
  return tools::kExitOk;
}

int info(const tools::Args& args) {
  if (args.positional.size() != 1) {
    return tools::usageError(kTool, "info needs IN.fnt");
  }
  auto font = fonttool::loadFnt(args.positional[0]);
  if (!font) return tools::report(kTool, font.error().message, tools::kExitFailed);
  // Each extreme starts at the opposite end of the range so that the glyphs pull it in: widths 3,
  // 8 and 5 give 3 and 8.
  int narrow = fonttool::kMaxGlyphWidth, wide = 0;
  for (const fonttool::Glyph& g : font->glyphs) {
    narrow = std::min(narrow, g.width);
    wide = std::max(wide, g.width);
  }
  std::printf("%s: height %d, space advance %d, codes 33 to %d, glyph widths %d to %d\n",
              args.positional[0].c_str(), font->height, font->spaceAdvance, font->lastCode(),
              narrow, wide);
  return tools::kExitOk;
}

}  // namespace

const tools::Tool& tool() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  // Option names carry no dashes and must match the strings the verbs pass to has and value. The
  // option sets belong to the tool as a whole, and the verbs do not report an option meant for
  // another verb.
  static const tools::Tool kCommandLine{kTool,
                                        kUsage,
                                        {"first", "last", "space", "text", "scale"},
                                        {"proportional", "trim", "bold"},
                                        {{"build", build}, {"preview", preview}, {"info", info}}};
  return kCommandLine;
}

}  // namespace fonttool
