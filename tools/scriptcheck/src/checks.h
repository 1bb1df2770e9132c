#pragma once

// What the checks of a script share: the text helpers that compare the way the installer
// compares, the script's sections, items, variables and install types as they are read, and
// the context that every check reads and reports through. Rows count from 0, lines from 1; a
// row of -1 means the whole file.

#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "scriptcheck/cd_files.h"
#include "scriptcheck/findings.h"

namespace scriptcheck {

constexpr std::size_t kFieldChars = 79;
constexpr std::size_t kArguments = 6;

inline char lowerChar(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

inline std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerChar(c);
  return out;
}

inline std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

inline bool startsNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lowerChar(text[i]) != lowerChar(prefix[i])) return false;
  }
  return true;
}

inline bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && startsNoCase(a, b);
}

inline std::string q(std::string_view s) {
  return '"' + std::string(s) + '"';
}

inline std::string firstWord(std::string_view s) {
  return std::string(s.substr(0, s.find(' ')));
}

inline std::string plural(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The installer's decimal conversion (leading blanks, a sign, digits up to the first
// non-digit), and whether there was a number at all.
struct Number {
  bool present = false;
  int64_t value = 0;
};

inline Number readNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  Number n;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    n.present = true;
    if (n.value < INT_MAX) n.value = n.value * 10 + (s[i] - '0');
  }
  if (negative) n.value = -n.value;
  return n;
}

inline bool isDirectorySeparator(char c) {
  return c == '\\' || c == '/';
}

enum class Kind { kMenu, kDialog, kText };

inline const char* kindName(Kind k) {
  switch (k) {
    case Kind::kMenu:
      return "menu";
    case Kind::kDialog:
      return "dialog";
    case Kind::kText:
      return "text topic";
  }
  return "";
}

inline const char* closingLine(Kind k) {
  switch (k) {
    case Kind::kMenu:
      return "#endmenu";
    case Kind::kDialog:
      return "#enddialog";
    case Kind::kText:
      return "#endtext";
  }
  return "";
}

struct Section {
  Kind kind = Kind::kMenu;
  int header = 0;
  int end = -1;        // the closing line, or -1 when it is missing
  int contentEnd = 0;  // one past the last content row
  std::string name;    // menus and topics: the first word; dialogs: the whole rest
};

struct Item {
  int row = 0;
  std::string word;  // upper case
  std::array<std::string, kArguments> args;
};

struct Variable {
  std::string name;
  std::string value;
  int row = 0;
};

struct InstallType {
  std::string name;
  std::string listFile;
  int row = 0;
};

struct CheckContext {
  CheckContext(const std::vector<std::string>& scriptRows, const std::string& scriptFile,
               const CdFiles* cdFiles, Findings& out)
      : rows(scriptRows),
        file(scriptFile),
        cd(cdFiles),
        findings(out),
        owner(scriptRows.size(), -1) {}

  const std::vector<std::string>& rows;
  const std::string& file;
  const CdFiles* cd;
  Findings& findings;
  std::vector<int> owner;  // the section of each row (header and closing line included), or -1
  std::vector<Section> sections;
  std::vector<Item> items;
  std::map<std::string, int> firstUse;  // command word -> row of its first item
  std::vector<Variable> variables;
  std::vector<InstallType> types;
  std::map<std::string, int> settingRow;  // key -> the row the installer reads it from

  void error(int row, std::string message) { findings.error(file, row + 1, std::move(message)); }
  void warning(int row, std::string message) {
    findings.warning(file, row + 1, std::move(message));
  }

  bool used(const char* word) const { return firstUse.count(word) > 0; }
  int useRow(const char* word) const { return used(word) ? firstUse.at(word) : -1; }
  // The first item that uses any of the words, as the place to report what they need.
  int firstUseOf(std::initializer_list<const char*> words, std::string* which = nullptr) const;

  std::string sectionText(const Section& s) const;
  const Section* sectionAt(int row) const;

  // A text of a table with a fixed width: the installer keeps what fits.
  void cutField(int row, std::string& text, const std::string& what, std::size_t limit);
  const Variable* findVariable(std::string_view name) const;
  const InstallType* findType(std::string_view name) const;
  // "{name}" in a text the installer substitutes: a name no variable has stays as written.
  void checkReferencesInText(int r, std::string_view text);
  // A menu or topic header found by a prefix search; an exact one further down is shadowed.
  int findByPrefix(Kind kind, const std::string& name) const;

  // The value of a setting the checks found, and its row (-1 when it is missing).
  std::string settingValue(const char* key) const;
  int settingLine(const char* key) const;
};

// The checks in the order they run: the first four read the tables that the others use.
void readSections(CheckContext& ctx);
void readVariables(CheckContext& ctx);
void readInstallTypes(CheckContext& ctx);
void readMenus(CheckContext& ctx);
void checkDialogBlocks(CheckContext& ctx);
void checkTextTopics(CheckContext& ctx);
void checkMisspeltMarkers(CheckContext& ctx);
void checkReferences(CheckContext& ctx);
void checkSettings(CheckContext& ctx);
void checkPageBreaks(CheckContext& ctx);
// Only with a CD to look on.
void checkCdFiles(CheckContext& ctx);

}  // namespace scriptcheck
