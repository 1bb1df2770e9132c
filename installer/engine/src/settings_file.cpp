/*
 * Reads the settings of an earlier installation into the script variables and writes them out
 * again for the new one. ReadSettingsFile splits lines with parseSettingsLine, refuses paths that
 * lead astray and makes the source directory current. WriteSettingsFile puts one file into the
 * directory of each drive-path variable, after an optional search of the local disks for an
 * earlier game, and settingsFilesBytes predicts the size of those files. The suffixes from the
 * script are added on writing and cut off on reading, so the two sides have to change together.
 */
#include "engine/settings_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "engine/destination_path.h"
#include "engine/list_lines.h"
#include "engine/stops.h"
#include "engine/ui.h"
#include "machine/settings_file_format.h"
#include "pc/backend.h"
#include "pc/dos.h"
#include "screenlib/crit.h"
#include "screenlib/dos.h"
#include "script/script.h"
#include "script/shutdown.h"
#include "script/values.h"

PredecessorSearch predecessor;
base::FixedText<127> settingsFileName;

namespace {

const char* settingsFileNameFromScript() {
  // Asks the script only while no name is held, so a name set by ReadSettingsFile is used again
  // for writing.
  if (settingsFileName.empty()) settingsFileName.assign(GetNameFromScript("outp_file="));
  return settingsFileName.c_str();
}

char settingsSeparator() {
  return static_cast<char>(getNumberFromScript("Seperator=", kCharacterCode));
}

// Cuts by length without comparing the text: with the suffix "\data", "C:\GAME\data" becomes
// "C:\GAME". A value no longer than the count becomes empty.
void cutEnd(Variable& v, std::size_t count) {
  const std::size_t n = v.value.size();
  v.value.truncate(n > count ? n - count : 0);
}

// The file of one drive-path variable, written whole or not at all.
void writeOneSettingsFile(const char* path, const std::string& content) {
  const int handle = pc::dos::create(path, 0);
  if (handle <= 0) stopInstaller(255, "Unable to create %s\n", path);
  const int32_t written =
      pc::dos::write(handle, content.data(), static_cast<uint32_t>(content.size()));
  pc::dos::close(handle);
  if (written != static_cast<int32_t>(content.size())) {
    // A half file would be read back at the next start as if it were the whole one.
    pc::dos::remove(path);
    stopDiskFull();
  }
}

// A drive-path value read back from the settings file, which anyone can edit, decides where the
// next installation writes (its files, its settings files, the location file the launcher's
// uninstall goes by). One that leads out of the directory it seems to name, or a whole drive,
// is refused; the source directory may be the CD's root, which is where it usually is.
void refuseHostileValue(const Variable& v) {
  std::string_view value = v.value.view();
  // Values without a drive are not paths of this kind and pass unchecked.
  if (value.size() < 2 || value[1] != ':') return;
  // The drive and the separators after it have to go first, because leavesDestination refuses a
  // colon or a leading separator and would turn down every full path. "C:\GAME\..\X" is then
  // judged as "GAME\..\X" and refused.
  std::string_view below = value.substr(2);
  while (!below.empty() && (below.front() == '\\' || below.front() == '/')) below.remove_prefix(1);
  const char* problem = nullptr;
  if (leavesDestination(below)) {
    problem = "which leads out of the directory it names";
  } else if (below.empty() && !equalsIgnoreCase(v.name.c_str(), "sourcepath")) {
    problem = "which is the root of a drive";
  }
  if (problem == nullptr) return;
  const std::string name(v.name.view()), text(value);
  stopInstaller(255, "\n\aERROR: The settings file %s gives %s the value %s, %s.\n",
                settingsFileName.c_str(), name.c_str(), text.c_str(), problem);
}

}  // namespace

// Splits a line at its first separator. Section lines, lines under three characters and lines
// without a separator give false. Name and value point into the caller's buffer, so they have to
// be copied before the next line is read into it.
bool parseSettingsLine(const char* line, char separator, std::string_view& name,
                       std::string_view& value) {
  const std::size_t length = std::strlen(line);
  if (startsWithIgnoreCase(line, machine::settings_file::kSection.data()) || length < 3)
    return false;
  const std::string_view text(line, length);
  const std::size_t end = text.find(separator);
  if (end == std::string_view::npos) return false;
  name = text.substr(0, end);
  // Repeated separators and spaces before the value are skipped, and "name=" alone gives an empty
  // value.
  std::size_t start = end;
  while (start < length && (text[start] == separator || text[start] == ' ')) ++start;
  const std::string_view body = lineBody(line);
  value = body.substr(std::min(start, body.size()));
  return true;
}

