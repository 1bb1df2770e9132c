#include "scrtool/scrtool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>

#include "machine/config.h"
#include "screenlib/scr.h"
#include "tarnix_version.h"

namespace scrtool {

namespace {

constexpr char kUsage[] =
    "Usage: scrtool scramble IN OUT\n"
    "       scrtool unscramble IN OUT\n"
    "\n"
    "Scrambles a plain installer script into the form install reads (install.scr), or turns a\n"
    "scrambled script back into plain text. IN or OUT may be - for standard input or output.\n"
    "\n"
    "Options:\n"
    "  --key PHRASE  key phrase of the scrambler (default: the key of the [installer] section\n"
    "                of the machine configuration)\n"
    "  --help        show this text\n"
    "  --version     show the version\n";

std::string systemError() {
  return std::strerror(errno);
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};

base::Status writeAll(std::FILE* f, const std::vector<uint8_t>& bytes, const std::string& name) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    return base::Error{"cannot write " + name + ": " + systemError()};
  }
  if (std::fflush(f) != 0) return base::Error{"cannot write " + name + ": " + systemError()};
  return base::okStatus();
}

std::string temporaryName(const std::filesystem::path& out) {
  std::random_device random;
  return (out.parent_path() /
          ("." + out.filename().string() + ".scrtool-" + std::to_string(random()) + ".tmp"))
      .string();
}

// The key phrase of the machine configuration. The file is read the way the installer reads it,
// but without the full load's first-use set-up: scrambling a script must not create the
// installer's drive directories on a publisher's machine.
base::Expected<std::string> configuredKeyPhrase() {
  const machine::ConfigContext context = machine::hostContext();
  machine::MachineConfig config = machine::defaultConfig(context);
  const std::string file = machine::configFilePath(context);
  if (!file.empty() && std::filesystem::exists(file)) {
    auto text = readInput(file);
    if (!text) return text.error();
    const std::string_view view(reinterpret_cast<const char*>(text->data()), text->size());
    if (auto status = machine::applyConfigText(config, view, file); !status) {
      return status.error();
    }
  }
  return config.scramblerKey;
}

}  // namespace

base::Status transform(std::vector<uint8_t>& bytes, Direction direction,
                       const std::string& phrase) {
  scrResetForTest();
  scrInit();
  if (phrase.find('\0') != std::string::npos || scrSetKey(phrase.c_str()) != 1) {
    scrOff();
    return base::Error{
        "the key phrase cannot be used: it must be letters (a-z, A-Z) and digits only, and "
        "not only the letter a"};
  }
  const auto len = static_cast<uint32_t>(bytes.size());
  if (direction == Direction::kScramble) {
    scrEncode(bytes.data(), len);
  } else {
    scrDecode(bytes.data(), len);
  }
  scrOff();
  return base::okStatus();
}

base::Expected<std::vector<uint8_t>> readInput(const std::string& name) {
  std::unique_ptr<std::FILE, FileCloser> owned;
  std::FILE* f = stdin;
  const std::string shown = name == "-" ? "standard input" : name;
  if (name != "-") {
    owned.reset(std::fopen(name.c_str(), "rb"));
    if (!owned) return base::Error{"cannot read " + name + ": " + systemError()};
    f = owned.get();
  }
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  for (;;) {
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    bytes.insert(bytes.end(), buf, buf + n);
    if (n < sizeof buf) break;
  }
  if (std::ferror(f)) return base::Error{"cannot read " + shown + ": " + systemError()};
  return bytes;
}

base::Status writeOutput(const std::string& name, const std::vector<uint8_t>& bytes) {
  if (name == "-") return writeAll(stdout, bytes, "standard output");
  const std::filesystem::path out(name);
  std::error_code ec;
  if (std::filesystem::is_directory(out, ec)) {
    return base::Error{"cannot write " + name + ": Is a directory"};
  }
  const std::string temp = temporaryName(out);
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(temp.c_str(), "wbx"));
  if (!f) return base::Error{"cannot write " + name + ": " + systemError()};
  base::Status written = writeAll(f.get(), bytes, name);
  if (written.ok() && std::fclose(f.release()) != 0) {
    written = base::Error{"cannot write " + name + ": " + systemError()};
  }
  if (written.ok()) {
    std::filesystem::rename(temp, out, ec);
    if (ec) written = base::Error{"cannot write " + name + ": " + ec.message()};
  }
  if (!written.ok()) {
    f.reset();
    std::filesystem::remove(temp, ec);
  }
  return written;
}

int run(int argc, char** argv) {
  auto fail = [](const std::string& message, int code) {
    std::fprintf(stderr, "scrtool: %s\n", message.c_str());
    return code;
  };
  std::vector<std::string> positional;
  std::string key;
  bool keyGiven = false;
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (optionsDone || a == "-" || a.substr(0, 2) != "--") {
      positional.emplace_back(a);
    } else if (a == "--") {
      optionsDone = true;
    } else if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("scrtool %s\n", TARNIX_VERSION);
      return 0;
    } else if (a == "--key") {
      if (i + 1 >= argc) return fail("option --key needs a value\n" + std::string(kUsage), 2);
      key = argv[++i];
      keyGiven = true;
    } else if (a.substr(0, 6) == "--key=") {
      key = std::string(a.substr(6));
      keyGiven = true;
    } else {
      return fail("unknown option " + std::string(a) + "\n" + kUsage, 2);
    }
  }
  if (positional.size() != 3 || (positional[0] != "scramble" && positional[0] != "unscramble")) {
    return fail(std::string("expected scramble or unscramble with IN and OUT\n") + kUsage, 2);
  }
  const Direction direction =
      positional[0] == "scramble" ? Direction::kScramble : Direction::kUnscramble;

  if (!keyGiven) {
    auto configured = configuredKeyPhrase();
    if (!configured) return fail(configured.error().message, 1);
    key = *configured;
  }
  auto bytes = readInput(positional[1]);
  if (!bytes) return fail(bytes.error().message, 1);
  if (auto status = transform(*bytes, direction, key); !status) {
    return fail(status.error().message, 1);
  }
  if (auto status = writeOutput(positional[2], *bytes); !status) {
    return fail(status.error().message, 1);
  }
  return 0;
}

}  // namespace scrtool
