/*
 * Takes the directory text from at most kReadBytes bytes, ending at the first carriage return or
 * zero byte.
 */
#include "machine/location_file_format.h"

#include <algorithm>

namespace machine::location_file {

std::string_view directoryText(std::span<const uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                        std::min(bytes.size(), kReadBytes));
  text = text.substr(0, text.find('\r'));
  return text.substr(0, text.find('\0'));
}

}  // namespace machine::location_file
