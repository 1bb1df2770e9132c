// scrtool's input: any key phrase a publisher may give with --key and any file. A phrase that
// cannot make a key is refused with a message; any other scrambles the file so that
// unscrambling it with the same phrase gives back every byte.
//
// Input: the phrase up to the first line feed, then the file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scrtool/scrtool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  const std::string phrase(input.substr(0, newline));
  const std::vector<uint8_t> file(data + newline + 1, data + size);

  std::vector<uint8_t> bytes = file;
  const base::Status scrambled = scrtool::transform(bytes, scrtool::Direction::kScramble, phrase);
  if (!scrambled) {
    if (scrambled.error().message.empty() || bytes != file) __builtin_trap();
    return 0;
  }
  if (bytes.size() != file.size()) __builtin_trap();
  if (!scrtool::transform(bytes, scrtool::Direction::kUnscramble, phrase)) __builtin_trap();
  if (bytes != file) __builtin_trap();
  return 0;
}