void ReadSettingsFile() {
  settingsFileName.assign(GetNameFromScript("outp_file="));
  TextLineReader file;
  // Without a settings file the variables keep their values, and no disc is asked for either.
  if (!file.open(settingsFileName.c_str())) return;
  const char separator = settingsSeparator();
  const std::size_t installCut = std::strlen(GetNameFromScript("AddToInstallPath="));
  char line[kListLineBytes];
  while (file.next(line)) {
    std::string_view name, value;
    if (!parseSettingsLine(line, separator, name, value)) continue;
    const base::FixedText<kFieldChars> nameText(name);
    Variable* v = findVariable(nameText.c_str());
    // Names that the script does not define are ignored.
    if (!v) continue;
    v->value.assign(value);
    if (equalsIgnoreCase(nameText.c_str(), "installpath")) cutEnd(*v, installCut);
    // Checked after the cut, since cutting can lay a root bare: with the suffix "\data", "C:\data"
    // shrinks to "C:" and is refused.
    refuseHostileValue(*v);
  }
  file.close();

  const std::size_t sourceCut = std::strlen(GetNameFromScript("AddToCDROMPath="));
  for (int i = 0; i < variableCount; ++i) {
    Variable& v = variables[i];
    if (!equalsIgnoreCase(v.name.c_str(), "sourcepath")) continue;
    cutEnd(v, sourceCut);
    // "D:" alone would mean the current directory of that drive, not its root.
    if (v.value.size() == 2) v.value.push_back('\\');
    // Repeats until the source directory can be entered; key 27 ends the program instead.
    while (ChangeDirectory(v.value.c_str()) == 0) {
      pc::backend().consoleWrite("\aPlease insert the original cdrom and press a key.\n");
      if (pc::backend().consoleReadKey() == 27) {
        critRemove();
        pc::backend().consoleWrite("\nQuit...\n");
        pc::terminate(255);
      }
    }
  }
}

namespace {

// What "sourcepath" records: the current directory, a bare root without its backslash, with
// the CD suffix, in lower case.
base::FixedText<kFieldChars> sourceDirectoryText() {
  char current[128];
  getCurrentDirectory(current, sizeof current);
  base::FixedText<kFieldChars> sourceText(current);
  // With the suffix "\Setup", the root "D:\" becomes "D:" and then "d:\setup", without a doubled
  // backslash. ReadSettingsFile reverses this.
  if (sourceText.size() == 3) sourceText.truncate(2);
  sourceText.append(GetNameFromScript("AddToCDROMPath="));
  for (std::size_t i = 0; i < sourceText.size(); ++i) {
    sourceText[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(sourceText[i])));
  }
  return sourceText;
}

// These variables each get a settings file in their own directory. The source directory is left
// out because the installer reads from it.
bool isDrivePathVariable(const Variable& v) {
  return v.value.size() >= 2 && v.value[1] == ':' &&
         !equalsIgnoreCase(v.name.c_str(), "sourcepath");
}

}  // namespace

// Predicts what WriteSettingsFile will put on one drive. The files differ only in which variable
// carries the install suffix, so one length serves for all of them, and it is counted once for
// each drive-path variable on that drive. A longer estimate does no harm here, a shorter one would
// let the space check pass too early.
uint32_t settingsFilesBytes(int drive) {
  const std::size_t sourceSize = sourceDirectoryText().size();
  // The predecessor's line at its longest: whether there will be one is asked later.
  std::size_t bytes = machine::settings_file::kStart.size() + std::strlen("cmpath=\r\n") +
                      decltype(PredecessorSearch::directory)::kCapacity;
  bytes += std::strlen(GetNameFromScript("AddToInstallPath="));
  bool sourceSeen = false;
  for (int k = 0; k < variableCount; ++k) {
    const Variable& v = variables[k];
    std::size_t valueSize = v.value.size();
    // Only the first "sourcepath" is counted at its new length, just as WriteSettingsFile replaces
    // only the first.
    if (!sourceSeen && equalsIgnoreCase(v.name.c_str(), "sourcepath")) {
      sourceSeen = true;
      valueSize = sourceSize;
    }
    // One byte for the separator and two for the line end: "path=C:\GAME" takes 4 + 1 + 7 + 2 =
    // 14.
    bytes += v.name.size() + 1 + valueSize + 2;
  }
  uint32_t total = 0;
  for (int i = 0; i < variableCount; ++i) {
    const Variable& v = variables[i];
    if (isDrivePathVariable(v) && driveNumberOf(v.value.view()) == drive) {
      // Rounded per file, because each file occupies clusters of its own.
      total += static_cast<uint32_t>(bytes) | allocationMask;
    }
  }
  return total;
}

