/*
 * Loads a text file into a table of fixed-size rows and answers lookups of settings, menus,
 * topics, variables and install types from the script's table. LoadScript has to fill scriptLines
 * first; ParseVariables, ParseInstallTypes and CountPageBreaks then scan those rows, and GetName
 * combines a row with the parsed tables when it replaces a {name}. Rows keep their line end, so
 * textLength is used where it must not count. Text results come back in static buffers, and a
 * missing setting or menu ends the program through stopInstaller.
 */
#include "script/script.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "pc/backend.h"
#include "pc/dos.h"
#include "screenlib/dos.h"
#include "screenlib/scr.h"
#include "script/shutdown.h"

LineTable scriptLines;
LineTable viewerLines;
std::array<Variable, kMaxVariables> variables;
int variableCount = 0;
std::array<InstallType, kMaxInstallTypes> installTypes;
int installTypeCount = 0;
int pageBreakCount = 0;

namespace {

// The name the script was loaded from, for the messages of the table limits.
base::FixedText<79> scriptFileName("install.scr");

// GetNameFromScript, GetName and GetVariable have one buffer each: the next call of the same
// function overwrites the text behind the pointer it returned before, so a caller that needs two
// results has to copy the first.
char nameFromScriptResult[kLineBytes];
char getNameResult[kNameResultChars + 1];
char variableResult[kVariableResultChars + 1];

const char* scriptRow(int i) {
  return scriptLines.rows[i].data();
}

void clearTable(LineTable& table) {
  for (auto& row : table.rows) row.fill('\0');
  table.count = 0;
}

// Case folding of the C locale, which the installer runs in: only A to Z. Inline, since every
// frame of the progress screen looks its topic up through the script with it.
char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The length of a stored row without its line end.
std::size_t textLength(const char* row) {
  std::size_t n = std::strlen(row);
  if (n > 0 && row[n - 1] == '\n') --n;
  return n;
}

}  // namespace

bool startsWithIgnoreCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    if (*text == '\0') return false;
    if (lowerAscii(*text) != lowerAscii(*prefix)) return false;
  }
  return true;
}

bool equalsIgnoreCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (lowerAscii(*a) != lowerAscii(*b)) return false;
  }
  // The loop ends when either text runs out, so this holds only when both end together: "FULL"
  // against "FULLER" compares the terminator with 'E' here.
  return *a == *b;
}

int parseDecimal(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  int sign = 1;
  if (*text == '-' || *text == '+') {
    if (*text == '-') sign = -1;
    ++text;
  }
  // Further digits are ignored once the value has nine of them: "1234567890" gives 123456789, so
  // the result fits an int with either sign.
  long value = 0;
  while (*text >= '0' && *text <= '9') {
    // Numbers of a script are small; clamping keeps a wild one from overflowing.
    if (value < 100000000) value = value * 10 + (*text - '0');
    ++text;
  }
  return static_cast<int>(sign * value);
}

