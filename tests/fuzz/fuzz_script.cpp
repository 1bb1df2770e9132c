// The installer script and the text viewer's files as the loader reads them from the CD, and
// every lookup the installer makes in the loaded script: settings, menus, rows with their
// variables, variables and install types, the closing text.
//
// Input: byte 0 chooses how the file is read (bit 0: scrambled, as install.scr; bit 1: into the
// viewer's table, which keeps the first 2,000 rows of a longer file); the rest is the file's
// text after unscrambling. The loader and the lookups stop the program on the faults the script
// format names (a line over 158 characters, more than 2,000 lines, 100 variables or install
// types, a setting or menu that is not there, an item without "^"); those stops are wanted, so
// such inputs are not fed to the call that would stop.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_machine.h"
#include "screenlib/scr.h"
#include "script/script.h"

namespace {

// Every lookup scans the whole table; these bound the lookups of one input, so that a long
// script is still read many times a second.
constexpr int kRowKeys = 32;
constexpr int kMenus = 8;

constexpr const char* kSettingKeys[] = {"datafiles=",
                                        "palette  =",
                                        "bitmap   =",
                                        "Font     =",
                                        "midx     =",
                                        "midy     =",
                                        "SpacingY =",
                                        "Active   =",
                                        "Install1 =",
                                        "Install2 =",
                                        "Passive  =",
                                        "Warning  =",
                                        "Text     =",
                                        "Color    =",
                                        "BoxXStart=",
                                        "BoxXEnd  =",
                                        "BoxYStart=",
                                        "BoxYEnd  =",
                                        "DownXPos =",
                                        "DownYPos =",
                                        "UpXPos   =",
                                        "UpYPos   =",
                                        "ExitX    =",
                                        "ExitY    =",
                                        "Line1=",
                                        "Line2=",
                                        "Line3=",
                                        "Line4=",
                                        "Line5=",
                                        "Line6=",
                                        "PathX    =",
                                        "PathY    =",
                                        "maxpixels=",
                                        "StartX   =",
                                        "StartY   =",
                                        "Length   =",
                                        "Hight    =",
                                        "NamePos  =",
                                        "outp_file=",
                                        "Seperator=",
                                        "AddToInstallPath=",
                                        "AddToCDROMPath=",
                                        "GuardFile="};

// The loader's own limits, walked over the bytes the way it walks them: a CR ends a line and
// takes the byte after it along; any other byte is one more character of the line.
bool LoadWouldStop(std::string_view text, LineOverflow overflow) {
  int lines = 0;
  int length = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (lines == kLineRows) return overflow == LineOverflow::kStop;
      ++lines;
      length = 0;
      ++i;
    } else {
      if (length == kLineChars) return true;
      if (text[i] != '\0') ++length;
    }
  }
  return false;
}

int RowsStartingWith(const LineTable& table, const char* prefix) {
  int n = 0;
  for (int i = 0; i < table.count; ++i) {
    if (startsWithIgnoreCase(table.rows[i].data(), prefix)) ++n;
  }
  return n;
}

std::size_t textLength(const char* row) {
  std::size_t n = std::strlen(row);
  if (n > 0 && row[n - 1] == '\n') --n;
  return n;
}

// The first row that GetNameFromScript takes for `key`, or -1.
int SettingRow(const char* key) {
  const std::size_t keyLength = std::strlen(key);
  for (int i = 0; i < scriptLines.count; ++i) {
    const char* row = scriptLines.rows[i].data();
    if (textLength(row) >= keyLength && startsWithIgnoreCase(row, key)) return i;
  }
  return -1;
}

void CheckTable(const LineTable& table) {
  if (table.count < 0 || table.count > kLineRows) __builtin_trap();
  for (int i = table.count; i < kLineRows; ++i) {
    if (table.rows[i][0] != '\0') __builtin_trap();
  }
  for (int i = 0; i < table.count; ++i) {
    const auto& row = table.rows[i];
    const void* end = std::memchr(row.data(), '\0', row.size());
    if (end == nullptr) __builtin_trap();
    const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(end) - row.data());
    // Every stored line keeps its line end and no tab or carriage return.
    if (n == 0 || n > static_cast<std::size_t>(kLineChars) + 1 || row[n - 1] != '\n') {
      __builtin_trap();
    }
    if (std::memchr(row.data(), '\t', n) != nullptr ||
        std::memchr(row.data(), '\r', n) != nullptr) {
      __builtin_trap();
    }
  }
}

void LookUpSetting(const char* key) {
  const int row = SettingRow(key);
  if (row < 0) return;
  const char* value = GetNameFromScript(key);
  const std::size_t n = std::strlen(value);
  const char* text = scriptLines.rows[row].data();
  if (n != textLength(text) - std::strlen(key) || std::memcmp(value, text + std::strlen(key), n)) {
    __builtin_trap();
  }
  (void)getNumberFromScript(key, kScreenX);
}