void WriteSettingsFile() {
  // Taken before the search for the predecessor, which moves the current directory about.
  const base::FixedText<kFieldChars> sourceText = sourceDirectoryText();
  const char separator = settingsSeparator();

  std::string cmpathLine;
  EngineUi& ui = engineUi();
  // An answer of 0 skips the search, and the files then carry no cmpath line.
  if (ui.showDialog("#dialog scanningDialog1\n") != 0) {
    ui.showDialog("#dialog scanningDialog2\n");
    ui.showWaitMessage("Looking for Cold Meridian - please wait", true);
    FindPredecessor("merid.exe");
    if (predecessor.found) {
      ui.showDialog("#dialog scanningDialog3\n");
      cmpathLine = "cmpath=" + std::string(predecessor.directory.view()) + "\r\n";
    } else {
      ui.showDialog("#dialog scanningDialog4\n");
    }
  }

  // Done before any file is put together, so that all of them record the new source directory.
  for (int i = 0; i < variableCount; ++i) {
    if (equalsIgnoreCase(variables[i].name.c_str(), "sourcepath")) {
      variables[i].value.assign(sourceText.view());
      break;
    }
  }

  const base::FixedText<kFieldChars> addToInstallPath(GetNameFromScript("AddToInstallPath="));
  const base::FixedText<127> fileName(settingsFileNameFromScript());
  for (int i = 0; i < variableCount; ++i) {
    Variable& v = variables[i];
    if (!isDrivePathVariable(v)) continue;
    DosPathText path;
    // Stops the run if the file name from the script would lead out of the variable's directory.
    joinInside(path, v.value.view(), fileName.view(), "The setting outp_file=");

    const base::FixedText<kFieldChars> remembered(v.value.view());
    // The suffix is on this variable only while its own file is put together.
    v.value.append(addToInstallPath.view());
    std::string content = std::string(machine::settings_file::kStart) + cmpathLine;
    for (int k = 0; k < variableCount; ++k) {
      content += variables[k].name.view();
      content += separator;
      content += variables[k].value.view();
      content += "\r\n";
    }
    // Each drive-path variable gets its own value back at once, so that the files written for
    // the variables after it carry its real value.
    v.value.assign(remembered.view());
    writeOneSettingsFile(path.c_str(), content);
  }
}

void FindPredecessor(const char* programName) {
  char remembered[160];
  getCurrentDirectory(remembered, sizeof remembered);
  // After a search that found something, later runs look at the first local disk's root only
  // and keep the earlier find.
  int drive = 3;
  do {
    pc::dos::setCurrentDrive(drive);
    // Asking for the drive again shows whether the switch took effect; a drive that does not exist
    // or is not a local disk is passed over.
    if (pc::dos::currentDrive() == drive && dosIsLocalDisk(drive) == 1) {
      pc::dos::changeDirectory("\\");
      SearchTree(programName);
    }
    ++drive;
  } while (drive <= 25 && predecessor.found == 0);
  // The search leaves the current directory elsewhere, and the relative source paths of the file
  // list depend on it.
  ChangeDirectory(remembered);
}

// Searches the current directory and then the ones below it, moving the current directory along.
// The program counts as found only where "gamedata\mtmtmaps.arc" lies beneath the same directory.
// Search states are local, so a nested call does not disturb the listing of its caller.
void SearchTree(const char* programName) {
  pc::dos::FindState files;
  pc::dos::FindData found;
  for (bool more = pc::dos::findFirst(programName, 0, files, found); more;
       more = pc::dos::findNext(files, found)) {
    pc::dos::FindState maps;
    pc::dos::FindData map;
    if (pc::dos::findFirst("gamedata\\mtmtmaps.arc", 0, maps, map)) {
      char current[160];
      getCurrentDirectory(current, sizeof current);
      predecessor.directory.assign(current);
      predecessor.found = 1;
    }
  }
  // Once something is found, a call looks at its own directory only and goes no deeper.
  if (predecessor.found != 0) return;
  pc::dos::FindState entries;
  pc::dos::FindData entry;
  for (bool more = pc::dos::findFirst("*.*", pc::dos::kAttrDirectory, entries, entry); more;
       more = pc::dos::findNext(entries, entry)) {
    // Skipping names that begin with a dot keeps "." and ".." from sending the search round in
    // circles. The exact comparison also passes over directories with further attributes, such as
    // hidden ones.
    if (entry.attributes != pc::dos::kAttrDirectory || entry.name[0] == '.') continue;
    if (!pc::dos::changeDirectory(entry.name)) continue;
    SearchTree(programName);
    // Pairs with the successful change above; without it the remaining entries would be looked up
    // in the wrong directory.
    pc::dos::changeDirectory("..");
  }
}

void resetSettingsForTest() {
  predecessor = PredecessorSearch{};
  // An empty name makes the next use ask the script again.
  settingsFileName.clear();
}
