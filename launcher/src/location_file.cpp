#include "launcher/location_file.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace launcher {

PathText ParseLocationFile(const std::vector<uint8_t>& bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                        std::min(bytes.size(), kPathCapacity));
  text = text.substr(0, text.find('\r'));
  // The text ends at a zero byte as the buffer it was read into would.
  text = text.substr(0, text.find('\0'));
  // An empty file has no bytes to point at; FixedText is not to be handed a null pointer.
  PathText out;
  if (!text.empty()) out.assign(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
  }
  return out;
}

}  // namespace launcher
