// Outside bytes the engine reads itself: settings-file lines, file-list lines and the Windows 95
// registry file scanned for the current user.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/destination_path.h"
#include "engine/list_lines.h"
#include "engine/settings_file.h"
#include "engine/shortcuts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view user = findCurrentUser(bytes);
  if (user.size() > 159 || (!user.empty() && (user.data() < bytes.data() ||
                                              user.data() + user.size() > bytes.data() + size))) {
    __builtin_trap();
  }

  // Lines as the line reader hands them on: at most 158 characters, NUL-terminated.
  char line[kListLineBytes];
  std::size_t start = 0;
  while (start < size) {
    std::size_t n = 0;
    while (n < kListLineChars && start + n < size) {
      const char c = bytes[start + n];
      line[n++] = c;
      if (c == '\n') break;
    }
    line[n] = '\0';
    start += n;
    std::string_view name, value;
    if (parseSettingsLine(line, '=', name, value) && name.size() + value.size() > kListLineChars) {
      __builtin_trap();
    }
    std::string_view rest = lineBody(line);
    while (!rest.empty()) {
      const std::string_view token = takeToken(rest);
      leavesDestination(token);
    }
    DosPathText joined;
    joinDosPath(joined, lineBody(line), "TARNIX.PIF");
  }
  return 0;
}
