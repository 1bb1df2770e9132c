// CD images come from the player. The input is an image file as it stands or, when it holds the
// line "--BIN--", a CUE sheet before that line and the BIN it names (T.BIN) after it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "cdimage/image.h"

namespace {

// One directory for the whole run, removed when the run ends.
struct ScratchDirectory {
  std::string path;
  bool made = false;
  ScratchDirectory() {
    path = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    path += "/fuzz-cd-image-XXXXXX";
    made = ::mkdtemp(path.data()) != nullptr;
    if (!made) path = "/tmp";
  }
  ~ScratchDirectory() {
    if (!made) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::string& scratchDirectory() {
  static const ScratchDirectory directory;
  return directory.path;
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every entry once, and a little of each file, as a drive's searches and reads would take it.
void walk(const cdimage::Image& image, const cdimage::Entry& directory) {
  for (const cdimage::Entry& entry : image.children(directory)) {
    if (entry.directory) {
      walk(image, entry);
      continue;
    }
    char buffer[64];
    (void)image.read(entry, 0, buffer, sizeof buffer);
    if (entry.sizeBytes > sizeof buffer) {
      (void)image.read(entry, entry.sizeBytes - sizeof buffer, buffer, sizeof buffer);
    }
    (void)image.child(directory, entry.name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string& dir = scratchDirectory();
  std::string path = dir + "/image";
  static constexpr std::string_view kSplit = "\n--BIN--\n";
  if (const auto at = input.find(kSplit); at != std::string_view::npos) {
    writeFile(dir + "/T.BIN", input.substr(at + kSplit.size()));
    writeFile(path, input.substr(0, at + 1));
  } else {
    ::unlink((dir + "/T.BIN").c_str());
    writeFile(path, input);
  }
  (void)cdimage::probe(path);
  auto image = cdimage::Image::open(path);
  if (image) walk(**image, (*image)->root());
  return 0;
}
