#include "launcher/location_file.h"

#include <cctype>
#include <string_view>

namespace launcher {

PathText parseLocationFile(const std::vector<uint8_t>& bytes) {
  const std::string_view text = machine::location_file::directoryText(bytes);
  // An empty file has no bytes to point at; FixedText is not to be handed a null pointer.
  PathText out;
  if (!text.empty()) out.assign(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
  }
  return out;
}

}  // namespace launcher
