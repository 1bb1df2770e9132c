// DOS paths and names come from scripts, file lists and the user: the parser, the 8.3 rules and
// the wildcard matcher take any bytes. Input: a path or pattern, a newline, a host name.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/dos_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view path = input.substr(0, newline);
  const std::string_view host =
      newline == std::string_view::npos ? input : input.substr(newline + 1);
  std::array<std::vector<std::string>, 26> current{};
  current[2] = {"TARNIX", "MAPS"};
  for (bool wildcards : {false, true}) {
    const machine::ParsedPath parsed = machine::parseDosPath(path, 3, current, wildcards);
    if (parsed.error == machine::PathError::kNone) {
      if (parsed.path.drive < 1 || parsed.path.drive > 26) __builtin_trap();
      const std::string text = parsed.path.text();
      // A parsed path parses again to itself: nothing in it climbs out of the root.
      const machine::ParsedPath again = machine::parseAbsoluteDosPath(text);
      if (!wildcards && (again.error != machine::PathError::kNone || again.path.text() != text)) {
        __builtin_trap();
      }
    }
  }
  if (const auto name = machine::dosNameForHost(host)) {
    if (name->name.empty() || name->name.size() > 12) __builtin_trap();
    if (!machine::matchesWildcard("*.*", name->name)) __builtin_trap();
    if (!machine::matchesWildcard(name->name, name->name)) __builtin_trap();
  }
  machine::matchesWildcard(path, host);
  machine::dosComponent(path);
  return 0;
}
