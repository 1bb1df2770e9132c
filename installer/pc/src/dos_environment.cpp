/*
 * Keeps the DOS environment as a list of NAME=value strings in dosState, matching names without
 * regard to ASCII case.
 */
#include "dos_state.h"

namespace pc::dos {

using namespace detail;

namespace {

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string getEnv(std::string_view name) {
  for (const std::string& e : dosState.environment) {
    const std::size_t eq = e.find('=');
    if (sameName(std::string_view(e).substr(0, eq), name)) return e.substr(eq + 1);
  }
  return {};
}

void putEnv(std::string_view assignment) {
  const std::size_t eq = assignment.find('=');
  // Text without an equals sign, or with nothing before it, is ignored.
  if (eq == std::string_view::npos || eq == 0) return;
  const std::string_view name = assignment.substr(0, eq);
  // Old entries go first, whatever their case, so one name never has two values. "TEMP=" therefore
  // just removes TEMP, and getEnv then returns an empty string.
  std::erase_if(dosState.environment, [&](const std::string& e) {
    return sameName(std::string_view(e).substr(0, e.find('=')), name);
  });
  if (eq + 1 < assignment.size()) dosState.environment.emplace_back(assignment);
}

std::vector<std::string> environment() {
  return dosState.environment;
}

}  // namespace pc::dos
