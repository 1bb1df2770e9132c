/*
 * Runs the three imgtool verbs on top of the image and palette code: encode maps a PNG to palette
 * indices and saves them, decode shows an image file through a palette, and info counts the
 * indices in use. tool() gives the shared runner the verb functions and option names. A verb
 * passes its data along in local variables and returns an exit code at the first step that fails.
 * The output file is written last, so a failure in reading or converting leaves an existing output
 * as it was.
 */
#include "imgtool/tool.h"

#include <array>
#include <cstdio>
#include <string>

#include "imgtool/image.h"
#include "tools/cli.h"
#include "tools/file_io.h"

namespace imgtool {

namespace {

constexpr const char* kTool = "imgtool";

// The text describes how fromPng picks indices, so a change to that mapping has to be repeated
// here.
constexpr const char* kUsage =
    "Usage: imgtool encode --palette PALETTE [--transparent] IN.png OUT.img\n"
    "       imgtool decode [--transparent] IN.img PALETTE OUT.png|OUT.bmp\n"
    "       imgtool info IN.img\n"
    "\n"
    "encode  makes an image file from a PNG. An indexed PNG whose palette shows the same\n"
    "        colours as PALETTE is taken index for index; any other PNG is mapped to the\n"
    "        nearest colours of PALETTE. Index 0 is the transparent colour of masked\n"
    "        drawing (the mouse pointer): with --transparent, pixels of alpha 0 become\n"
    "        index 0 and no visible pixel does; without it, index 0 is used only where a\n"
    "        pixel has exactly the colour of entry 0.\n"
    "decode  shows an image file through PALETTE, as an indexed PNG (with --transparent,\n"
    "        index 0 is transparent) or as an 8-bit Windows bitmap (.bmp).\n"
    "info    prints the size of an image file and the indices it uses.\n"
    "\n"
    "PALETTE is a .pal, .gpl or .png palette (see paltool --help).\n"
    "The header bytes 0-3 and 8-11 of an image file are not read by the installer and are\n"
    "written as zeros.\n"
    "\n"
    "Options:\n"
    "  --palette P     the palette to map colours to (encode)\n"
    "  --transparent   index 0 stands for transparent pixels\n"
    "  --help          show this text\n"
    "  --version       show the version\n";

int encode(const tools::Args& args) {
  // The palette is written as an option but is required even for an indexed PNG, because fromPng
  // must compare the two palettes before it can keep the indices.
  if (args.positional.size() != 2 || !args.has("palette")) {
    return tools::usageError(kTool, "encode needs --palette PALETTE, IN.png and OUT.img");
  }
  const std::string& in = args.positional[0];
  const std::string& out = args.positional[1];
  auto palette = paltool::loadPalette(args.value("palette"));
  if (!palette) return tools::report(kTool, palette.error().message, tools::kExitFailed);
  auto png = tools::readPng(in);
  if (!png) return tools::report(kTool, png.error().message, tools::kExitFailed);
  imgtool::EncodeOptions options;
  options.transparent = args.has("transparent");
  imgtool::EncodeReport report;
  auto image = imgtool::fromPng(*png, *palette, options, &report, in);
  if (!image) return tools::report(kTool, image.error().message, tools::kExitFailed);
  // This is only a note: the image is still written and the exit code is still 0. An image taken
  // index for index leaves the count at 0 and prints nothing. The numbers are distinct colours, so
  // a thousand pixels of one missing colour count once.
  if (report.inexactColours > 0) {
    std::fprintf(stderr,
                 "imgtool: note: %s: %d of %d colours are not in the palette and were "
                 "mapped to the nearest entry\n",
                 in.c_str(), report.inexactColours, report.colours);
  }
  auto saved = tools::writeFileAtomic(out, imgtool::encodeImg(*image));
  if (!saved) return tools::report(kTool, saved.error().message, tools::kExitFailed);
  return tools::kExitOk;
}

int decode(const tools::Args& args) {
  if (args.positional.size() != 3) {
    return tools::usageError(kTool, "decode needs IN.img, PALETTE and OUT.png or OUT.bmp");
  }
  const std::string& in = args.positional[0];
  const std::string& out = args.positional[2];
  // The output's extension picks the format, and it is checked before any file is read, so a wrong
  // one counts as a usage error and not as failed work.
  const std::string ext = tools::lowerExtension(out);
  if (ext != ".png" && ext != ".bmp") {
    return tools::usageError(kTool, out + ": the output is a .png or a .bmp file");
  }
  auto image = imgtool::loadImg(in);
  if (!image) return tools::report(kTool, image.error().message, tools::kExitFailed);
  // loadImg accepts an image with a side of 0, so it is turned away here, before either writer
  // sees a picture without pixels.
  if (image->width == 0 || image->height == 0) {
    return tools::report(kTool,
                         in + ": the image is empty (" + std::to_string(image->width) + " x " +
                             std::to_string(image->height) + "); there is nothing to show",
                         tools::kExitFailed);
  }
  auto palette = paltool::loadPalette(args.positional[1]);
  if (!palette) return tools::report(kTool, palette.error().message, tools::kExitFailed);
  // Starts as success only to have one variable that both branches can assign, with a single check
  // after them.
  base::Status saved = base::okStatus();
  if (ext == ".bmp") {
    // The --transparent option has no effect on this branch; only the PNG can mark index 0 as
    // clear.
    saved = tools::writeFileAtomic(out, imgtool::encodeBmp8(*image, *palette));
  } else {
    saved = tools::writePng(out, imgtool::toPng(*image, *palette, args.has("transparent")));
  }
  if (!saved) return tools::report(kTool, saved.error().message, tools::kExitFailed);
  return tools::kExitOk;
}

int info(const tools::Args& args) {
  if (args.positional.size() != 1) {
    return tools::usageError(kTool, "info needs IN.img");
  }
  auto image = imgtool::loadImg(args.positional[0]);
  if (!image) return tools::report(kTool, image.error().message, tools::kExitFailed);
  // There is one counter for each value a byte can hold, so any pixel is a valid subscript and
  // needs no range check.
  std::array<long, 256> counts{};
  for (uint8_t p : image->pixels) ++counts[p];
  int used = 0;
  // The comparison adds 1 for each index that occurs. Pixels 0, 0, 5, 7 give 3 indices used and 2
  // pixels of index 0; an empty image gives 0 for both.
  for (long c : counts) used += c > 0;
  std::printf("%s: %d x %d, %d indices used, %ld pixels of index 0 (transparent when masked)\n",
              args.positional[0].c_str(), image->width, image->height, used, counts[0]);
  return tools::kExitOk;
}

}  // namespace

const tools::Tool& tool() {
  // Created on the first call and kept until the program ends, so the reference stays good for the
  // runner. The palette option is listed among those that take a value and transparent among the
  // plain flags; a new option needs an entry in the right set as well as the code that reads it.
  static const tools::Tool kCommandLine{kTool,
                                        kUsage,
                                        {"palette"},
                                        {"transparent"},
                                        {{"encode", encode}, {"decode", decode}, {"info", info}}};
  return kCommandLine;
}

}  // namespace imgtool