int LoadScript(const char* fileName, LineTable& table, int descramble, LineOverflow overflow) {
  if (dosFileMissing(fileName)) {
    stopInstaller(255, "\n\aERROR: Unable to open %s\n", fileName);
  }
  // The messages about table limits speak of the script, so loading the viewer's table leaves this
  // name alone.
  if (&table == &scriptLines) scriptFileName.assign(fileName);
  const int handle = pc::dos::open(fileName, pc::dos::OpenMode::kRead);
  if (handle < 0) stopInstaller(255, "\n\aERROR: Unable to open %s\n", fileName);
  const int64_t end = pc::dos::seek(handle, 0, pc::dos::SeekFrom::kEnd);
  pc::dos::seek(handle, 0, pc::dos::SeekFrom::kStart);
  const uint32_t length = end > 0 ? static_cast<uint32_t>(end) : 0;
  auto* buffer = static_cast<uint8_t*>(AllocateOrExit(length + 100));
  uint32_t got = 0;
  // A read may return fewer bytes than asked for, so the loop goes on until the file is complete.
  // An error or an early end leaves got short, and just those bytes are parsed.
  while (got < length) {
    const int32_t n = pc::dos::read(handle, buffer + got, length - got);
    if (n <= 0) break;
    got += static_cast<uint32_t>(n);
  }
  pc::dos::close(handle);
  if (descramble == 1) scrDecode(buffer, got);

  clearTable(table);
  char line[kLineBytes];
  std::size_t lineLength = 0;
  for (uint32_t i = 0; i < got; ++i) {
    const char byte = static_cast<char>(buffer[i]);
    if (byte == '\r') {
      if (table.count == kLineRows) {
        if (overflow == LineOverflow::kKeepFirst) break;
        std::free(buffer);
        stopInstaller(255, "%s: line %d: more than %d lines\n", fileName, table.count + 1,
                      kLineRows);
      }
      for (std::size_t k = 0; k < lineLength; ++k) {
        if (line[k] == '\t') line[k] = ' ';
      }
      // The length is at most 158 here, so the line end and the terminator take at most bytes 158
      // and 159, the last two of a row.
      line[lineLength++] = '\n';
      line[lineLength] = '\0';
      auto& row = table.rows[table.count];
      row.fill('\0');
      std::memcpy(row.data(), line, lineLength + 1);
      lineLength = 0;
      ++i;  // the line feed expected after the carriage return
      ++table.count;
    } else {
      if (lineLength == static_cast<std::size_t>(kLineChars)) {
        line[lineLength] = '\0';
        std::free(buffer);
        stopInstaller(255, "This line is about to exceed %d chars\n%s\n", kLineBytes, line);
      }
      // A NUL byte is dropped, since it would end the stored text early for every routine that
      // reads the row as a string.
      if (byte != '\0') line[lineLength++] = byte;
    }
  }
  std::free(buffer);
  return table.count;
}

void ParseVariables() {
  variableCount = 0;
  for (int i = 0; i < scriptLines.count; ++i) {
    const char* row = scriptRow(i);
    if (!startsWithIgnoreCase(row, "#set ")) continue;
    if (variableCount == kMaxVariables) {
      stopInstaller(255, "%s: line %d: more than %d variables (#set lines)\n",
                    scriptFileName.c_str(), i + 1, kMaxVariables);
    }
    const char* text = row + 5;
    // The matched prefix is five characters long, so the subtraction cannot go below zero. "#set
    // DIR=C:\GAME" leaves "DIR=C:\GAME", split at the first "=", so a value may hold further ones.
    // Blanks beside the "=" stay part of the name or the value.
    const std::size_t length = textLength(row) - 5;
    const char* equals = static_cast<const char*>(std::memchr(text, '=', length));
    Variable& v = variables[variableCount++];
    // A "#set" line without "=" names a variable with an empty value.
    const std::size_t nameLength = equals ? static_cast<std::size_t>(equals - text) : length;
    v.name.assign(std::string_view(text, nameLength));
    if (equals) {
      v.value.assign(std::string_view(equals + 1, length - nameLength - 1));
    } else {
      v.value.clear();
    }
  }
}

namespace {

// The next blank-separated field of a "#type" line, from `p`; stops at the line end.
const char* takeField(const char* p, std::string_view& field) {
  const char* start = p;
  while (*p && *p != ' ' && *p != '\n') ++p;
  field = std::string_view(start, static_cast<std::size_t>(p - start));
  return p;
}

// Skips the blanks after a field and the introducer character that precedes the next one.
const char* skipToNextField(const char* p) {
  while (*p == ' ') ++p;
  if (*p && *p != '\n') ++p;
  return p;
}

}  // namespace

