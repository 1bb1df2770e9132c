/*
 * Defines paltool's two verbs and the table that describes them to the command-line runner. Both
 * verbs load IN through loadPalette: convert saves the result under OUT in the form its extension
 * names, while show prints it as a table. Wrong arguments are answered through usageError, and a
 * palette that cannot be loaded or saved ends with kExitFailed.
 */
#include "paltool/tool.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "paltool/palette.h"
#include "tools/cli.h"
#include "tools/file_io.h"

namespace paltool {

namespace {

constexpr const char* kTool = "paltool";

// Nothing ties this text to the option names in tool() or to the limits checked in convert, so a
// change there has to be repeated here.
constexpr const char* kUsage =
    "Usage: paltool convert IN OUT [--form vga|rgb8] [--cell N] [--name NAME]\n"
    "       paltool show IN\n"
    "\n"
    "Palette files are told apart by their extension:\n"
    "  .pal  the installer's palette file: 768 bytes of 6-bit values (--form vga, the\n"
    "        default when writing), or 8 header bytes and 768 bytes of 8-bit values\n"
    "        (--form rgb8); on reading the form follows from the file's size\n"
    "  .gpl  a GIMP palette (text)\n"
    "  .png  read: the palette of an indexed PNG, or a 16 x 16 swatch picture;\n"
    "        written: an indexed 16 x 16 swatch picture with cells of --cell pixels (16)\n"
    "\n"
    "Options:\n"
    "  --form vga|rgb8  form of a written .pal file\n"
    "  --cell N         swatch cell size in pixels, 1 to 64\n"
    "  --name NAME      the name written into a .gpl file\n"
    "  --help           show this text\n"
    "  --version        show the version\n";

// All options are checked before a file is touched, even those the output kind does not use:
// --cell 99 is refused for a .gpl file too. OUT is written only after IN has been loaded in full.
int convert(const tools::Args& args) {
  if (args.positional.size() != 2) {
    return tools::usageError(kTool, "convert needs IN and OUT");
  }
  paltool::SaveOptions options;
  const std::string form = args.value("form", "vga");
  if (form == "rgb8") {
    // "vga" sets nothing and relies on the form SaveOptions starts with; likewise the cell size
    // keeps its initial value without --cell.
    options.form = paltool::PalForm::kRgb8;
  } else if (form != "vga") {
    return tools::usageError(kTool, "--form is vga or rgb8, not \"" + form + "\"");
  }
  if (args.has("cell")) {
    auto cell = tools::parseInt(args.value("cell"), 1, 64, "--cell");
    if (!cell) return tools::usageError(kTool, cell.error().message);
    options.cellSize = *cell;
  }
  options.name = args.value("name", "Tarnix");
  auto palette = paltool::loadPalette(args.positional[0]);
  if (!palette) return tools::report(kTool, palette.error().message, tools::kExitFailed);
  auto saved = paltool::savePalette(args.positional[1], *palette, options);
  if (!saved) return tools::report(kTool, saved.error().message, tools::kExitFailed);
  return tools::kExitOk;
}

int show(const tools::Args& args) {
  if (args.positional.size() != 1) {
    return tools::usageError(kTool, "show needs IN");
  }
  const std::string& path = args.positional[0];
  auto palette = paltool::loadPalette(path);
  if (!palette) return tools::report(kTool, palette.error().message, tools::kExitFailed);
  if (tools::lowerExtension(path) == ".pal") {
    // A Palette does not record which form it came from, so the file is read again for its size.
    // If this second read fails, only the heading is lost and the table is still printed.
    auto bytes = tools::readFile(path);
    if (bytes) {
      if (bytes->size() == paltool::kVgaPaletteBytes) {
        std::printf("%s: 768 bytes, 6-bit form\n", path.c_str());
      } else {
        // loadPalette has already refused other sizes, so a file that is not 768 bytes long has at
        // least 776 here.
        std::printf("%s: %zu bytes, 8-bit form with an 8-byte header%s\n", path.c_str(),
                    bytes->size(),
                    bytes->size() > paltool::kRgb8PaletteBytes ? " (trailing bytes ignored)" : "");
      }
    }
  } else {
    std::printf("%s\n", path.c_str());
  }
  std::printf("index  red green blue   6-bit      name\n");
  for (int i = 0; i < paltool::kPaletteEntries; ++i) {
    const paltool::Rgb& c = palette->colours[i];
    // The 6-bit columns are computed from the 8-bit colour for every kind of file. The name is
    // blank unless a .gpl file gave one.
    std::printf("%5d  %3u %5u %4u   %2u %2u %2u   %s\n", i, c.r, c.g, c.b, paltool::reduce8(c.r),
                paltool::reduce8(c.g), paltool::reduce8(c.b), palette->names[i].c_str());
  }
  return tools::kExitOk;
}

}  // namespace

// The table is built on the first call and, being static, outlives every reference handed out. Its
// option names are shared by both verbs, so show accepts --cell and ignores it.
const tools::Tool& tool() {
  static const tools::Tool kCommandLine{
      kTool, kUsage, {"form", "cell", "name"}, {}, {{"convert", convert}, {"show", show}}};
  return kCommandLine;
}

}  // namespace paltool
