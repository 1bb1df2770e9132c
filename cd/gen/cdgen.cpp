// cdgen: makes the CD's files that are neither art nor text: the ready-made PIFs that a
// publisher's CD needs as well, and the sample CD's videos and game data. Each verb writes its
// outputs whole or not at all.

#include <filesystem>
#include <span>
#include <string>

#include "demos.h"
#include "game_data.h"
#include "pif_file.h"
#include "tools/cli.h"
#include "tools/file_io.h"
#include "tools/png_io.h"

namespace {

constexpr const char* kTool = "cdgen";
namespace fs = std::filesystem;

constexpr char kUsage[] =
    "Usage: cdgen VERB ARGUMENTS\n"
    "\n"
    "Makes the CD's ready-made PIFs, and the sample CD's demo videos and game data:\n"
    "  cdgen pif OUT --program PATH --directory PATH --icon PATH\n"
    "      a 967-byte Windows 95 PIF that starts the program PATH in the directory PATH with\n"
    "      the icon PATH (DOS paths, such as D:\\INSTALL.EXE, D:\\ and D:\\TARNIX.ICO)\n"
    "  cdgen demo NAME OUT.avi [--preview OUT.png]\n"
    "      the demo video NAME (brindl, tarnix or qorn), uncompressed 8-bit AVI;\n"
    "      --preview also writes its frames side by side as a PNG for review\n"
    "  cdgen data DIR\n"
    "      the plain data files (SOUNDS.DAT, MUSIC.DAT, SCORES.DAT) into DIR\n"
    "  cdgen tree DIR\n"
    "      the files of the data archive (TILES.GFX, MAPS\\LEVEL*.MAP) into DIR\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n";

// Gives an empty span a real address; the byte itself is not read, since the span's length is 0.
constexpr uint8_t kNothing = 0;

// Saves the files in order and returns at the first failure; those already saved stay on disk.
// Each file is written atomically by itself.
int writeAll(const fs::path& dir, const std::vector<cdgen::DataFile>& files) {
  for (const cdgen::DataFile& f : files) {
    const fs::path path = dir / f.name;
    std::error_code ec;
    // Run for each file because names may hold a directory: MAPS/LEVEL1.MAP needs MAPS below
    // `dir`. A directory that already exists is no error, and the `ec` overload reports a failure
    // through the code instead of throwing.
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

// Lays the frames out in reading order, four to a row, turning palette indices into colours. A
// cell is the frame plus 2 pixels to the right and below, so ten frames of 160 x 120 make a sheet
// of 648 x 366.
tools::PngImage contactSheet(const cdgen::Video& v) {
  tools::PngImage png;
  constexpr int kColumns = 4;
  const int count = static_cast<int>(v.frames.size());
  // Rounds up, so a part-filled last row still gets its space: 10 frames need (10 + 3) / 4 = 3
  // rows.
  const int rows = (count + kColumns - 1) / kColumns;
  png.width = kColumns * (v.width + 2);
  png.height = rows * (v.height + 2);
  png.indexed = false;
  // Filling with 255 makes the gaps and unused cells white. It also sets the fourth byte of each
  // pixel, which the loop below leaves alone.
  png.pixels.assign(static_cast<std::size_t>(png.width) * png.height * 4, 255);
  for (int i = 0; i < count; ++i) {
    // Frame 5 of a 160-wide video falls in column 1 of row 1, so its corner is at 162, 122.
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

int pif(const tools::Args& args) {
  const auto& pos = args.positional;
  if (pos.size() != 1 || !args.has("program") || !args.has("directory") || !args.has("icon")) {
    return tools::usageError(kTool, "pif needs OUT, --program, --directory and --icon");
  }
  // The values fill PifFields by position: program, start directory, icon. All three are strings,
  // so a changed order would still compile and put the paths in the wrong fields.
  auto made = cdgen::makePif({args.value("program"), args.value("directory"), args.value("icon")});
  // The output path is put in front because makePif knows only the field at fault, not the file
  // being made.
  if (!made) return tools::report(kTool, pos[0] + ": " + made.error().message, tools::kExitFailed);
  auto saved = tools::writeFileAtomic(pos[0], *made);
  if (!saved) return tools::report(kTool, saved.error().message, tools::kExitFailed);
  return tools::kExitOk;
}

int demo(const tools::Args& args) {
  const auto& pos = args.positional;
  if (pos.size() != 2) return tools::usageError(kTool, "demo needs NAME and OUT");
  auto video = cdgen::makeDemo(pos[0]);
  if (!video) {
    // A wrong name counts as a usage error, while encoding and writing failures below end with
    // kExitFailed.
    return tools::usageError(kTool, "no demo is called \"" + pos[0] + "\" (brindl, tarnix, qorn)");
  }
  // The whole AVI is built in memory first, so a video the encoder refuses leaves the output path
  // untouched.
  auto avi = cdgen::encodeAvi(*video);
  if (!avi) return tools::report(kTool, pos[1] + ": " + avi.error().message, tools::kExitFailed);
  auto saved = tools::writeFileAtomic(pos[1], *avi);
  if (!saved) return tools::report(kTool, saved.error().message, tools::kExitFailed);
  // Comes after the AVI is saved and draws from the same Video, so the sheet shows exactly the
  // encoded frames. If the PNG fails, the verb fails but the new AVI remains.
  if (args.has("preview")) {
    auto shown = tools::writePng(args.value("preview"), contactSheet(*video));
    if (!shown) return tools::report(kTool, shown.error().message, tools::kExitFailed);
  }
  return tools::kExitOk;
}

int data(const tools::Args& args) {
  if (args.positional.size() != 1) return tools::usageError(kTool, "data needs DIR");
  return writeAll(args.positional[0], cdgen::plainDataFiles());
}

int tree(const tools::Args& args) {
  if (args.positional.size() != 1) return tools::usageError(kTool, "tree needs DIR");
  return writeAll(args.positional[0], cdgen::archiveTreeFiles());
}

}  // namespace

int main(int argc, char** argv) {
  // Ties each verb to its function and to the option names that function asks for; `data` and
  // `tree` take none. An option read in a function needs its name here too.
  static const tools::Tool kCommandLine{kTool,
                                        kUsage,
                                        {},
                                        {},
                                        {{"pif", pif, {"program", "directory", "icon"}},
                                         {"demo", demo, {"preview"}},
                                         {"data", data},
                                         {"tree", tree}}};
  return tools::runTool(argc, argv, kCommandLine);
}
