// cdgen: makes the sample CD's files that are neither art nor text. Each verb writes its
// outputs whole or not at all:
//   cdgen pif OUT --program PATH --directory PATH --icon PATH   a ready-made PIF
//   cdgen demo NAME OUT.avi [--preview OUT.png]                 a demo video (brindl, tarnix, qorn)
//   cdgen data DIR                                              DATA\'s plain files
//   cdgen tree DIR                                              the data archive's tree

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

#include "demos.h"
#include "game_data.h"
#include "pif_file.h"
#include "tarnix_version.h"
#include "tools/cli.h"
#include "tools/file_io.h"
#include "tools/png_io.h"

namespace {

constexpr const char* kTool = "cdgen";
namespace fs = std::filesystem;

constexpr const char* kUsage =
    "Usage: cdgen VERB ARGUMENTS\n"
    "Makes the sample CD's PIFs, demo videos and game data.\n"
    "  cdgen pif OUT --program PATH --directory PATH --icon PATH\n"
    "      a 967-byte Windows 95 PIF that starts PATH (DOS paths)\n"
    "  cdgen demo NAME OUT.avi [--preview OUT.png]\n"
    "      the demo video NAME (brindl, tarnix or qorn), uncompressed 8-bit AVI;\n"
    "      --preview also writes its frames side by side as a PNG for review\n"
    "  cdgen data DIR      the plain data files (SOUNDS.DAT, MUSIC.DAT, SCORES.DAT) into DIR\n"
    "  cdgen tree DIR      the files of the data archive (TILES.GFX, MAPS\\LEVEL*.MAP) into DIR\n"
    "  --help, --version";

constexpr uint8_t kNothing = 0;

int writeAll(const fs::path& dir, const std::vector<cdgen::DataFile>& files) {
  for (const cdgen::DataFile& f : files) {
    const fs::path path = dir / f.name;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
      return tools::report(kTool,
                           "cannot make " + path.parent_path().string() + ": " + ec.message(),
                           tools::kExitFailed);
    }
    // An empty file still gets a real buffer: the writer hands its pointer to fwrite, which
    // must not see a null one even for no bytes.
    const std::span<const uint8_t> bytes = f.bytes.empty() ? std::span<const uint8_t>(&kNothing, 0)
                                                           : std::span<const uint8_t>(f.bytes);
    auto saved = tools::writeFileAtomic(path.string(), bytes);
    if (!saved) return tools::report(kTool, saved.error().message, tools::kExitFailed);
  }
  return tools::kExitOk;
}

tools::PngImage contactSheet(const cdgen::Video& v) {
  tools::PngImage png;
  constexpr int kColumns = 4;
  const int count = static_cast<int>(v.frames.size());
  const int rows = (count + kColumns - 1) / kColumns;
  png.width = kColumns * (v.width + 2);
  png.height = rows * (v.height + 2);
  png.indexed = false;
  png.pixels.assign(static_cast<std::size_t>(png.width) * png.height * 4, 255);
  for (int i = 0; i < count; ++i) {
    const int ox = (i % kColumns) * (v.width + 2), oy = (i / kColumns) * (v.height + 2);
    for (int y = 0; y < v.height; ++y) {
      for (int x = 0; x < v.width; ++x) {
        const cdgen::VideoColour c = v.palette[v.frames[i][y * v.width + x]];
        uint8_t* p = &png.pixels[((oy + y) * static_cast<std::size_t>(png.width) + ox + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
    }
  }
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  auto args = tools::parseArgs(argc, argv, 1, {"program", "directory", "icon", "preview"},
                               {"help", "version"});
  if (!args) return tools::report(kTool, args.error().message, tools::kExitUsage);
  if (args->has("help")) {
    std::puts(kUsage);
    return tools::kExitOk;
  }
  if (args->has("version")) {
    std::printf("cdgen %s\n", TARNIX_VERSION);
    return tools::kExitOk;
  }
  const auto& pos = args->positional;
  if (pos.empty()) return tools::report(kTool, "needs a verb (see --help)", tools::kExitUsage);
  const std::string& verb = pos[0];

  if (verb == "pif") {
    if (pos.size() != 2 || !args->has("program") || !args->has("directory") || !args->has("icon")) {
      return tools::report(kTool, "pif needs OUT, --program, --directory and --icon",
                           tools::kExitUsage);
    }
    auto pif =
        cdgen::makePif({args->value("program"), args->value("directory"), args->value("icon")});
    if (!pif) return tools::report(kTool, pos[1] + ": " + pif.error().message, tools::kExitFailed);
    auto saved = tools::writeFileAtomic(pos[1], *pif);
    if (!saved) return tools::report(kTool, saved.error().message, tools::kExitFailed);
    return tools::kExitOk;
  }
  if (verb == "demo") {
    if (pos.size() != 3) return tools::report(kTool, "demo needs NAME and OUT", tools::kExitUsage);
    auto video = cdgen::makeDemo(pos[1]);
    if (!video) {
      return tools::report(kTool, "no demo is called \"" + pos[1] + "\" (brindl, tarnix, qorn)",
                           tools::kExitUsage);
    }
    auto avi = cdgen::encodeAvi(*video);
    if (!avi) return tools::report(kTool, pos[2] + ": " + avi.error().message, tools::kExitFailed);
    auto saved = tools::writeFileAtomic(pos[2], *avi);
    if (!saved) return tools::report(kTool, saved.error().message, tools::kExitFailed);
    if (args->has("preview")) {
      auto shown = tools::writePng(args->value("preview"), contactSheet(*video));
      if (!shown) return tools::report(kTool, shown.error().message, tools::kExitFailed);
    }
    return tools::kExitOk;
  }
  if (verb == "data" || verb == "tree") {
    if (pos.size() != 2) return tools::report(kTool, verb + " needs DIR", tools::kExitUsage);
    return writeAll(pos[1], verb == "data" ? cdgen::plainDataFiles() : cdgen::archiveTreeFiles());
  }
  return tools::report(kTool, "unknown verb \"" + verb + "\" (see --help)", tools::kExitUsage);
}
