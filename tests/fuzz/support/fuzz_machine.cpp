/*
 * Gives fuzz targets a PC made of one idle backend and a virtual DOS whose two drives are host
 * directories. Both startMachine and the file helpers reach the tree through makeTree, so
 * whichever is called first builds it. The helpers write straight to the host file system, which
 * is how files get onto D: although it is configured read-only. A restart clears the console
 * record but deletes no files and keeps the same backend, so files, video mode and palette carry
 * over from one input to the next.
 */
#include "fuzz_machine.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "machine/config.h"
#include "pc/backend.h"
#include "pc/dos.h"

namespace fuzz_support {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kConsoleKeepBytes = 1 << 20;

// The text stops growing at the cap while the count goes on, so a count larger than the text's
// size means output was cut.
struct ConsoleRecord {
  std::string text;
  uint64_t bytes = 0;
};
ConsoleRecord console;

// No window, no keys, no mouse; the clock does not matter to a reader. A key read at a text
// prompt answers Esc, as the end of the input does on the headless PC.
class IdleBackend final : public pc::Backend {
 public:
  int getVideoMode() override { return mode_; }
  void setVideoMode(int mode) override {
    mode_ = mode;
    video_.fill(0);
  }
  uint8_t* videoMemory() override { return video_.data(); }
  void presentVideo(int, int) override {}
  // Three bytes per colour; entries past the palette's end are dropped. With firstIndex 255 and
  // count 2, bytes 765 to 767 are stored and the loop stops at 768.
  void dacWrite(int firstIndex, const uint8_t* rgb, int count) override {
    for (int i = 0; i < count * 3 && firstIndex * 3 + i < static_cast<int>(dac_.size()); ++i) {
      dac_[static_cast<std::size_t>(firstIndex * 3 + i)] = rgb[i];
    }
  }
  // Bounded like dacWrite: the part of rgb that lies past the palette's end is left untouched.
  void dacRead(int firstIndex, uint8_t* rgb, int count) override {
    for (int i = 0; i < count * 3 && firstIndex * 3 + i < static_cast<int>(dac_.size()); ++i) {
      rgb[i] = dac_[static_cast<std::size_t>(firstIndex * 3 + i)];
    }
  }
  void waitRetraceStart() override {}
  void waitRetraceEnd() override {}
  void setKeyboardHandler(pc::KeyboardHandler) override {}
  int biosKeyPeek() override { return 0; }
  int biosKeyRead() override { return 0x011B; }
  bool mouseReset() override { return false; }
  void mouseSetRatio(int) override {}
  void mouseSetPosition(int, int) override {}
  int mouseButtons() override { return 0; }
  void mouseMotion(int& dx, int& dy) override { dx = dy = 0; }
  void pumpEvents() override {}
  void consoleWrite(std::string_view text) override {
    console.bytes += text.size();
    // The min keeps this unsigned subtraction from wrapping. With 1048570 bytes kept, 6 more fit;
    // at the cap, room is 0 and nothing is appended.
    const std::size_t room = kConsoleKeepBytes - std::min(kConsoleKeepBytes, console.text.size());
    console.text.append(text.substr(0, room));
  }
  int consoleReadKey() override { return 27; }
  void sleepMs(int) override {}
  void childRunning(bool) override {}

 private:
  int mode_ = pc::kModeText;
  std::array<uint8_t, pc::kScreenBytes> video_{};
  std::array<uint8_t, 768> dac_{};
};

struct Tree {
  fs::path root;
  machine::MachineConfig config;
};
// Never freed, so the exit handler can still read the root path from it.
Tree* tree = nullptr;

// Runs at exit. The DOS is reset while its directories still exist, and the error code keeps a
// failed removal from throwing.
void removeTree() {
  if (tree == nullptr) return;
  pc::dos::reset();
  std::error_code ec;
  fs::remove_all(tree->root, ec);
}

Tree& makeTree() {
  if (tree != nullptr) return *tree;
  tree = new Tree;
  std::random_device random;
  // The process id and a random number keep fuzzers running side by side out of each other's
  // trees.
  tree->root = fs::temp_directory_path() /
               ("tarnix-fuzz-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  fs::create_directories(tree->root / "c");
  fs::create_directories(tree->root / "d");
  tree->config.drive('C').hostRoot = (tree->root / "c").string();
  tree->config.drive('D').hostRoot = (tree->root / "d").string();
  tree->config.drive('D').readOnly = true;
  tree->config.cdDrive = 'D';
  tree->config.windowsDirectory.clear();
  tree->config.dosEmulator.clear();
  pc::installBackend(std::make_unique<IdleBackend>());
  std::atexit(removeTree);
  return *tree;
}

// The relative path must not begin with "/": joining an absolute path would discard the drive's
// directory and point elsewhere on the host.
fs::path hostPathOf(char drive, std::string_view relative) {
  return fs::path(hostRoot(drive)) / fs::path(std::string(relative));
}

}  // namespace

void startMachine() {
  pc::dos::init(makeTree().config);
  console.text.clear();
  console.bytes = 0;
}

void writeFile(char drive, std::string_view relative, std::span<const uint8_t> bytes) {
  writeFile(drive, relative,
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void writeFile(char drive, std::string_view relative, std::string_view bytes) {
  const fs::path path = hostPathOf(drive, relative);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out errors that buffering would otherwise hide until the stream is
  // destroyed, such as a full disk.
  if (!out.flush()) {
    // A target that cannot lay out its files finds nothing; stop loudly instead.
    std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
}

void removeFile(char drive, std::string_view relative) {
  // The error code is ignored, so removing a file that does not exist is no failure.
  std::error_code ec;
  fs::remove(hostPathOf(drive, relative), ec);
}

std::string hostRoot(char drive) {
  return makeTree().config.drive(drive).hostRoot;
}

const std::string& consoleText() {
  return console.text;
}

uint64_t consoleBytes() {
  return console.bytes;
}

// Expects bare line feeds: "a\nb" becomes "a\r\nb", but a text that already has "\r\n" would come
// out with "\r\r\n".
std::string withCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace fuzz_support
