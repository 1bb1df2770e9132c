/*
 * Runs a whole directory search at once: findFirst collects every match into the FindState, and
 * findNext then hands the entries out one by one. Changes to the directory between two calls
 * therefore do not affect a running search. Host directories and CD images differ only in how the
 * entries are gathered; filter, entry format and iteration are shared.
 */
#include <algorithm>
#include <climits>

#include "dos_state.h"

namespace pc::dos {

using namespace detail;

bool findFirst(std::string_view pattern, uint8_t attributes, FindState& state, FindData& found) {
  state = FindState{};
  const Target t = locate(pattern, true);
  if (t.error != 0) return false;
  const machine::DosPath& full = t.found.dosPath;
  // A root has no last component to serve as the pattern, and back() on an empty list is
  // undefined.
  if (full.isRoot()) return false;
  const std::string namePattern = full.components.back();
  const machine::DosPath parentPath = full.parent();
  // The pattern is split from its directory: C:\DATA\*.TXT searches C:\DATA for *.TXT. Only the
  // directory has to exist; the look-up result of the full path is not used.
  const Resolution dir = dosState.drives.resolve(parentPath);
  if (dir.lookup != Lookup::kFound || !dir.isDirectory) return false;
  if (dir.imageEntry != nullptr) {
    return findFirstInImage(dir, parentPath, namePattern, attributes, state) &&
           findNext(state, found);
  }
  const int drive = full.drive;
  auto add = [&](const std::string& name, const struct stat& st, uint8_t entryAttributes) {
    state.entries.push_back(
        searchEntry(name, entryAttributes, machine::dosDateTimeFromHost(st.st_mtime),
                    S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size)));
  };
  // A root directory has no dot entries; elsewhere they count as directories and need that
  // attribute in the request.
  if (!parentPath.isRoot() && (attributes & kAttrDirectory)) {
    struct stat st;
    for (const char* dots : {".", ".."}) {
      if (!machine::matchesWildcard(namePattern, dots)) continue;
      const std::string host =
          std::string(dots) == "." ? dir.hostPath : dosState.drives.hostPath(parentPath.parent());
      if (::stat(host.c_str(), &st) == 0) add(dots, st, kAttrDirectory);
    }
  }
  for (const auto& entry : dosState.drives.list(dir.hostPath, drive)) {
    if (!machine::matchesWildcard(namePattern, entry.dosName)) continue;
    const std::string host = dir.hostPath + "/" + entry.hostName;
    struct stat st;
    // An entry that cannot be examined, such as a dangling link, is left out and the search goes
    // on.
    if (::stat(host.c_str(), &st) != 0) continue;
    const uint8_t entryAttributes = attributesOf(host, st, drive, false);
    if (!searchWants(entryAttributes, attributes)) continue;
    add(entry.dosName, st, entryAttributes);
  }
  return findNext(state, found);
}

namespace detail {

bool searchWants(uint8_t entryAttributes, uint8_t asked) {
  // Leaves the special bits the caller did not ask for; one is enough to reject. A hidden
  // directory is skipped when only directories are asked for, while read-only and archive never
  // exclude an entry.
  return (entryAttributes & (kAttrHidden | kAttrSystem | kAttrDirectory) & ~asked) == 0;
}

FindData searchEntry(const std::string& name, uint8_t attributes, machine::DosDateTime words,
                     uint64_t sizeBytes) {
  FindData data{};
  name.copy(data.name, sizeof data.name - 1);  // 8.3 names fit; data.name ends in zeros
  data.attributes = attributes;
  data.time = words.time;
  data.date = words.date;
  data.size = (attributes & kAttrDirectory)
                  ? 0
                  : static_cast<uint32_t>(std::min<uint64_t>(sizeBytes, UINT32_MAX));
  return data;
}

}  // namespace detail

bool findNext(FindState& state, FindData& found) {
  // At the end `found` keeps its old contents, and further calls go on returning false.
  if (state.next >= state.entries.size()) return false;
  found = state.entries[state.next++];
  return true;
}

}  // namespace pc::dos