void ParseInstallTypes() {
  installTypeCount = 0;
  for (int i = 0; i < scriptLines.count; ++i) {
    const char* row = scriptRow(i);
    if (!startsWithIgnoreCase(row, "#type ")) continue;
    if (installTypeCount == kMaxInstallTypes) {
      stopInstaller(255, "%s: line %d: more than %d install types (#type lines)\n",
                    scriptFileName.c_str(), i + 1, kMaxInstallTypes);
    }
    InstallType& t = installTypes[installTypeCount++];
    std::string_view field;
    // "#type A /Full /full.lst /20" gives the name A, the title Full, the list file full.lst and
    // the size 20. Neither helper steps past the line end, so a line that stops early leaves its
    // remaining fields empty and its size 0.
    const char* p = takeField(row + 6, field);
    t.name.assign(field);
    p = takeField(skipToNextField(p), field);
    t.title.assign(field);
    p = takeField(skipToNextField(p), field);
    t.listFile.assign(field);
    takeField(skipToNextField(p), field);
    base::FixedText<kSizeFieldChars> size(field);
    t.sizeMegabytes = parseDecimal(size.c_str());
  }
}

void CountPageBreaks() {
  pageBreakCount = 0;
  for (int i = 0; i < scriptLines.count; ++i) {
    if (startsWithIgnoreCase(scriptRow(i), "<NEXT>")) ++pageBreakCount;
  }
}

namespace {

// The row of the first line that begins with `key`, or -1.
int settingRow(const char* key) {
  const std::size_t keyLength = std::strlen(key);
  for (int i = 0; i < scriptLines.count; ++i) {
    const char* row = scriptRow(i);
    // Most rows differ in their first character; their length is only needed for the one found.
    if (!startsWithIgnoreCase(row, key)) continue;
    // A key that itself ends in a line end could match a row whose text without it is one
    // character shorter than the key; the unsigned subtraction in GetNameFromScript would then
    // wrap.
    if (textLength(row) < keyLength) continue;
    return i;
  }
  return -1;
}

}  // namespace

// For the key "Length   =" the row "Length   =200" yields "200". The blanks inside a key have to
// match the script's exactly.
const char* GetNameFromScript(const char* key) {
  const int i = settingRow(key);
  if (i < 0) stopInstaller(255, "GetNameFromScript,ERROR: %s could not be found.\n", key);
  const char* row = scriptRow(i);
  const std::size_t keyLength = std::strlen(key);
  const std::size_t n = textLength(row) - keyLength;
  std::memcpy(nameFromScriptResult, row + keyLength, n);
  nameFromScriptResult[n] = '\0';
  return nameFromScriptResult;
}

int getNumberFromScript(const char* key, NumberRange range) {
  const int value = parseDecimal(GetNameFromScript(key));
  if (value >= range.lowest && value <= range.highest) return value;
  if (range.outside == OutOfRange::kStop) {
    // The row is searched again only for its number, which exists because GetNameFromScript has
    // already found the key; adding 1 makes it count from 1.
    stopInstaller(255, "%s: line %d: %s%d is outside %d to %d\n", scriptFileName.c_str(),
                  settingRow(key) + 1, key, value, range.lowest, range.highest);
  }
  return value < range.lowest ? range.lowest : range.highest;
}

int GetMenuInfo(const char* menuName, int* firstItem, char* topic) {
  base::FixedText<kLineBytes> header;
  header.format("#menu %s", menuName);
  const std::size_t headerLength = header.size();
  for (int i = 0; i < scriptLines.count; ++i) {
    const char* row = scriptRow(i);
    if (!startsWithIgnoreCase(row, header.c_str())) continue;
    *firstItem = i + 1;
    // The topic follows the name after one separator character, up to the line end.
    if (std::strlen(row) > headerLength + 2) {
      // For "#menu Main Help" the header has 10 characters and the row 15, so 15 - 10 - 1 = 4
      // characters are copied. A row without a topic leaves the caller's buffer untouched.
      const std::size_t n = std::min<std::size_t>(textLength(row) - headerLength - 1, kTopicChars);
      std::memcpy(topic, row + headerLength + 1, n);
      topic[n] = '\0';
    }
    for (int k = i + 1; k < scriptLines.count; ++k) {
      // A header on row 10 and "#endmenu" on row 14 give 14 - 11 = 3 items. The line end is part
      // of the comparison, so nothing may follow "#endmenu" on its line; when no such line comes
      // after the header the count is 0.
      if (equalsIgnoreCase(scriptRow(k), "#endmenu\n")) return k - (i + 1);
    }
    return 0;
  }
  stopInstaller(255, "GetMenuInfo, ERROR: %s could not be found.\n", header.c_str());
}

