/*
 * Builds a throwaway machine of directories in the temporary directory, runs the installer on it
 * as a child process, and reads back its output and the frames it captured. A test first fills the
 * CD directory and sets options, which are only stored; a run then writes the configuration and
 * the input script, starts the program and turns its end into a RunResult. Captured PNGs are
 * decoded to packed RGB and compared pixel by pixel with the golden of the same name. Trouble with
 * the setup throws, while a differing frame comes back as text for the test to print.
 */
#include "e2e_harness.h"

#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "child_process.h"
#include "screenlib/scr.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

// The backstop for a run that does not end by itself, such as a script in a long wait whose kill
// condition never turns true.
constexpr int kRunTimeoutSeconds = 120;

// A variable set to the empty string counts as unset, so the fallback is used then too.
std::string envOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

}  // namespace

fs::path binaryDir() {
  return envOr("TARNIX_BINARY_DIR", TARNIX_DEFAULT_BINARY_DIR);
}
fs::path sourceDir() {
  return envOr("TARNIX_SOURCE_DIR", TARNIX_DEFAULT_SOURCE_DIR);
}

// A file that cannot be opened gives an empty string, just as an empty file does; test for
// existence first where the difference matters.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string gameBytes(std::size_t size, uint32_t seed) {
  std::string out(size, '\0');
  uint32_t s = seed * 2654435761u + 7;
  for (std::size_t i = 0; i < size; ++i) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // About one byte in four is a letter that stays the same for 64 bytes, which makes the data
    // compressible: at i = 130, 130 / 64 = 2 gives 'c'. The others take bits 16 to 23 of the
    // generator's state.
    out[i] = static_cast<char>((s % 4 == 0) ? 'a' + (i / 64) % 26 : s >> 16);
  }
  return out;
}

