#include <algorithm>
#include <cstdio>

#include "dos_state.h"

namespace pc::dos {

using namespace detail;

bool findFirst(std::string_view pattern, uint8_t attributes, FindState& state, FindData& found) {
  state = FindState{};
  const Target t = locate(pattern, true);
  if (t.error != 0) return false;
  const machine::DosPath& full = t.found.dosPath;
  if (full.isRoot()) return false;
  const std::string namePattern = full.components.back();
  const machine::DosPath parentPath = full.parent();
  const Resolution dir = dosState.drives.resolve(parentPath);
  if (dir.lookup != Lookup::kFound || !dir.isDirectory) return false;
  if (dir.imageEntry != nullptr) {
    return findFirstInImage(dir, parentPath, namePattern, attributes, state) &&
           findNext(state, found);
  }
  const int drive = full.drive;
  const uint8_t hiddenKinds = kAttrHidden | kAttrSystem | kAttrDirectory;
  auto wanted = [&](uint8_t entryAttributes) {
    return (entryAttributes & hiddenKinds & ~attributes) == 0;
  };
  auto add = [&](const std::string& name, const struct stat& st, uint8_t entryAttributes) {
    FindData data{};
    std::snprintf(data.name, sizeof data.name, "%s", name.c_str());
    data.attributes = entryAttributes;
    const machine::DosDateTime words = machine::dosDateTimeFromHost(st.st_mtime);
    data.time = words.time;
    data.date = words.date;
    data.size = S_ISDIR(st.st_mode) ? 0
                                    : static_cast<uint32_t>(std::min<uint64_t>(
                                          static_cast<uint64_t>(st.st_size), UINT32_MAX));
    state.entries.push_back(data);
  };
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
    if (::stat(host.c_str(), &st) != 0) continue;
    const uint8_t entryAttributes = attributesOf(host, st, drive, false);
    if (!wanted(entryAttributes)) continue;
    add(entry.dosName, st, entryAttributes);
  }
  return findNext(state, found);
}

bool findNext(FindState& state, FindData& found) {
  if (state.next >= state.entries.size()) return false;
  found = state.entries[state.next++];
  return true;
}

}  // namespace pc::dos
