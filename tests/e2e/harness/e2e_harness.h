#pragma once

// End-to-end runs of the real `install` binary in the headless backend: a fixture machine with
// its own drives (a CD and a hard disk in a temporary directory), an input script, the console
// text and exit code, and captured frames compared with reviewed golden PNGs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct RunResult {
  int exitCode = -1;
  std::string console;  // what the program printed on standard output
  std::string errors;   // standard error
  bool killed = false;  // ended by the kill condition of run(), exit code 128 + SIGKILL
};

// A temporary machine: D: is the CD (cd/), C: the hard disk (c/). Removed on destruction unless
// TARNIX_KEEP_FIXTURES is set.
class FixtureMachine {
 public:
  FixtureMachine();
  ~FixtureMachine();
  FixtureMachine(const FixtureMachine&) = delete;
  FixtureMachine& operator=(const FixtureMachine&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path cd() const { return root_ / "cd"; }
  std::filesystem::path c() const { return root_ / "c"; }
  std::filesystem::path captures() const { return root_ / "captures"; }

  // Copies the sample CD image of the build tree onto the fixture's CD.
  void useSampleCd();
  // Writes a plain-text script (lines end in "\n"; written with CR LF) scrambled as INSTALL.SCR.
  void writeScript(const std::string& plainText);
  void writeFile(const std::filesystem::path& path, const std::string& bytes);
  // Extra lines for the machine configuration (e.g. "[drives]\nC.size = 100000").
  void setConfigExtra(const std::string& text) { configExtra_ = text; }
  // Whether the machine configuration maps D: to cd/ (it does unless told otherwise); without
  // it the installer finds its CD as it would with no configuration of the CD at all.
  void setCdMapped(bool mapped) { cdMapped_ = mapped; }
  // Where install is started (the fixture's root unless told otherwise).
  void setWorkingDirectory(const std::filesystem::path& directory) {
    workingDirectory_ = directory;
  }
  // An environment variable for the run in place of the harness's own or the test's (for
  // TARNIX_PC too); nullopt removes it.
  void setEnvironment(const std::string& name, std::optional<std::string> value) {
    environment_.emplace_back(name, std::move(value));
  }

  // Runs install with the DOS arguments and the input script (the text of a TARNIX_INPUT file).
  RunResult run(const std::vector<std::string>& args, const std::string& input);
  // The same, but the run is ended with SIGKILL as soon as `killWhen` (asked every few
  // milliseconds) returns true, as a power cut or a killed process would end it. The input
  // script keeps the program busy past the point of interest (a `snap` there, then a long
  // `wait` in a screen that waits for input) so that the kill lands where the test wants it.
  RunResult run(const std::vector<std::string>& args, const std::string& input,
                const std::function<bool()>& killWhen);

  // A program that runs install in its place, with these arguments before install's path and
  // its own (a tracer: {"strace", "-o", FILE}); empty runs install itself.
  void setRunUnder(std::vector<std::string> command) { runUnder_ = std::move(command); }

  std::filesystem::path configPath() const { return root_ / "machine.conf"; }

 private:
  void writeConfig();
  std::filesystem::path root_;
  std::string configExtra_;
  bool cdMapped_ = true;
  std::filesystem::path workingDirectory_;
  std::vector<std::pair<std::string, std::optional<std::string>>> environment_;
  std::vector<std::string> runUnder_;
};

// The build tree's directory of a built program (TARNIX_BINARY_DIR).
std::filesystem::path binaryDir();
std::filesystem::path sourceDir();

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel
};
Image readPng(const std::filesystem::path& path);
// The RGB colour of a pixel of a captured frame.
uint32_t pixelAt(const Image& image, int x, int y);

// Compares a capture with tests/golden/NAME.png; with TARNIX_UPDATE_GOLDEN=1 the capture
// replaces the golden instead (review the new file before committing it). Returns an empty
// string when they match, else what differs.
std::string compareWithGolden(const std::filesystem::path& capture, const std::string& name);

std::string readFile(const std::filesystem::path& path);

// Bytes that differ from file to file (by seed) and compress a little, as game data does; the
// same size and seed always give the same bytes.
std::string gameBytes(std::size_t size, uint32_t seed);

}  // namespace e2e
