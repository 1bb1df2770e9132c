/*
 * Measures what an installation will need and compares it with the free space on the destination
 * drive. CheckFreeSpace finds the list of the chosen install type, has MeasureFileList add up its
 * lines, and adds the files the installer writes itself. Measuring also fills exclusionList, which
 * IsExcluded consults here and during copying, so a list has to be measured before its files are
 * copied.
 */
#include "engine/file_list.h"

#include <cctype>
#include <string>

#include "engine/archive_loading.h"
#include "engine/install_files.h"
#include "engine/list_lines.h"
#include "engine/settings_file.h"
#include "engine/shortcuts.h"
#include "engine/ui.h"
#include "pc/dos.h"
#include "screenlib/dos.h"
#include "script/script.h"
#include "script/shutdown.h"
#include "script/values.h"

ExclusionList exclusionList;

namespace {

void addExcludedName(std::string_view name, const char* listPath, int lineNumber) {
  if (exclusionList.count == kMaxExcludedNames) {
    // Dropping a name would copy a file the list means to keep out.
    stopInstaller(255, "%s: line %d: more than %d excluded names (! lines)\n", listPath, lineNumber,
                  kMaxExcludedNames);
  }
  exclusionList.names[exclusionList.count++].assign(name);
}

uint32_t sumPlainFiles(std::string_view pattern) {
  const std::string text(pattern);
  uint32_t total = 0;
  pc::dos::FindState state;
  pc::dos::FindData found;
  for (bool more = pc::dos::findFirst(text, 0, state, found); more;
       more = pc::dos::findNext(state, found)) {
    // The OR rounds a size up to the last byte of its cluster: with a mask of 4095, a file of 5000
    // bytes counts as 8191. With a mask of 0 the plain size is added.
    if (!IsExcluded(found.name)) total += found.size | allocationMask;
  }
  return total;
}

uint32_t sumArchiveLine(std::string_view body) {
  // Set before the archive is opened, so that an archive error ends the run through stopInstaller.
  useInstallerArchiveStops();
  std::string_view rest = body.substr(body.empty() ? 0 : 1);
  const std::string archive(takeToken(rest));
  const base::FixedText<49> memberPattern(takeToken(rest));
  const int32_t handle = OpenArchive(archive.c_str());
  const uint32_t sum = SumArchiveMembers(handle, memberPattern.c_str());
  CloseArchive(handle);
  return sum;
}

}  // namespace

uint32_t MeasureFileList(const char* listPath) {
  // Cleared even when the list cannot be opened, so names from an earlier list do not linger.
  exclusionList.count = 0;
  uint32_t total = 0;
  TextLineReader list;
  if (!list.open(listPath)) return 0;
  char line[kListLineBytes];
  for (int lineNumber = 1; list.next(line); ++lineNumber) {
    const std::string_view body = lineBody(line);
    switch (line[0]) {
      case '~':
        break;
      case '!':
        addExcludedName(body.substr(body.empty() ? 0 : 1), listPath, lineNumber);
        break;
      case '#':
        total += sumArchiveLine(body);
        break;
      // Blank lines arrive here too, with the line end as their first character, and add nothing.
      default:
        if (!body.empty()) {
          std::string_view rest = body;
          total += sumPlainFiles(takeToken(rest));
        }
        break;
    }
  }
  return total;
}

bool IsExcluded(const char* name) {
  std::string_view bare(name);
  const std::size_t slash = bare.rfind('\\');
  // Excluded names are matched without their directory and without regard to case, so "data\A.TXT"
  // is caught by an entry "a.txt".
  if (slash != std::string_view::npos) bare.remove_prefix(slash + 1);
  const std::string text(bare);
  for (int i = 0; i < exclusionList.count; ++i) {
    if (equalsIgnoreCase(exclusionList.names[i].c_str(), text.c_str())) return true;
  }
  return false;
}

// Leaves out empty when the variable names no install type. No separator is put between the two
// parts, so dataDirectory has to bring its own.
void installTypeListPath(const char* typeVariable, base::FixedText<159>& out) {
  out.clear();
  const base::FixedText<kFieldChars> typeName(GetVariable(typeVariable));
  const InstallType* type = FindInstallType(typeName.c_str());
  if (!type) return;
  out.assign(dataDirectory.view());
  out.append(type->listFile.view());
}

uint32_t InstallerFilesBytes(const char* destination, int32_t drive) {
  return settingsFilesBytes(drive) + shortcutsBytes(destination, drive);
}

int CheckFreeSpace(const char* typeVariable, const char* pathVariable) {
  engineUi().showWaitMessage("Preparing the installation - please wait", false);

  const char* destination = GetVariable(pathVariable);
  const int letter = std::toupper(static_cast<unsigned char>(destination[0]));
  // 'C' is 67, which gives drive 3.
  const int32_t drive = letter - 64;
  const uint32_t freeKB = dosDiskFreeKB(drive);
  // The mask has to be set before anything is measured and cleared afterwards: InstallFiles
  // measures the same list again for its progress total and wants plain sizes.
  allocationMask = dosClusterMask(drive);

  // A type that names no install type needs nothing: there is no list to measure.
  base::FixedText<159> listPath;
  installTypeListPath(typeVariable, listPath);
  const uint32_t listBytes = listPath.empty() ? 0 : MeasureFileList(listPath.c_str());
  // The files the installer writes itself come after the list's and need their room as much.
  const uint32_t needKB = (listBytes + InstallerFilesBytes(destination, drive)) >> 10;
  allocationMask = 0;
  return needKB <= freeKB ? 1 : 0;
}

void resetFileListForTest() {
  exclusionList.count = 0;
}