void LookUpMenu(std::string_view name) {
  const std::string menuName(name);
  std::string header = "#menu " + menuName;
  if (header.size() > static_cast<std::size_t>(kLineBytes)) header.resize(kLineBytes);
  if (RowsStartingWith(scriptLines, header.c_str()) == 0) return;
  int firstItem = -1;
  char topic[kTopicChars + 1] = {};
  const int items = GetMenuInfo(menuName.c_str(), &firstItem, topic);
  if (firstItem < 1 || firstItem > scriptLines.count || items < 0 ||
      firstItem + items > scriptLines.count || std::strlen(topic) > kTopicChars) {
    __builtin_trap();
  }
}

void LookUpRows() {
  for (int i = 0; i < scriptLines.count; ++i) {
    const char* whole = GetName(i, 0);
    if (std::strlen(whole) > kNameResultChars) __builtin_trap();
    if (std::strchr(scriptLines.rows[i].data(), '^') != nullptr) {
      if (std::strlen(GetName(i, 1)) > kNameResultChars) __builtin_trap();
    }
  }
  if (scriptLines.count < kLineRows && GetName(scriptLines.count, 0)[0] != '\0') __builtin_trap();
}

void LookUpTables() {
  for (int i = 0; i < variableCount; ++i) {
    const Variable& v = variables[i];
    const Variable* first = findVariable(v.name.c_str());
    if (first == nullptr || first > &v) __builtin_trap();
    if (std::string_view(GetVariable(v.name.c_str())) != first->value.view()) __builtin_trap();
  }
  for (int i = 0; i < installTypeCount; ++i) {
    const InstallType* first = FindInstallType(installTypes[i].name.c_str());
    if (first == nullptr || first > &installTypes[i]) __builtin_trap();
  }
  // Values typed by the user or read back from a settings file may be longer than a variable.
  const std::string longValue(200, 'v');
  for (int i = 0; i < variableCount; ++i) {
    const std::string name(variables[i].name.view());
    SetVariable(name.c_str(), longValue.c_str());
    if (std::strlen(GetVariable(name.c_str())) > kFieldChars) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool scrambled = (data[0] & 1) != 0;
  const bool viewer = (data[0] & 2) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const LineOverflow overflow = viewer ? LineOverflow::kKeepFirst : LineOverflow::kStop;
  if (LoadWouldStop(text, overflow)) return 0;

  // Every table the loader and the parsers fill is rebuilt from the file, so no reset is needed.
  fuzz_support::startMachine();
  scrResetForTest();
  std::vector<uint8_t> bytes(text.begin(), text.end());
  if (scrambled) {
    scrInit();
    scrSetKey("KORVADENT");
    scrEncode(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  fuzz_support::writeFile('D', "INSTALL.SCR", bytes);

  LineTable& table = viewer ? viewerLines : scriptLines;
  const int count = LoadScript("INSTALL.SCR", table, scrambled ? 1 : 0, overflow);
  if (count != table.count) __builtin_trap();
  CheckTable(table);
  if (viewer) return 0;

  if (RowsStartingWith(scriptLines, "#set ") > kMaxVariables ||
      RowsStartingWith(scriptLines, "#type ") > kMaxInstallTypes) {
    return 0;
  }
  ParseVariables();
  ParseInstallTypes();
  CountPageBreaks();
  if (pageBreakCount > scriptLines.count) __builtin_trap();

  for (const char* key : kSettingKeys) LookUpSetting(key);
  // Keys as a script's author may write them: each row up to and including its first "=".
  for (int i = 0, keys = 0; i < scriptLines.count && keys < kRowKeys; ++i) {
    const std::string_view row(scriptLines.rows[i].data());
    const std::size_t equals = row.find('=');
    if (equals == std::string_view::npos) continue;
    ++keys;
    LookUpSetting(std::string(row.substr(0, equals + 1)).c_str());
  }
  LookUpMenu("main");
  for (int i = 0, menus = 0; i < scriptLines.count && menus < kMenus; ++i) {
    const char* row = scriptLines.rows[i].data();
    if (!startsWithIgnoreCase(row, "#menu ")) continue;
    ++menus;
    const std::string_view rest(row + 6, textLength(row) - 6);
    LookUpMenu(rest);
    LookUpMenu(rest.substr(0, rest.find(' ')));
  }
  LookUpRows();

  PrintDosText();
  std::size_t stored = 0;
  for (int i = 0; i < scriptLines.count; ++i) stored += std::strlen(scriptLines.rows[i].data());
  if (fuzz_support::consoleBytes() > stored) __builtin_trap();

  LookUpTables();
  return 0;
}
