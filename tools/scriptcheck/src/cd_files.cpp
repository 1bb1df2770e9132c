/*
 * Looks up DOS paths of the CD drive in a host directory that stands in for the CD. Opening binds
 * that directory to one drive letter in a drive table; both finding one path and matching a
 * pattern parse the DOS path first and then resolve it through that table. Paths that name another
 * drive are told apart from paths that are not found. Reading works on the host paths these
 * lookups return.
 */
#include "scriptcheck/cd_files.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "machine/config.h"

namespace scriptcheck {

base::Expected<CdFiles> CdFiles::open(const std::string& directory, char cdLetter) {
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::absolute(directory, ec);
  if (ec || !std::filesystem::is_directory(root, ec)) {
    return base::Error{"--cd " + directory + ": not a directory"};
  }
  // The drive comparisons below upper-case only the path's letter, so the stored one must be upper
  // case already.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(cdLetter)));
  if (letter < 'A' || letter > 'Z') {
    return base::Error{std::string("the CD drive letter '") + cdLetter + "' is not A to Z"};
  }
  machine::MachineConfig config;
  config.cdDrive = letter;
  config.drive(letter).hostRoot = root.lexically_normal().string();
  return CdFiles(machine::DriveTable(config), root.lexically_normal().string(), letter);
}

CdFiles::CdFiles(machine::DriveTable drives, std::string root, char letter)
    : drives_(std::move(drives)), root_(std::move(root)), letter_(letter) {}

std::optional<machine::DosPath> CdFiles::parse(std::string_view dosPath, bool wildcards) const {
  // One empty component list for each of the 26 drive letters.
  static const std::array<std::vector<std::string>, 26> kAtRoots{};
  // The drive number counts from 1, so the letter D gives 4.
  const machine::ParsedPath parsed =
      machine::parseDosPath(dosPath, letter_ - 'A' + 1, kAtRoots, wildcards);
  if (parsed.error != machine::PathError::kNone) return std::nullopt;
  return parsed.path;
}

CdFiles::Found CdFiles::find(std::string_view dosPath) const {
  Found found;
  if (dosPath.size() >= 2 && dosPath[1] == ':' &&
      std::toupper(static_cast<unsigned char>(dosPath[0])) != letter_) {
    found.where = Where::kElsewhere;
    return found;
  }
  const std::optional<machine::DosPath> path = parse(dosPath, false);
  // A path that does not parse and one that resolves to nothing both return the untouched default
  // result.
  if (!path) return found;
  const machine::Resolution r = drives_.resolve(*path);
  if (r.lookup != machine::Lookup::kFound) return found;
  found.where = Where::kFound;
  found.hostPath = r.hostPath;
  found.directory = r.isDirectory;
  return found;
}

std::vector<std::string> CdFiles::match(std::string_view dosPattern, bool* elsewhere) const {
  if (elsewhere != nullptr) *elsewhere = false;
  std::vector<std::string> out;
  if (dosPattern.size() >= 2 && dosPattern[1] == ':' &&
      std::toupper(static_cast<unsigned char>(dosPattern[0])) != letter_) {
    if (elsewhere != nullptr) *elsewhere = true;
    return out;
  }
  const std::optional<machine::DosPath> path = parse(dosPattern, true);
  // The root alone has no last component to serve as the pattern, and back() needs one.
  if (!path || path->components.empty()) return out;
  // Only the last component may select by wildcard; the part before it must resolve to one
  // existing directory.
  const machine::Resolution dir = drives_.resolve(path->parent());
  if (dir.lookup != machine::Lookup::kFound || !dir.isDirectory) return out;
  const std::string& pattern = path->components.back();
  for (const auto& entry : drives_.list(dir.hostPath, path->drive)) {
    if (entry.directory || entry.hidden) continue;
    if (machine::matchesWildcard(pattern, entry.dosName)) {
      out.push_back((std::filesystem::path(dir.hostPath) / entry.hostName).string());
    }
  }
  return out;
}

std::optional<std::vector<uint8_t>> CdFiles::read(const std::string& hostPath) const {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace scriptcheck
