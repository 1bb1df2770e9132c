// The settings file of an earlier installation as the installer reads it back at start-up:
// variable lines with the script's separator, the cut of the install-path and CD-path suffixes,
// and the change to the source directory it names.
//
// Input: byte 0 is the separator's character code ("Seperator="), byte 1 the lengths of the
// "AddToInstallPath=" (low four bits) and "AddToCDROMPath=" (high four bits) values; the rest is
// the file. A drive-path value that leads out of the directory it names, or names a drive's
// root, stops the program by design, and so does a source directory that cannot be reached
// (the prompt for the CD waits until the user gives up): such files are not read.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/destination_path.h"
#include "engine/list_lines.h"
#include "engine/settings_file.h"
#include "fuzz_machine.h"
#include "pc/dos.h"
#include "screenlib/screenlib.h"
#include "script/script.h"

namespace {

constexpr char kSettingsFile[] = "TARNIX.CFG";
// Where the script below puts the source directory and the second variable named installpath.
constexpr std::size_t kSourcePath = 2;
constexpr int kSecondInstallPath = 4;

std::string Script(int separator, std::size_t installCut, std::size_t cdCut) {
  return "#set installpath=C:\\GAME\n"
         "#set installtype=full\n"
         "#set sourcepath=D:\\\n"
         "#set Music=On\n"
         "#set INSTALLPATH=second\n"
         "#set cmpath=\n"
         "outp_file=" +
         std::string(kSettingsFile) + "\n" + "Seperator=" + std::to_string(separator) + "\n" +
         "AddToInstallPath=" + std::string(installCut, 'x') + "\n" +
         "AddToCDROMPath=" + std::string(cdCut, '\\') + "\n";
}

// A drive-path value the reader refuses: one that leads out of the directory it names, or a
// drive's root for any variable but the source directory.
bool Refused(const Variable& v, std::string_view value) {
  if (value.size() < 2 || value[1] != ':') return false;
  std::string_view below = value.substr(2);
  while (!below.empty() && (below.front() == '\\' || below.front() == '/')) below.remove_prefix(1);
  return leavesDestination(below) ||
         (below.empty() && !equalsIgnoreCase(v.name.c_str(), "sourcepath"));
}

// Reads the file the way ReadSettingsFile does, with its own line reader and line parser, into
// a copy of the values: false when the reader would refuse a value; otherwise `source` is the
// directory it will go to.
bool ReadableFile(char separator, std::size_t installCut, std::size_t cdCut, std::string& source) {
  std::vector<base::FixedText<kFieldChars>> values;
  for (int i = 0; i < variableCount; ++i) values.emplace_back(variables[i].value.view());
  TextLineReader reader;
  if (!reader.open(kSettingsFile)) __builtin_trap();
  char line[kListLineBytes];
  while (reader.next(line)) {
    std::string_view name, text;
    if (!parseSettingsLine(line, separator, name, text)) continue;
    const base::FixedText<kFieldChars> nameText(name);
    const Variable* v = findVariable(nameText.c_str());
    if (v == nullptr) continue;
    auto& value = values[static_cast<std::size_t>(v - variables.data())];
    value.assign(text);
    if (equalsIgnoreCase(nameText.c_str(), "installpath")) {
      value.truncate(value.size() > installCut ? value.size() - installCut : 0);
    }
    if (Refused(*v, value.view())) return false;
  }
  base::FixedText<kFieldChars> directory(values[kSourcePath].view());
  directory.truncate(directory.size() > cdCut ? directory.size() - cdCut : 0);
  if (directory.size() == 2) directory.push_back('\\');
  source.assign(directory.view());
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int separator = data[0];
  const std::size_t installCut = data[1] & 15;
  const std::size_t cdCut = data[1] >> 4;

  fuzz_support::startMachine();
  screenlibResetForTest();
  resetSettingsForTest();
  fuzz_support::writeFile('D', "SCRIPT.TXT",
                          fuzz_support::withCrLf(Script(separator, installCut, cdCut)));
  LoadScript("SCRIPT.TXT", scriptLines, 0);
  ParseVariables();
  ParseInstallTypes();
  fuzz_support::writeFile('D', kSettingsFile, std::span<const uint8_t>(data + 2, size - 2));

  std::string source;
  if (!ReadableFile(static_cast<char>(separator), installCut, cdCut, source)) return 0;
  // Whether the source directory can be reached is found out by going there; the machine is
  // started afresh afterwards so that the reader begins where the installer does.
  const bool reachable = pc::dos::changeDirectory(source);
  fuzz_support::startMachine();
  if (!reachable) return 0;

  ReadSettingsFile();
  for (int i = 0; i < variableCount; ++i) {
    if (variables[i].value.size() > kFieldChars) __builtin_trap();
  }
  // Only the first variable of a name takes the value of its line.
  if (variables[kSecondInstallPath].value.view() != "second") __builtin_trap();
  if (std::string_view(settingsFileName.c_str()) != kSettingsFile) __builtin_trap();
  return 0;
}
