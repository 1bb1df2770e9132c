// The settings file of an earlier installation as the installer reads it back at start-up:
// variable lines with the script's separator, the cut of the install-path and CD-path suffixes,
// and the change to the source directory it names.
//
// Input: byte 0 is the separator's character code ("Seperator="), byte 1 the lengths of the
// "AddToInstallPath=" (low four bits) and "AddToCDROMPath=" (high four bits) values; the rest is
// the file. A source directory that cannot be reached keeps the program at the prompt for the
// CD until the user gives up, which ends it by design: such files are not read.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/script.h"
#include "engine/list_lines.h"
#include "engine/settings_file.h"
#include "fuzz_machine.h"
#include "pc/dos.h"
#include "screenlib/screenlib.h"

namespace {

constexpr char kSettingsFile[] = "TARNIX.CFG";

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

// The value the source-path variable ends with, through the same line reader and line parser.
std::string SourcePathAfterReading(char separator, std::size_t cdCut) {
  base::FixedText<kFieldChars> value("D:\\");
  TextLineReader reader;
  if (!reader.open(kSettingsFile)) __builtin_trap();
  char line[kListLineBytes];
  while (reader.next(line)) {
    std::string_view name, text;
    if (!ParseSettingsLine(line, separator, name, text)) continue;
    if (EqualsIgnoreCase(base::FixedText<kFieldChars>(name).c_str(), "sourcepath")) {
      value.assign(text);
    }
  }
  value.truncate(value.size() > cdCut ? value.size() - cdCut : 0);
  if (value.size() == 2) value.push_back('\\');
  return std::string(value.view());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int separator = data[0];
  const std::size_t installCut = data[1] & 15;
  const std::size_t cdCut = data[1] >> 4;

  fuzz_support::startMachine();
  screenlibResetForTest();
  ResetSettingsForTest();
  fuzz_support::writeFile('D', "SCRIPT.TXT",
                          fuzz_support::withCrLf(Script(separator, installCut, cdCut)));
  LoadScript("SCRIPT.TXT", scriptLines, 0);
  ParseVariables();
  ParseInstallTypes();
  fuzz_support::writeFile('D', kSettingsFile, std::span<const uint8_t>(data + 2, size - 2));

  // Whether the source directory can be reached is found out by going there; the machine is
  // started afresh afterwards so that the reader begins where the installer does.
  const std::string source = SourcePathAfterReading(static_cast<char>(separator), cdCut);
  const bool reachable = pc::dos::changeDirectory(source);
  fuzz_support::startMachine();
  if (!reachable) return 0;

  ReadSettingsFile();
  for (int i = 0; i < variableCount; ++i) {
    if (variables[i].value.size() > kFieldChars) __builtin_trap();
  }
  // Only the first variable of a name takes the value of its line.
  if (variables[4].value.view() != "second") __builtin_trap();
  if (std::string_view(settingsFileName.c_str()) != kSettingsFile) __builtin_trap();
  return 0;
}
