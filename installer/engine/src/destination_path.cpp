#include "engine/destination_path.h"

#include <string>

#include "script/shutdown.h"

bool isDriveRoot(std::string_view directory) {
  return directory.size() == 3 && directory[1] == ':' &&
         (directory[2] == '\\' || directory[2] == '/');
}

bool joinDosPath(DosPathText& out, std::string_view directory, std::string_view name) {
  bool whole = out.assign(directory);
  const bool endsInSeparator =
      !directory.empty() && (directory.back() == '\\' || directory.back() == '/');
  if (!directory.empty() && !endsInSeparator) whole = out.push_back('\\') && whole;
  return out.append(name) && whole;
}

bool leavesDestination(std::string_view relativeName) {
  if (relativeName.empty()) return false;
  if (relativeName.front() == '\\' || relativeName.front() == '/') return true;
  if (relativeName.find(':') != std::string_view::npos) return true;
  std::size_t start = 0;
  while (start <= relativeName.size()) {
    std::size_t end = relativeName.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = relativeName.size();
    const std::string_view component = relativeName.substr(start, end - start);
    // Longer runs of dots go with it: Windows 95 reads "..." as two levels up.
    if (component.size() >= 2 && component.find_first_not_of('.') == std::string_view::npos) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

void refuseOutsideName(std::string_view name, std::string_view origin,
                       std::string_view destination) {
  const std::string n(name), o(origin), d(destination);
  stopInstaller(255, "\n\aERROR: %s names \"%s\", which lies outside the destination %s.\n",
                o.c_str(), n.c_str(), d.c_str());
}