FixtureMachine::FixtureMachine() {
  std::random_device rd;
  // The process id and a random number keep fixtures of tests running side by side apart.
  root_ = fs::temp_directory_path() /
          ("tarnix-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  fs::create_directories(cd());
  fs::create_directories(c());
  fs::create_directories(captures());
}

FixtureMachine::~FixtureMachine() {
  if (!std::getenv("TARNIX_KEEP_FIXTURES")) {
    // With the error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
}

void FixtureMachine::useSampleCd() {
  const fs::path image = binaryDir() / "cd-image";
  if (!fs::exists(image)) throw std::runtime_error("no sample CD image at " + image.string());
  // Files of the same name are replaced and others stay, so call this before writing a test's own
  // files to the CD.
  fs::copy(image, cd(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void FixtureMachine::writeScript(const std::string& plainText) {
  std::string bytes;
  for (char ch : plainText) {
    // The CR goes in before the scrambling, so the encoded size counts it: "a\nb" becomes four
    // bytes.
    if (ch == '\n') bytes += '\r';
    bytes += ch;
  }
  scrInit();
  scrSetKey("KORVADENT");
  scrEncode(reinterpret_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  // Any existing script of the CD is replaced, whatever case its name has.
  for (const auto& entry : fs::directory_iterator(cd())) {
    std::string name = entry.path().filename().string();
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (name == "install.scr") fs::remove(entry.path());
  }
  writeFile(cd() / "INSTALL.SCR", bytes);
}

void FixtureMachine::writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Written afresh for each run, so setters called between two runs take effect. The extra text
// comes last and may open sections of its own.
void FixtureMachine::writeConfig() {
  std::ofstream out(configPath(), std::ios::trunc);
  out << "[drives]\nC = " << c().string() << "\n";
  if (cdMapped_) out << "D = " << cd().string() << "\n";
  out << "cd = D\n";
  out << configExtra_ << "\n";
}

RunResult FixtureMachine::run(const std::vector<std::string>& args, const std::string& input) {
  return run(args, input, {});
}

RunResult FixtureMachine::run(const std::vector<std::string>& args, const std::string& input,
                              const std::function<bool()>& killWhen) {
  writeConfig();
  const fs::path inputPath = root_ / "input.txt";
  writeFile(inputPath, input);

  testsupport::ChildRun child;
  child.program = binaryDir() / "installer" / "app" / "tarnix-install";
  child.args = args;
  if (!runUnder_.empty()) {
    // The second insertion lands in front of the first: {"strace", "-o", FILE} yields the program
    // strace with the arguments -o, FILE, the installer's path and then its own.
    child.args.insert(child.args.begin(), child.program.string());
    child.args.insert(child.args.begin(), runUnder_.begin() + 1, runUnder_.end());
    child.program = runUnder_.front();
  }
  child.workingDirectory = workingDirectory_.empty() ? root_ : workingDirectory_;
  child.environment.unsetPrefixed("TARNIX_", {"TARNIX_SOURCE_DIR", "TARNIX_BINARY_DIR"})
      .set("TARNIX_PC", "headless")
      .set("TARNIX_CONFIG", configPath().string())
      .set("TARNIX_INPUT", inputPath.string())
      .set("TARNIX_CAPTURE", captures().string());
  child.timeout = std::chrono::seconds(kRunTimeoutSeconds);
  if (killWhen) {
    // The kill must land close to the moment the condition turns true.
    child.watchEvery = std::chrono::milliseconds(2);
    child.watch = [&](testsupport::ChildControl& running) {
      if (killWhen()) running.kill();
    };
  }
  // Applied after the harness's own variables so that the test's win; of two entries for one name,
  // the later one counts.
  for (const auto& [name, value] : environment_) {
    if (value) {
      child.environment.set(name, *value);
    } else {
      child.environment.unset(name);
    }
  }
  const testsupport::ChildResult ran = testsupport::runChild(child);
  // A program that did not start throws, whereas one that ran out of time still returns its
  // output, with a note added to the errors.
  if (!ran.started) throw std::runtime_error(ran.startError);

  RunResult result;
  result.console = ran.out;
  result.errors = ran.err;
  if (ran.timedOut) result.errors += "\n[e2e: killed after the time limit]\n";
  result.killed = ran.killedByWatch;
  result.exitCode = ran.shellStatus();
  return result;
}

Image readPng(const fs::path& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    throw std::runtime_error("cannot read PNG " + path.string());
  }
  // The format must be set between the two libpng calls: it decides both the buffer size computed
  // below and the conversion to three bytes a pixel.
  png.format = PNG_FORMAT_RGB;
  Image image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    throw std::runtime_error("cannot decode PNG " + path.string());
  }
  return image;
}

// The coordinates must lie inside the image, as nothing checks them here. In an image 640 wide,
// (10, 2) starts at byte (2 * 640 + 10) * 3 = 3870; the result is 0xRRGGBB.
uint32_t pixelAt(const Image& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 3;
  return (image.rgb[i] << 16) | (image.rgb[i + 1] << 8) | image.rgb[i + 2];
}

std::string compareWithGolden(const fs::path& capture, const std::string& name) {
  const fs::path golden = sourceDir() / "tests" / "golden" / (name + ".png");
  if (!fs::exists(capture)) return "no capture " + capture.string();
  // Only the variable's presence counts, whatever its value. The missing capture is reported
  // before this, so an update cannot pass without one.
  if (std::getenv("TARNIX_UPDATE_GOLDEN")) {
    fs::create_directories(golden.parent_path());
    fs::copy_file(capture, golden, fs::copy_options::overwrite_existing);
    return {};
  }
  if (!fs::exists(golden)) {
    return "no golden " + golden.string() + " (TARNIX_UPDATE_GOLDEN=1 makes it; review it first)";
  }
  const Image a = readPng(capture);
  const Image b = readPng(golden);
  // Both images are indexed with the same coordinates below, so their sizes must agree first.
  if (a.width != b.width || a.height != b.height) return "size differs from " + golden.string();
  int differing = 0;
  int firstX = -1;
  int firstY = -1;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (pixelAt(a, x, y) != pixelAt(b, x, y)) {
        // The scan goes row by row, so the position kept is the leftmost difference of the topmost
        // differing row.
        if (differing++ == 0) {
          firstX = x;
          firstY = y;
        }
      }
    }
  }
  if (differing == 0) return {};
  return std::to_string(differing) + " pixels differ from " + golden.string() + ", first at (" +
         std::to_string(firstX) + ", " + std::to_string(firstY) + ")";
}

}  // namespace e2e
