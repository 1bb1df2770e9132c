/*
 * Does the byte work behind the scrtool commands: finding the key phrase, scrambling or
 * unscrambling a buffer, and counting or repairing line ends. The functions do not call one
 * another except that withCrLf sizes its result with countBareLineFeeds, so the caller decides the
 * order. Line ends have to be handled on plain bytes, before transform scrambles them.
 */
#include "scrtool/scrtool.h"

#include <filesystem>
#include <string_view>

#include "machine/config.h"
#include "screenlib/scr.h"
#include "tools/file_io.h"

namespace scrtool {

// The file is read the way the installer reads it, but without the full load's first-use
// set-up: scrambling a script must not create the installer's drive directories on a
// publisher's machine.
base::Expected<std::string> configuredKeyPhrase() {
  const machine::ConfigContext context = machine::hostContext();
  machine::MachineConfig config = machine::defaultConfig(context);
  const std::string file = machine::configFilePath(context);
  if (!file.empty() && std::filesystem::exists(file)) {
    auto text = tools::readFile(file);
    if (!text) return text.error();
    const std::string_view view(reinterpret_cast<const char*>(text->data()), text->size());
    if (auto status = machine::applyConfigText(config, view, file); !status) {
      return status.error();
    }
  }
  return config.scramblerKey;
}

// Works in place on state the screen library keeps between calls: reset and init come first, then
// the key, then the coding. Both ways out call scrOff. When the key is refused, bytes is left
// unchanged.
base::Status transform(std::vector<uint8_t>& bytes, Direction direction,
                       const std::string& phrase) {
  scrResetForTest();
  scrInit();
  // scrSetKey gets a C string, which ends at the first NUL. Without the find, a phrase of "ab", a
  // NUL and "cd" would be taken as just "ab".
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

std::size_t countBareLineFeeds(const std::vector<uint8_t>& bytes) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // i == 0 is tested first so that bytes[i - 1] is not read before the start. Two line feeds in
    // a row count as two.
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) ++n;
  }
  return n;
}

std::vector<uint8_t> withCrLf(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  // One byte is added per bare line feed, so this is the exact final size: "a\nb\r\n" has 5 bytes
  // and one bare line feed, and becomes the 6 bytes "a\r\nb\r\n".
  out.reserve(bytes.size() + countBareLineFeeds(bytes));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out.push_back('\r');
    out.push_back(bytes[i]);
  }
  return out;
}

}  // namespace scrtool
