// imgtool: makes the installer's image files from PNG pictures and shows them again as PNG
// (or as a Windows bitmap for the launcher).

#include <array>
#include <cstdio>
#include <string>

#include "imgtool/image.h"
#include "paltool/cli.h"
#include "paltool/file_io.h"
#include "tarnix_version.h"

namespace {

constexpr const char* kTool = "imgtool";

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

int encode(const paltool::Args& args) {
  if (args.positional.size() != 2 || !args.has("palette")) {
    return paltool::report(kTool, "encode needs --palette PALETTE, IN.png and OUT.img (see --help)",
                           paltool::kExitUsage);
  }
  const std::string& in = args.positional[0];
  const std::string& out = args.positional[1];
  auto palette = paltool::loadPalette(args.value("palette"));
  if (!palette) return paltool::report(kTool, palette.error().message, paltool::kExitFailed);
  auto png = paltool::readPng(in);
  if (!png) return paltool::report(kTool, png.error().message, paltool::kExitFailed);
  imgtool::EncodeOptions options;
  options.transparent = args.has("transparent");
  imgtool::EncodeReport report;
  auto image = imgtool::fromPng(*png, *palette, options, &report, in);
  if (!image) return paltool::report(kTool, image.error().message, paltool::kExitFailed);
  if (report.inexact_colours > 0) {
    std::fprintf(stderr,
                 "imgtool: note: %s: %d of %d colours are not in the palette and were "
                 "mapped to the nearest entry\n",
                 in.c_str(), report.inexact_colours, report.colours);
  }
  auto saved = paltool::writeFileAtomic(out, imgtool::encodeImg(*image));
  if (!saved) return paltool::report(kTool, saved.error().message, paltool::kExitFailed);
  return paltool::kExitOk;
}

int decode(const paltool::Args& args) {
  if (args.positional.size() != 3) {
    return paltool::report(kTool,
                           "decode needs IN.img, PALETTE and OUT.png or OUT.bmp (see --help)",
                           paltool::kExitUsage);
  }
  const std::string& in = args.positional[0];
  const std::string& out = args.positional[2];
  const std::string ext = paltool::lowerExtension(out);
  if (ext != ".png" && ext != ".bmp") {
    return paltool::report(kTool, out + ": the output is a .png or a .bmp file",
                           paltool::kExitUsage);
  }
  auto image = imgtool::loadImg(in);
  if (!image) return paltool::report(kTool, image.error().message, paltool::kExitFailed);
  if (image->width == 0 || image->height == 0) {
    return paltool::report(kTool,
                           in + ": the image is empty (" + std::to_string(image->width) + " x " +
                               std::to_string(image->height) + "); there is nothing to show",
                           paltool::kExitFailed);
  }
  auto palette = paltool::loadPalette(args.positional[1]);
  if (!palette) return paltool::report(kTool, palette.error().message, paltool::kExitFailed);
  base::Status saved = base::okStatus();
  if (ext == ".bmp") {
    saved = paltool::writeFileAtomic(out, imgtool::encodeBmp8(*image, *palette));
  } else {
    saved = paltool::writePng(out, imgtool::toPng(*image, *palette, args.has("transparent")));
  }
  if (!saved) return paltool::report(kTool, saved.error().message, paltool::kExitFailed);
  return paltool::kExitOk;
}

int info(const paltool::Args& args) {
  if (args.positional.size() != 1) {
    return paltool::report(kTool, "info needs IN.img (see --help)", paltool::kExitUsage);
  }
  auto image = imgtool::loadImg(args.positional[0]);
  if (!image) return paltool::report(kTool, image.error().message, paltool::kExitFailed);
  std::array<long, 256> counts{};
  for (uint8_t p : image->pixels) ++counts[p];
  int used = 0;
  for (long c : counts) used += c > 0;
  std::printf("%s: %d x %d, %d indices used, %ld pixels of index 0 (transparent when masked)\n",
              args.positional[0].c_str(), image->width, image->height, used, counts[0]);
  return paltool::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  return paltool::runTool(argc, argv,
                          {kTool,
                           kUsage,
                           {"palette"},
                           {"transparent"},
                           {{"encode", encode}, {"decode", decode}, {"info", info}}});
}
