/*
 * Joins DOS paths and stops the installer when a relative name would lead out of the directory it
 * belongs in. leavesDestination judges the name alone, refuseOutsideName reports it and ends the
 * run, and joinInside puts both in front of joinDosPath, which by itself checks nothing but
 * length.
 */
#include "engine/destination_path.h"

#include <cctype>
#include <string>

#include "script/shutdown.h"

// Drive numbers start at 1 for A, so "d:\x" gives 4; 0 means that the path has no drive letter.
int driveNumberOf(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return 0;
  const int letter = std::toupper(static_cast<unsigned char>(path[0]));
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : 0;
}

bool isDriveRoot(std::string_view directory) {
  return directory.size() == 3 && directory[1] == ':' &&
         (directory[2] == '\\' || directory[2] == '/');
}

bool joinDosPath(DosPathText& out, std::string_view directory, std::string_view name) {
  bool whole = out.assign(directory);
  const bool endsInSeparator =
      !directory.empty() && (directory.back() == '\\' || directory.back() == '/');
  // The push stands before whole in the condition, so the separator is added even after a cut, and
  // the result stays false once a part was cut.
  if (!directory.empty() && !endsInSeparator) whole = out.push_back('\\') && whole;
  return out.append(name) && whole;
}

bool leavesDestination(std::string_view relativeName) {
  if (relativeName.empty()) return false;
  if (relativeName.front() == '\\' || relativeName.front() == '/') return true;
  if (relativeName.find(':') != std::string_view::npos) return true;
  std::size_t start = 0;
  // A name such as "maps\..\x" is refused at its second component, while a single dot passes.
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

void joinInside(DosPathText& out, std::string_view directory, std::string_view name,
                std::string_view origin) {
  // The join below runs regardless, so this relies on refuseOutsideName not returning.
  if (leavesDestination(name)) refuseOutsideName(name, origin, directory);
  joinDosPath(out, directory, name);
}

void refuseOutsideName(std::string_view name, std::string_view origin,
                       std::string_view destination) {
  const std::string n(name), o(origin), d(destination);
  stopInstaller(255, "\n\aERROR: %s names \"%s\", which lies outside the destination %s.\n",
                o.c_str(), n.c_str(), d.c_str());
}