const char* GetName(int row, int cut) {
  const char* text = scriptRow(row);
  std::size_t end = std::strlen(text);
  if (cut == 1) {
    const char* caret = std::strchr(text, '^');
    if (!caret) {
      stopInstaller(1, "GetName, ERROR: Line #%d is missing the ^ sign:\n%s", row + 1, text);
    }
    end = static_cast<std::size_t>(caret - text);
  }
  base::FixedText<kNameResultChars> result;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '{') {
      const char* close = static_cast<const char*>(std::memchr(text + i + 1, '}', end - i - 1));
      if (close) {
        base::FixedText<kFieldChars> name(
            std::string_view(text + i + 1, static_cast<std::size_t>(close - (text + i + 1))));
        if (const Variable* v = findVariable(name.c_str())) {
          // A value that names an install type is shown as that type's title: with TYPE set to A
          // and type A titled Full, "{TYPE}" becomes Full. The inserted text is not scanned again,
          // so braces inside it stand as they are.
          const InstallType* type = FindInstallType(v->value.c_str());
          result.append(type ? type->title.view() : v->value.view());
          i = static_cast<std::size_t>(close - text);
          continue;
        }
      }
      // No variable of that name (or no closing brace): the brace is dropped and the name
      // stands as written.
      continue;
    }
    result.push_back(text[i]);
  }
  std::memcpy(getNameResult, result.c_str(), result.size() + 1);
  return getNameResult;
}

void PrintDosText() {
  for (int i = 0; i < scriptLines.count; ++i) {
    if (!startsWithIgnoreCase(scriptRow(i), "#text DOSText")) continue;
    for (int k = i + 1; k < scriptLines.count && !startsWithIgnoreCase(scriptRow(k), "#endtext");
         ++k) {
      pc::backend().consoleWrite(scriptRow(k));
    }
    return;
  }
}

// When two "#set" lines share a name, the first one is found and the second is never reached. The
// pointer leads into the shared table, so changes made through it last until ParseVariables runs
// again.
Variable* findVariable(const char* name) {
  for (int i = 0; i < variableCount; ++i) {
    if (equalsIgnoreCase(variables[i].name.c_str(), name)) return &variables[i];
  }
  return nullptr;
}

// An unknown name gives an empty text, which looks the same as a variable without a value.
const char* GetVariable(const char* name) {
  const Variable* v = findVariable(name);
  base::FixedText<kVariableResultChars> value(v ? v->value.view() : std::string_view());
  std::memcpy(variableResult, value.c_str(), value.size() + 1);
  return variableResult;
}

// A name that no "#set" line introduced is ignored; nothing is added to the table.
void SetVariable(const char* name, const char* value) {
  if (Variable* v = findVariable(name)) v->value.assign(value);
}

const InstallType* FindInstallType(const char* name) {
  for (int i = 0; i < installTypeCount; ++i) {
    if (equalsIgnoreCase(installTypes[i].name.c_str(), name)) return &installTypes[i];
  }
  return nullptr;
}

void resetScriptForTest() {
  clearTable(scriptLines);
  clearTable(viewerLines);
  // Zero counts are enough to empty these tables, since the lookups stop at the count and parsing
  // refills entries from the start.
  variableCount = 0;
  installTypeCount = 0;
  pageBreakCount = 0;
  scriptFileName.assign("install.scr");
}
