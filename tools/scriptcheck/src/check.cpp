#include "scriptcheck/check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

namespace scriptcheck {

namespace {

constexpr std::size_t kFieldChars = 79;
constexpr std::size_t kSizeFieldChars = 19;
constexpr std::size_t kTopicChars = 39;
constexpr std::size_t kCommandChars = 14;
constexpr std::size_t kArgumentChars = 39;
constexpr std::size_t kArguments = 6;
constexpr std::size_t kExecPathChars = 79;
constexpr int kMaxVariables = 100;
constexpr int kMaxInstallTypes = 100;
constexpr int kMenuSlots = 20;
constexpr int kMaxButtons = 10;
constexpr std::size_t kLabelChars = 9;
constexpr int kMaxExclusions = 150;
constexpr std::size_t kExclusionChars = 149;

char lowerChar(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerChar(c);
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool startsNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lowerChar(text[i]) != lowerChar(prefix[i])) return false;
  }
  return true;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && startsNoCase(a, b);
}

std::string q(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

std::string firstWord(std::string_view s) {
  return std::string(s.substr(0, s.find(' ')));
}

std::string plural(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The installer's decimal conversion (leading blanks, a sign, digits up to the first
// non-digit), and whether there was a number at all.
struct Number {
  bool present = false;
  int64_t value = 0;
};

Number readNumber(std::string_view s) {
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

bool isDirectorySeparator(char c) {
  return c == '\\' || c == '/';
}

enum class Kind { kMenu, kDialog, kText };

const char* kindName(Kind k) {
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

const char* closingLine(Kind k) {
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

// Where a setting is needed: always, or only when the script uses the commands that read it.
enum class Need { kAlways, kView, kInstallPath, kViewOrInstallPath, kBegin, kGuard };
enum class Value { kText, kNumber, kColour, kCharacter, kFormat };

struct SettingKey {
  const char* key;
  Need need;
  Value value;
  const char* conversions;  // for kFormat: the printf conversions the installer passes
  const char* arguments;    // for kFormat: what they stand for
};

// Every setting the installer reads with its key text, blanks included.
constexpr SettingKey kSettings[] = {
    {"datafiles=", Need::kAlways, Value::kText, "", ""},
    {"midx     =", Need::kAlways, Value::kNumber, "", ""},
    {"midy     =", Need::kAlways, Value::kNumber, "", ""},
    {"palette  =", Need::kAlways, Value::kText, "", ""},
    {"bitmap   =", Need::kAlways, Value::kText, "", ""},
    {"Active   =", Need::kAlways, Value::kColour, "", ""},
    {"Install1 =", Need::kAlways, Value::kColour, "", ""},
    {"Install2 =", Need::kAlways, Value::kColour, "", ""},
    {"Passive  =", Need::kAlways, Value::kColour, "", ""},
    {"Warning  =", Need::kAlways, Value::kColour, "", ""},
    {"Text     =", Need::kAlways, Value::kColour, "", ""},
    {"Font     =", Need::kAlways, Value::kNumber, "", ""},
    {"SpacingY =", Need::kAlways, Value::kNumber, "", ""},
    {"outp_file=", Need::kAlways, Value::kText, "", ""},
    {"Seperator=", Need::kAlways, Value::kCharacter, "", ""},
    {"AddToInstallPath=", Need::kAlways, Value::kText, "", ""},
    {"AddToCDROMPath=", Need::kAlways, Value::kText, "", ""},
    {"BoxXStart=", Need::kView, Value::kNumber, "", ""},
    {"BoxXEnd  =", Need::kView, Value::kNumber, "", ""},
    {"BoxYStart=", Need::kView, Value::kNumber, "", ""},
    {"BoxYEnd  =", Need::kView, Value::kNumber, "", ""},
    {"DownXPos =", Need::kView, Value::kNumber, "", ""},
    {"DownYPos =", Need::kView, Value::kNumber, "", ""},
    {"UpXPos   =", Need::kView, Value::kNumber, "", ""},
    {"UpYPos   =", Need::kView, Value::kNumber, "", ""},
    {"ExitX    =", Need::kViewOrInstallPath, Value::kNumber, "", ""},
    {"ExitY    =", Need::kViewOrInstallPath, Value::kNumber, "", ""},
    {"Line1=", Need::kInstallPath, Value::kFormat, "s", "one %s for the install type's title"},
    {"Line2=", Need::kInstallPath, Value::kFormat, "s", "one %s for the space needed"},
    {"Line3=", Need::kInstallPath, Value::kFormat, "cs",
     "%c for the drive letter and then %s for its free space"},
    {"Line4=", Need::kInstallPath, Value::kFormat, "", "no conversion"},
    {"Line5=", Need::kInstallPath, Value::kFormat, "", "no conversion"},
    {"Line6=", Need::kInstallPath, Value::kFormat, "", "no conversion"},
    {"PathX    =", Need::kInstallPath, Value::kNumber, "", ""},
    {"PathY    =", Need::kInstallPath, Value::kNumber, "", ""},
    {"maxpixels=", Need::kInstallPath, Value::kNumber, "", ""},
    {"NamePos  =", Need::kBegin, Value::kNumber, "", ""},
    {"StartX   =", Need::kBegin, Value::kNumber, "", ""},
    {"StartY   =", Need::kBegin, Value::kNumber, "", ""},
    {"Length   =", Need::kBegin, Value::kNumber, "", ""},
    {"Hight    =", Need::kBegin, Value::kNumber, "", ""},
    {"Color    =", Need::kBegin, Value::kColour, "", ""},
    {"GuardFile=", Need::kGuard, Value::kText, "", ""},
};

const std::array<const char*, 12> kCommands = {"BEGIN",      "MENU",     "RETURN", "SET",
                                               "SET_RETURN", "EXEC",     "VIEW",   "INSTALLPATH",
                                               "GUARDON",    "GUARDOFF", "QUIT",   "QUIT_NOW"};

// How many arguments each command reads; words after them are not used.
std::size_t argumentsUsed(const std::string& word) {
  if (word == "MENU" || word == "VIEW") return 1;
  if (word == "SET" || word == "SET_RETURN" || word == "EXEC" || word == "INSTALLPATH") return 2;
  if (word == "BEGIN") return 6;
  return 0;
}

// The printf conversions of a format, "%%" left out; '?' for one the check does not know.
std::string conversionsOf(std::string_view format) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    if (i < format.size() && format[i] == '%') continue;
    while (i < format.size() &&
           std::string_view("-+ #0123456789.").find(format[i]) != std::string_view::npos) {
      ++i;
    }
    const char c = i < format.size() ? format[i] : '?';
    out.push_back(c == 's' || c == 'c' ? c : '?');
  }
  return out;
}

class Checker {
 public:
  Checker(const std::vector<std::string>& rows, const std::string& file, const CdFiles* cd,
          Findings& findings)
      : rows_(rows), file_(file), cd_(cd), out_(findings), owner_(rows.size(), -1) {}

  void run() {
    readSections();
    readVariables();
    readInstallTypes();
    readMenus();
    checkDialogBlocks();
    checkTextTopics();
    checkMisspeltMarkers();
    checkReferences();
    checkSettings();
    checkPageBreaks();
    if (cd_ != nullptr) checkCdFiles();
  }

 private:
  const std::vector<std::string>& rows_;
  const std::string& file_;
  const CdFiles* cd_;
  Findings& out_;
  std::vector<int> owner_;  // the section of each row (header and closing line included), or -1
  std::vector<Section> sections_;
  std::vector<Item> items_;
  std::map<std::string, int> firstUse_;  // command word -> row of its first item
  std::vector<Variable> variables_;
  std::vector<InstallType> types_;
  std::map<std::string, int> settingRow_;  // key -> the row the installer reads it from

  // --- Reporting. Rows count from 0, lines from 1; a row of -1 means the whole file.

  void error(int row, std::string message) { out_.error(file_, row + 1, std::move(message)); }
  void warning(int row, std::string message) { out_.warning(file_, row + 1, std::move(message)); }

  bool used(const char* word) const { return firstUse_.count(word) > 0; }
  int useRow(const char* word) const { return used(word) ? firstUse_.at(word) : -1; }
  // The first item that uses any of the words, as the place to report what they need.
  int firstUseOf(std::initializer_list<const char*> words, std::string* which = nullptr) const {
    int best = -1;
    for (const char* w : words) {
      const int r = useRow(w);
      if (r >= 0 && (best < 0 || r < best)) {
        best = r;
        if (which != nullptr) *which = w;
      }
    }
    return best;
  }

  std::string sectionText(const Section& s) const {
    return std::string(kindName(s.kind)) + " " + q(s.name);
  }

  // --- The sections: menus, dialog blocks and text topics with their closing lines.

  static std::optional<Kind> headerKind(const std::string& row) {
    if (startsNoCase(row, "#menu ")) return Kind::kMenu;
    if (startsNoCase(row, "#dialog ")) return Kind::kDialog;
    if (startsNoCase(row, "#text ")) return Kind::kText;
    return std::nullopt;
  }

  static bool closes(Kind kind, const std::string& row) {
    switch (kind) {
      case Kind::kMenu:
        return equalsNoCase(row, "#endmenu");
      case Kind::kDialog:
        return equalsNoCase(row, "#enddialog");
      case Kind::kText:
        return startsNoCase(row, "#endtext");
    }
    return false;
  }

  void readSections() {
    int open = -1;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      const std::string& row = rows_[i];
      if (open >= 0) {
        Section& s = sections_[open];
        if (closes(s.kind, row)) {
          s.end = s.contentEnd = i;
          owner_[i] = open;
          open = -1;
          continue;
        }
        // Menus and dialogs end only at their exact closing line; one with more on it is
        // taken as the close that was meant, so that one slip gives one finding.
        if (s.kind != Kind::kText && startsNoCase(row, closingLine(s.kind))) {
          error(i, std::string("the closing line must be exactly ") + q(closingLine(s.kind)) +
                       ": with more on it, the installer reads it as part of the " +
                       kindName(s.kind));
          s.contentEnd = i;
          owner_[i] = open;
          open = -1;
          continue;
        }
        if (headerKind(row)) {
          error(s.header, sectionText(s) + " has no " + q(closingLine(s.kind)) +
                              " line before the header at line " + std::to_string(i + 1));
          s.contentEnd = i;
          open = -1;
        } else {
          owner_[i] = open;
          continue;
        }
      }
      if (const auto kind = headerKind(row)) {
        Section s;
        s.kind = *kind;
        s.header = i;
        s.contentEnd = static_cast<int>(rows_.size());
        const std::string rest = row.substr(*kind == Kind::kMenu   ? 6
                                            : *kind == Kind::kText ? 6
                                                                   : 8);
        s.name = *kind == Kind::kDialog ? rest : firstWord(rest);
        owner_[i] = static_cast<int>(sections_.size());
        open = owner_[i];
        sections_.push_back(s);
        continue;
      }
      for (Kind k : {Kind::kMenu, Kind::kDialog, Kind::kText}) {
        if (startsNoCase(row, closingLine(k))) {
          warning(i, q(closingLine(k)) + " closes no " + kindName(k) + ": none is open here");
        }
      }
    }
    if (open >= 0) {
      const Section& s = sections_[open];
      error(s.header, sectionText(s) + " has no " + q(closingLine(s.kind)) + " line");
    }
  }

  const Section* sectionAt(int row) const {
    return row >= 0 && owner_[row] >= 0 ? &sections_[owner_[row]] : nullptr;
  }

  // --- "#set" lines: the Variable table as the installer builds it.

  void readVariables() {
    int count = 0;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      const std::string& row = rows_[i];
      if (!startsNoCase(row, "#set ")) continue;
      if (++count == kMaxVariables + 1) {
        error(i, "more than " + std::to_string(kMaxVariables) +
                     " variables (\"#set\" lines): the installer stops here");
      }
      const std::string text = row.substr(5);
      const std::size_t equals = text.find('=');
      Variable v;
      v.row = i;
      v.name = text.substr(0, equals);
      v.value = equals == std::string::npos ? "" : text.substr(equals + 1);
      if (equals == std::string::npos) {
        warning(i, "the \"#set\" line has no \"=\": the variable " + q(v.name) +
                       " gets an empty value");
      }
      const std::size_t first = v.name.find_first_not_of(' ');
      if (first == std::string::npos) {
        error(i, "the \"#set\" line has no variable name before its \"=\"");
      } else if (v.name.front() == ' ' || v.name.back() == ' ') {
        const std::string bare = v.name.substr(first, v.name.find_last_not_of(' ') - first + 1);
        warning(i, "the variable name " + q(v.name) +
                       " has blanks around it, which are part of the name: items that name " +
                       q(bare) + " do not find it");
      }
      cutField(i, v.name, "variable name", kFieldChars);
      cutField(i, v.value, "value of variable " + q(v.name), kFieldChars);
      if (const Variable* earlier = findVariable(v.name); earlier != nullptr && !v.name.empty()) {
        warning(i, "the variable " + q(v.name) +
                       " is set again; the installer uses the first, at line " +
                       std::to_string(earlier->row + 1));
      }
      variables_.push_back(v);
    }
  }

  // A text of a table with a fixed width: the installer keeps what fits.
  void cutField(int row, std::string& text, const std::string& what, std::size_t limit) {
    if (text.size() <= limit) return;
    error(row, "the " + what + " is " + std::to_string(text.size()) +
                   " characters long; the installer keeps the first " + std::to_string(limit));
    text.resize(limit);
  }

  const Variable* findVariable(std::string_view name) const {
    for (const Variable& v : variables_) {
      if (equalsNoCase(v.name, name)) return &v;
    }
    return nullptr;
  }

  const InstallType* findType(std::string_view name) const {
    for (const InstallType& t : types_) {
      if (equalsNoCase(t.name, name)) return &t;
    }
    return nullptr;
  }

  // --- "#type" lines.

  void readInstallTypes() {
    int count = 0;
    static const char* kFields[] = {"title", "list file", "size"};
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      const std::string& row = rows_[i];
      if (!startsNoCase(row, "#type ")) continue;
      if (++count == kMaxInstallTypes + 1) {
        error(i, "more than " + std::to_string(kMaxInstallTypes) +
                     " install types (\"#type\" lines): the installer stops here");
      }
      std::size_t p = 6;
      auto take = [&] {
        const std::size_t start = p;
        while (p < row.size() && row[p] != ' ') ++p;
        return row.substr(start, p - start);
      };
      InstallType t;
      t.row = i;
      t.name = take();
      if (t.name.empty()) {
        error(i, "the \"#type\" line has no name right after \"#type \"");
        continue;
      }
      std::array<std::string, 3> fields;
      bool complete = true;
      for (int f = 0; f < 3 && complete; ++f) {
        while (p < row.size() && row[p] == ' ') ++p;
        if (p >= row.size()) {
          error(i, std::string("the \"#type\" line has no ") + kFields[f] +
                       ": it needs a name, then a title, a list file and a size in megabytes, "
                       "each of these three after a blank and one introducer character such as "
                       "\":\"");
          complete = false;
          break;
        }
        const char introducer = row[p++];
        fields[f] = take();
        if (fields[f].empty()) {
          error(i, std::string("the ") + kFields[f] + " of install type " + q(t.name) +
                       " is empty: only its introducer " + q(std::string(1, introducer)) +
                       " is there");
          complete = false;
        } else if (std::isalnum(static_cast<unsigned char>(introducer))) {
          warning(i, std::string("the ") + kFields[f] + " of install type " + q(t.name) +
                         " is read as " + q(fields[f]) + ": its first character " +
                         q(std::string(1, introducer)) +
                         " is taken for the introducer, which is not part of the field");
        }
      }
      if (complete) {
        const Number size = readNumber(fields[2]);
        if (!size.present || size.value < 0) {
          error(i, "the size " + q(fields[2]) + " of install type " + q(t.name) +
                       " is not a number of megabytes");
        }
        cutField(i, fields[2], "size of install type " + q(t.name), kSizeFieldChars);
        cutField(i, fields[0], "title of install type " + q(t.name), kFieldChars);
        cutField(i, fields[1], "list file name of install type " + q(t.name), kFieldChars);
        t.listFile = fields[1];
      }
      cutField(i, t.name, "install type name", kFieldChars);
      if (const InstallType* earlier = findType(t.name)) {
        warning(i, "the install type " + q(t.name) +
                       " is defined again; the installer uses the first, at line " +
                       std::to_string(earlier->row + 1));
      }
      types_.push_back(t);
    }
  }

  // --- Menus and their items.

  void readMenus() {
    for (const Section& s : sections_) {
      if (s.kind != Kind::kMenu) continue;
      const int items = s.contentEnd - s.header - 1;
      if (s.end >= 0 && items == 0) {
        error(s.header, sectionText(s) + " has no items: it cannot be left");
      } else if (items > kMenuSlots) {
        error(s.header, sectionText(s) + " has " + std::to_string(items) +
                            " items; the installer shows only the first " +
                            std::to_string(kMenuSlots));
      }
      for (const Section& other : sections_) {
        if (&other == &s) break;
        if (other.kind == Kind::kMenu && equalsNoCase(other.name, s.name)) {
          warning(s.header, "the menu " + q(s.name) +
                                " is defined again; the installer opens the first, at line " +
                                std::to_string(other.header + 1));
          break;
        }
      }
      for (int r = s.header + 1; r < s.contentEnd; ++r) readItem(r);
    }
  }

  void readItem(int r) {
    const std::string& row = rows_[r];
    const std::size_t caret = row.find('^');
    const std::size_t colon = row.find(':');
    if (caret == std::string::npos) {
      error(r, "the menu item has no \"^\": the installer stops when it shows this menu");
      return;
    }
    checkReferencesInText(r, row.substr(0, caret));
    if (colon == std::string::npos) {
      error(r, "the menu item has no \":\" before its command");
      return;
    }
    if (colon < caret) {
      error(r, "the displayed text holds a \":\": the command starts after the first \":\"");
      return;
    }
    // Words as the menu reads them: blanks between, cut to their widths.
    std::vector<std::string> words;
    std::size_t p = colon + 1;
    while (true) {
      while (p < row.size() && row[p] == ' ') ++p;
      if (p >= row.size()) break;
      const std::size_t start = p;
      while (p < row.size() && row[p] != ' ') ++p;
      words.push_back(row.substr(start, p - start));
    }
    if (words.empty()) {
      error(r, "the menu item has no command after its \":\"");
      return;
    }
    Item item;
    item.row = r;
    item.word = upper(words[0].substr(0, kCommandChars));
    const bool known = std::find_if(kCommands.begin(), kCommands.end(), [&](const char* c) {
                         return item.word == c;
                       }) != kCommands.end();
    if (!known || words[0].size() > kCommandChars) {
      error(r, "unknown command " + q(words[0]) +
                   ": the installer shows \"no function defined in scriptfile\"");
      return;
    }
    for (std::size_t a = 0; a < kArguments && a + 1 < words.size(); ++a) {
      item.args[a] = words[a + 1];
      cutField(r, item.args[a], "argument " + q(words[a + 1]), kArgumentChars);
    }
    const std::size_t usedArgs = argumentsUsed(item.word);
    if (words.size() > usedArgs + 1) {
      warning(r, item.word + " " +
                     (usedArgs == 0 ? std::string("takes no arguments")
                                    : "takes " + plural(static_cast<long>(usedArgs), "argument",
                                                        "arguments")) +
                     ": " + q(words[usedArgs + 1]) + " and what follows are not read");
    }
    checkArguments(item);
    firstUse_.emplace(item.word, r);
    items_.push_back(item);
  }

  void needArgument(const Item& item, std::size_t index, const char* what) {
    if (item.args[index].empty()) {
      error(item.row, item.word + " needs " + what + " as its " +
                          (index == 0   ? "first"
                           : index == 1 ? "second"
                           : index == 2 ? "third"
                           : index == 4 ? "fifth"
                                        : "sixth") +
                          " argument");
    }
  }

  void checkArguments(const Item& item) {
    const std::string& w = item.word;
    if (w == "MENU") {
      needArgument(item, 0, "the name of a menu");
    } else if (w == "SET" || w == "SET_RETURN") {
      needArgument(item, 0, "the name of a variable");
    } else if (w == "EXEC") {
      needArgument(item, 0, "the name of the variable that holds the program's directory");
      needArgument(item, 1, "the program's file name");
    } else if (w == "VIEW") {
      needArgument(item, 0, "the name of a text file");
    } else if (w == "INSTALLPATH") {
      needArgument(item, 0, "the name of the install-type variable");
      needArgument(item, 1, "the name of the install-path variable");
    } else if (w == "BEGIN") {
      needArgument(item, 0, "the name of the install-type variable");
      needArgument(item, 1, "the name of the install-path variable");
      needArgument(item, 2, "the set-up program (or \"nosound\")");
      if (!item.args[2].empty() && !equalsNoCase(item.args[2], "nosound")) {
        needArgument(item, 4, "the dialog that asks whether to run the set-up program");
        needArgument(item, 5, "the dialog shown after the set-up program");
      }
    }
  }

  // --- Dialog blocks.

  void checkDialogBlocks() {
    for (const Section& s : sections_) {
      if (s.kind != Kind::kDialog) continue;
      if (!s.name.empty() && s.name.back() == ' ') {
        warning(s.header, "the dialog header has blanks after the name " + q(s.name) +
                              ": the installer compares whole lines, so only a name with "
                              "those blanks finds it");
      }
      for (const Section& other : sections_) {
        if (&other == &s) break;
        if (other.kind == Kind::kDialog && equalsNoCase(other.name, s.name)) {
          warning(s.header, "the dialog " + q(s.name) +
                                " is defined again; the installer shows the first, at line " +
                                std::to_string(other.header + 1));
          break;
        }
      }
      const int top = s.header + 1;
      if (top >= s.contentEnd || !readNumber(rows_[top]).present) {
        error(top < s.contentEnd ? top : s.header,
              "the line after the header of dialog " + q(s.name) +
                  " must hold the dialog's top row (a number)");
      }
      int buttons = 0;
      for (int r = top + 1; r < s.contentEnd; ++r) {
        const std::string& row = rows_[r];
        if (startsNoCase(row, "#B")) {
          if (++buttons == kMaxButtons + 1) {
            error(r, "the dialog " + q(s.name) + " has more than " + std::to_string(kMaxButtons) +
                         " buttons: the installer shows the first " + std::to_string(kMaxButtons));
          }
          checkButtonLine(r);
        } else if (startsNoCase(row, "#C")) {
          checkColouredLine(r);
        } else {
          checkReferencesInText(r, row);
        }
      }
      if (buttons == 0 && s.end >= 0) {
        warning(s.header,
                "the dialog " + q(s.name) + " has no buttons: it can only be left with Esc");
      }
    }
  }

  void checkButtonLine(int r) {
    const std::string& row = rows_[r];
    if (row.size() < 3 || row[2] != ' ') {
      error(r,
            "a button line is \"#B\", a blank, the label, a blank and the code digit: the "
            "installer skips the third character and reads the label from the fourth");
      return;
    }
    const std::size_t blank = row.find(' ', 3);
    const std::string label =
        row.substr(3, blank == std::string::npos ? std::string::npos : blank - 3);
    if (label.empty()) {
      error(r, "the button line has no label after \"#B \"");
      return;
    }
    if (label.size() > kLabelChars) {
      error(r, "the button label " + q(label) + " is " + std::to_string(label.size()) +
                   " characters long; the installer shows the first " +
                   std::to_string(kLabelChars));
    }
    if (blank == std::string::npos || blank + 1 >= row.size()) {
      error(r, "the button " + q(label) +
                   " has no code digit after its label: the installer reads 0, the same as Esc");
      return;
    }
    const char code = row[blank + 1];
    if (!std::isdigit(static_cast<unsigned char>(code))) {
      error(r, "the button code " + q(std::string(1, code)) + " of " + q(label) +
                   " is not a digit: the installer reads 0, the same as Esc");
    }
  }

  void checkColouredLine(int r) {
    const std::string& row = rows_[r];
    if (row.size() < 6 || row[2] != ' ') {
      error(r,
            "a coloured line is \"#C\", a blank, the colour in three digits, a blank and the "
            "text");
      return;
    }
    const std::string digits = row.substr(3, 3);
    if (!std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      error(r, "the colour " + q(digits) + " must be written in three digits, such as 015");
      return;
    }
    if (std::stoi(digits) > 255) {
      error(r, "the colour " + digits + " is not a palette index (0 to 255)");
    }
    if (row.size() > 6 && row[6] != ' ') {
      error(r,
            "the seventh character of a coloured line must be a blank: the installer reads "
            "the text from the eighth, so it shows " +
                q(row.substr(std::min<std::size_t>(7, row.size()))));
    }
    if (row.find('{') != std::string::npos && row.find('}') != std::string::npos) {
      warning(r,
              "a coloured line is shown without variable substitution: its \"{...}\" stands "
              "as written");
    }
  }

  // --- Text topics: a y line and a colour line open each page.

  void checkTextTopics() {
    for (const Section& s : sections_) {
      if (s.kind != Kind::kText || equalsNoCase(s.name, "DOSText")) continue;
      std::vector<int> pages = {s.header};
      for (int r = s.header + 1; r < s.contentEnd; ++r) {
        if (startsNoCase(rows_[r], "<NEXT>")) pages.push_back(r);
      }
      for (std::size_t k = 0; k < pages.size(); ++k) {
        const int open = pages[k];
        const int next = k + 1 < pages.size() ? pages[k + 1] : s.contentEnd;
        const std::string after =
            open == s.header ? "the header of text topic " + q(s.name) : "\"<NEXT>\"";
        const std::string yNeeded =
            "the line after " + after + " must hold the y of the page's first text line (a number)";
        const std::string colourNeeded = "the second line after " + after +
                                         " must hold the colour of its text (a palette index)";
        if (open + 1 >= next) {
          error(open, yNeeded);
          continue;
        }
        if (!readNumber(rows_[open + 1]).present) error(open + 1, yNeeded);
        if (open + 2 >= next) {
          error(open + 1, colourNeeded);
          continue;
        }
        const Number colour = readNumber(rows_[open + 2]);
        if (!colour.present) {
          error(open + 2, colourNeeded);
        } else if (colour.value < 0 || colour.value > 255) {
          error(open + 2, "the colour " + std::to_string(colour.value) + " of text topic " +
                              q(s.name) + " is not a palette index (0 to 255)");
        }
        for (int r = open + 3; r < next; ++r) checkReferencesInText(r, rows_[r]);
      }
    }
  }

  // --- Lines meant for the installer that it does not read as meant.

  void checkMisspeltMarkers() {
    static const char* kMarkers[] = {"#set", "#type", "#menu", "#dialog", "#text"};
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      if (sectionAt(i) != nullptr) continue;
      for (const char* m : kMarkers) {
        if (startsNoCase(rows_[i], m) && !startsNoCase(rows_[i], std::string(m) + " ")) {
          warning(i, q(m) +
                         " needs a blank after it: the installer does not read this line as "
                         "one");
        }
      }
    }
  }

  // "{name}" in a text the installer substitutes: a name no variable has stays as written.
  void checkReferencesInText(int r, std::string_view text) {
    for (std::size_t open = text.find('{'); open != std::string_view::npos;
         open = text.find('{', open + 1)) {
      const std::size_t close = text.find('}', open + 1);
      if (close == std::string_view::npos) {
        warning(r, "\"{\" without \"}\": the text shows it as written");
        return;
      }
      const std::string_view name = text.substr(open + 1, close - open - 1);
      if (findVariable(name) == nullptr) {
        warning(r, "there is no variable " + q(name) + ": the text shows " +
                       q(text.substr(open, close - open + 1)) + " as written");
      }
    }
  }

  // --- Look-ups by name, made the way the installer makes them.

  // A menu or topic header found by a prefix search; an exact one further down is shadowed.
  int findByPrefix(Kind kind, const std::string& name) const {
    const std::string header = std::string(kind == Kind::kMenu ? "#menu " : "#text ") + name;
    for (const Section& s : sections_) {
      if (s.kind == kind && startsNoCase(rows_[s.header], header)) return s.header;
    }
    return -1;
  }

  // Reports a prefix match that is not the section of that name. Returns false when the
  // section found is the wrong one, so that what follows is not checked against it.
  bool checkPrefixMatch(int fromRow, Kind kind, const std::string& name, int found,
                        const std::string& user) {
    const Section& s = sections_[owner_[found]];
    if (equalsNoCase(s.name, name)) return true;
    const std::string header = std::string(kind == Kind::kMenu ? "#menu " : "#text ") + name;
    for (const Section& exact : sections_) {
      if (exact.kind == kind && exact.header > found && equalsNoCase(exact.name, name)) {
        error(fromRow, user + " the " + kindName(kind) + " " + q(name) + " of line " +
                           std::to_string(exact.header + 1) + ", but the installer finds " +
                           kindName(kind) + " " + q(s.name) + " at line " +
                           std::to_string(found + 1) + " first: its header begins with " +
                           q(header));
        return false;
      }
    }
    warning(fromRow, "there is no " + std::string(kindName(kind)) + " " + q(name) +
                         ": the installer takes " + kindName(kind) + " " + q(s.name) + " at line " +
                         std::to_string(found + 1) + ", whose header begins with " + q(header));
    return true;
  }

  void needMenu(int fromRow, const std::string& name, const std::string& user) {
    const int found = findByPrefix(Kind::kMenu, name);
    if (found < 0) {
      error(fromRow, user + " the menu " + q(name) +
                         ", which does not exist: the installer "
                         "stops there");
      return;
    }
    if (!checkPrefixMatch(fromRow, Kind::kMenu, name, found, user)) return;
    // The topic: what follows the name and one separator character.
    const std::string header = "#menu " + name;
    const std::string& row = rows_[found];
    if (row.size() + 1 <= header.size() + 2) return;
    std::string topic = row.substr(header.size() + 1);
    cutField(found, topic, "topic name " + q(topic), kTopicChars);
    if (topic.size() <= 1) {
      warning(found, "the topic " + q(topic) + " of one character is not drawn");
      return;
    }
    needTopic(found, topic, "the menu " + q(sections_[owner_[found]].name) + " draws");
  }

  void needTopic(int fromRow, const std::string& name, const std::string& user) {
    const int found = findByPrefix(Kind::kText, name);
    if (found < 0) {
      error(fromRow, user + " the text topic " + q(name) +
                         ", which does not exist: the installer stops there");
      return;
    }
    checkPrefixMatch(fromRow, Kind::kText, name, found, user);
  }

  void needDialog(int fromRow, const std::string& name, const std::string& user,
                  const std::string& without = "") {
    for (const Section& s : sections_) {
      if (s.kind == Kind::kDialog && equalsNoCase(s.name, name)) return;
    }
    std::string hint;
    for (const Section& s : sections_) {
      if (s.kind != Kind::kDialog) continue;
      const std::size_t last = s.name.find_last_not_of(' ');
      if (last != std::string::npos && equalsNoCase(s.name.substr(0, last + 1), name)) {
        hint =
            " (the header at line " + std::to_string(s.header + 1) + " has blanks after the name)";
        break;
      }
    }
    error(fromRow, user + " the dialog " + q(name) + ", which does not exist" +
                       (without.empty() ? ": nothing is shown" : without) + hint);
  }

  // A variable that a command reads by name.
  const Variable* needVariable(int fromRow, const std::string& name, const std::string& user,
                               const std::string& role) {
    if (name.empty()) return nullptr;
    const Variable* v = findVariable(name);
    if (v == nullptr) {
      error(fromRow, user + " names the variable " + q(name) + " as its " + role +
                         ", but no \"#set\" line makes it");
    }
    return v;
  }

  void checkReferences() {
    needMenu(-1, "main", "the installer starts with");
    needTopic(-1, "StartText", "the title screen draws");

    std::map<std::string, int> typeVariables;  // lower-case name -> first row naming it
    std::map<std::string, int> pathVariables;
    for (const Item& item : items_) {
      const std::string& w = item.word;
      const auto& a = item.args;
      if (w == "MENU" && !a[0].empty()) {
        needMenu(item.row, a[0], "MENU opens");
      } else if (w == "SET" || w == "SET_RETURN") {
        if (!a[0].empty() && findVariable(a[0]) == nullptr) {
          warning(item.row, w + " changes the variable " + q(a[0]) +
                                ", which no \"#set\" line makes: it changes nothing");
        }
      } else if (w == "EXEC") {
        needVariable(item.row, a[0], "EXEC", "program's directory");
      } else if (w == "INSTALLPATH" || w == "BEGIN") {
        if (needVariable(item.row, a[0], w, "install type"))
          typeVariables.emplace(lower(a[0]), item.row);
        if (needVariable(item.row, a[1], w, "install path"))
          pathVariables.emplace(lower(a[1]), item.row);
      }
      if (w == "BEGIN") {
        if (a[3].size() == 1) {
          warning(item.row, "the final dialog " + q(a[3]) +
                                " of one character is not shown: a name needs two or more");
        } else if (a[3].size() > 1) {
          needDialog(item.row, a[3], "BEGIN ends with");
        }
        if (!a[2].empty() && !equalsNoCase(a[2], "nosound")) {
          if (!a[4].empty()) {
            needDialog(item.row, a[4], "BEGIN asks with",
                       ": the set-up program " + q(a[2]) + " is never started");
          }
          if (!a[5].empty()) needDialog(item.row, a[5], "after the set-up program BEGIN shows");
        }
      }
    }

    // The dialogs and topics the program opens by their fixed names. The quit question: QUIT, Esc
    // while copying, and RETURN in the main menu (elsewhere RETURN just goes back). ShowDialog
    // answers -1 for a missing block, which the quit questions take for "no": the user cannot
    // leave that way at all.
    int quitRow = -1;
    std::string quitUser;
    auto considerQuit = [&](int row, const std::string& who) {
      if (row >= 0 && (quitRow < 0 || row < quitRow)) {
        quitRow = row;
        quitUser = who;
      }
    };
    considerQuit(useRow("QUIT"), "QUIT");
    considerQuit(useRow("BEGIN"), "BEGIN");
    if (const int main = findByPrefix(Kind::kMenu, "main"); main >= 0) {
      for (const Item& item : items_) {
        if (item.word == "RETURN" && owner_[item.row] == owner_[main]) {
          considerQuit(item.row, "RETURN in the main menu");
          break;
        }
      }
    }
    if (quitRow >= 0) {
      const bool copying = quitUser == "BEGIN";
      needDialog(quitRow, "quit",
                 copying ? "on Esc during copying BEGIN asks with" : quitUser + " asks with",
                 copying ? ": Esc cannot stop the installation"
                         : ": the user cannot quit that way");
    }
    std::string user;
    if (int r = useRow("BEGIN"); r >= 0) {
      needDialog(r, "error", "when the game directory cannot be created, BEGIN shows");
      needDialog(r, "NotEnoughRoom_Txt", "when the drive has too little room, BEGIN shows");
      needDialog(r, "scanningDialog1", "BEGIN asks with",
                 ": the installer then searches the disks without asking");
      needDialog(r, "scanningDialog2", "BEGIN shows");
      needDialog(r, "scanningDialog3", "BEGIN shows");
      needDialog(r, "scanningDialog4", "BEGIN shows");
      needTopic(r, "InstallText", "during the installation BEGIN draws");
    }
    if (int r = useRow("EXEC"); r >= 0) {
      needDialog(r, "information", "for a program that is not there EXEC shows");
    }
    if (int r = firstUseOf({"INSTALLPATH", "GUARDON", "GUARDOFF"}, &user); r >= 0) {
      needDialog(r, "path_InCorrect", "for a name of more than 8 characters " + user + " shows",
                 ": the entry goes on without a word");
    }
    if (int r = useRow("GUARDON"); r >= 0) {
      needDialog(r, "guardInstall", "when the game is not installed GUARDON shows");
      needDialog(r, "guardOnText1", "when the lock is on GUARDON shows");
      needTopic(r, "guardOnText2", "GUARDON draws");
    }
    if (int r = useRow("GUARDOFF"); r >= 0) {
      needDialog(r, "guardOffText1", "when the lock is off GUARDOFF shows");
      needDialog(r, "guardPwd_Correct", "GUARDOFF shows");
      needDialog(r, "guardPwd_InCorrect", "GUARDOFF shows");
      needTopic(r, "guardOffText2", "GUARDOFF draws");
    }
    if (int r = firstUseOf({"GUARDON", "GUARDOFF"}, &user); r >= 0 && !findVariable("path")) {
      error(r, user +
                   " finds the game's directory in the variable \"path\", but no \"#set\" "
                   "line makes it");
    }

    // Install types and what the type and path variables hold.
    if (int r = firstUseOf({"INSTALLPATH", "BEGIN"}, &user); r >= 0 && types_.empty()) {
      error(r, user + " needs install types, and the script has no \"#type\" line");
    }
    if (types_.empty()) return;
    for (const auto& [name, row] : typeVariables) {
      const Variable* v = findVariable(name);
      if (findType(v->value) == nullptr) {
        warning(v->row, "the install-type variable " + q(v->name) + " starts as " + q(v->value) +
                            ", which is no install type: an installation before a choice has "
                            "none");
      }
      for (const Item& item : items_) {
        if ((item.word == "SET" || item.word == "SET_RETURN") && equalsNoCase(item.args[0], name) &&
            findType(item.args[1]) == nullptr) {
          error(item.row, item.word + " gives the install-type variable " + q(v->name) +
                              " the value " + q(item.args[1]) + ", which is no install type");
        }
      }
    }
    for (const auto& [name, row] : pathVariables) {
      const Variable* v = findVariable(name);
      if (v->value.size() < 3 || v->value[1] != ':' || !isDirectorySeparator(v->value[2])) {
        warning(v->row, "the install path " + q(v->value) + " of variable " + q(v->name) +
                            " does not begin with a drive, such as C:\\TARNIX: the space check "
                            "and the settings file need one");
      }
    }
  }

  // --- Installer settings.

  int findSetting(std::string_view key) const {
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      if (startsNoCase(rows_[i], key)) return i;
    }
    return -1;
  }

  // A line that was probably meant for the key but is not written as the key.
  std::string missingKeyHint(std::string_view key) const {
    std::string bare;
    for (char c : key) {
      if (c != ' ' && c != '=') bare.push_back(c);
    }
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      const std::string& row = rows_[i];
      if (!startsNoCase(row, bare)) continue;
      std::size_t p = bare.size();
      while (p < row.size() && row[p] == ' ') ++p;
      if (p < row.size() && row[p] == '=') {
        return " (line " + std::to_string(i + 1) + " has " + q(row.substr(0, p + 1)) +
               "; the key must be written with its blanks, exactly " + q(key) + ")";
      }
    }
    return "";
  }

  void checkSettings() {
    for (const SettingKey& s : kSettings) {
      int needRow = -1;
      std::string user;
      bool needed = true;
      switch (s.need) {
        case Need::kAlways:
          break;
        case Need::kView:
          needRow = firstUseOf({"VIEW"}, &user);
          break;
        case Need::kInstallPath:
          needRow = firstUseOf({"INSTALLPATH"}, &user);
          break;
        case Need::kViewOrInstallPath:
          needRow = firstUseOf({"VIEW", "INSTALLPATH"}, &user);
          break;
        case Need::kBegin:
          needRow = firstUseOf({"BEGIN"}, &user);
          break;
        case Need::kGuard:
          needRow = firstUseOf({"GUARDON", "GUARDOFF"}, &user);
          break;
      }
      if (s.need != Need::kAlways) needed = needRow >= 0;
      const int row = findSetting(s.key);
      if (row < 0) {
        if (!needed) continue;
        const bool settingsFile = std::string_view(s.key) == "Seperator=" ||
                                  std::string_view(s.key).substr(0, 5) == "AddTo";
        if (s.need != Need::kAlways) {
          error(needRow, user + " needs the setting " + q(s.key) +
                             ", which is missing: the installer stops there" +
                             missingKeyHint(s.key));
        } else {
          error(needRow,
                "the setting " + q(s.key) + " is missing: the installer stops " +
                    (settingsFile ? "when it reads or writes its settings file" : "at start-up") +
                    " without it" + missingKeyHint(s.key));
        }
        continue;
      }
      settingRow_[s.key] = row;
      if (const Section* in = sectionAt(row)) {
        int topLevel = -1;
        for (int i = row + 1; i < static_cast<int>(rows_.size()) && topLevel < 0; ++i) {
          if (sectionAt(i) == nullptr && startsNoCase(rows_[i], s.key)) topLevel = i;
        }
        if (topLevel >= 0) {
          warning(row, "the installer reads the setting " + q(s.key) + " from this line of " +
                           sectionText(*in) +
                           ", the first that begins with it; the setting at "
                           "line " +
                           std::to_string(topLevel + 1) + " is never read");
        } else {
          warning(row, "the setting " + q(s.key) + " is only in " + sectionText(*in) +
                           ": the installer reads its value from this line");
        }
      }
      checkSettingValue(s, row);
    }
  }

  void checkSettingValue(const SettingKey& s, int row) {
    const std::string value = rows_[row].substr(std::string_view(s.key).size());
    if (std::string_view(s.key) == "datafiles=" && !value.empty() &&
        !isDirectorySeparator(value.back())) {
      error(row, "the data directory " + q(value) +
                     " must end with a backslash: the installer joins file names straight to "
                     "it, so it looks for " +
                     q(value + "pointer.img"));
    }
    if (s.value == Value::kText) return;
    if (s.value == Value::kFormat) {
      if (conversionsOf(value) != s.conversions) {
        error(row, "the setting " + q(s.key) + " is a format that takes " + s.arguments + "; " +
                       q(value) + " does not");
      }
      return;
    }
    const Number n = readNumber(value);
    if (!n.present) {
      error(row, "the setting " + q(s.key) + " has the value " + q(value) +
                     ", which is not a number: the installer reads 0");
    } else if (s.value == Value::kColour && (n.value < 0 || n.value > 255)) {
      error(row, "the setting " + q(s.key) + " has the value " + std::to_string(n.value) +
                     ", which is not a palette index (0 to 255)");
    } else if (s.value == Value::kCharacter && (n.value < 1 || n.value > 255)) {
      error(row, "the setting " + q(s.key) + " has the value " + std::to_string(n.value) +
                     ", which is not a character code (1 to 255)");
    }
  }

  std::string settingValue(const char* key) const {
    const auto it = settingRow_.find(key);
    if (it == settingRow_.end()) return "";
    return rows_[it->second].substr(std::string_view(key).size());
  }

  int settingLine(const char* key) const {
    const auto it = settingRow_.find(key);
    return it == settingRow_.end() ? -1 : it->second;
  }

  // --- Page turns of the installation text.

  void checkPageBreaks() {
    if (!used("BEGIN")) return;
    const int installText = findByPrefix(Kind::kText, "InstallText");
    const Section* topic = installText >= 0 ? &sections_[owner_[installText]] : nullptr;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      if (!startsNoCase(rows_[i], "<NEXT>") || (topic != nullptr && sectionAt(i) == topic))
        continue;
      warning(i,
              "\"<NEXT>\" lines outside the text topic \"InstallText\" count among its pages: "
              "the installation turns its pages more slowly and may not reach the last");
      return;
    }
  }

  // --- The files on the CD.

  void checkCdFiles() {
    const std::string data = settingValue("datafiles=");
    const int dataRow = settingLine("datafiles=");
    bool dataOnCd = dataRow >= 0;
    if (dataOnCd && !data.empty()) {
      const std::string dir = isDirectorySeparator(data.back()) && data.size() > 1
                                  ? data.substr(0, data.size() - 1)
                                  : data;
      const CdFiles::Found found = cd_->find(dir);
      if (found.where == CdFiles::Where::kElsewhere) {
        dataOnCd = false;
      } else if (found.where == CdFiles::Where::kMissing || !found.directory) {
        error(dataRow, "the data directory " + q(data) + " is not on the CD (" + cd_->root() + ")");
        dataOnCd = false;
      }
    }
    if (dataOnCd) {
      // The loads put a backslash between the directory and the name; the images are first
      // tested under the two joined as they stand.
      const std::string loadDir =
          !data.empty() && isDirectorySeparator(data.back()) ? data : data + "\\";
      const std::string notThere = " is not on the CD: the installer stops at start-up";
      needFile(settingLine("palette  ="), loadDir + settingValue("palette  ="), "the palette file ",
               notThere);
      // Without its backslash the directory already has its finding, which names the
      // joined path; every name joined the same way would only repeat it.
      const bool joinable = data.empty() || isDirectorySeparator(data.back());
      if (joinable) {
        needFile(dataRow, data + "pointer.img", "the pointer image ", notThere);
        needFile(settingLine("bitmap   ="), data + settingValue("bitmap   ="),
                 "the background image ", notThere);
      }
      if (const int fontRow = settingLine("Font     ="); fontRow >= 0) {
        char name[32];
        std::snprintf(name, sizeof name, "font%04d.fnt",
                      static_cast<int16_t>(readNumber(settingValue("Font     =")).value));
        needFile(fontRow, loadDir + name, "the font file ", notThere);
      }
      for (const InstallType& t : types_) {
        if (t.listFile.empty() || !joinable) continue;
        const std::string list = data + t.listFile;
        if (needFile(t.row, list, "the file list ",
                     " of install type " + q(t.name) +
                         " is not on the CD: the installation would copy nothing")) {
          checkFileList(cd_->find(list).hostPath);
        }
      }
    }
    for (const Item& item : items_) {
      if (item.word == "VIEW" && !item.args[0].empty()) {
        if (needFile(item.row, item.args[0], "VIEW shows ",
                     ", which is not on the CD: the installer stops there")) {
          checkViewerFile(cd_->find(item.args[0]).hostPath);
        }
      } else if (item.word == "EXEC" && !item.args[1].empty()) {
        const Variable* dir = findVariable(item.args[0]);
        std::string path = (dir != nullptr ? dir->value : std::string()) + "\\" + item.args[1];
        if (path.size() > kExecPathChars) {
          error(item.row, "the program path " + q(path) + " is " + std::to_string(path.size()) +
                              " characters long; EXEC keeps the first " +
                              std::to_string(kExecPathChars));
          path.resize(kExecPathChars);
        }
        const CdFiles::Found found = cd_->find(path);
        if (found.where == CdFiles::Where::kMissing || found.directory) {
          warning(item.row, "EXEC starts " + q(path) +
                                ", which is not on the CD: the installer shows the dialog "
                                "\"information\" instead");
        }
      }
    }
  }

  // Whether the file is on the CD; reports it when it is not, as `before` + the path + `after`.
  // A path to another drive is not looked for and counts as not found, without a finding.
  bool needFile(int row, const std::string& dosPath, const std::string& before,
                const std::string& after) {
    const CdFiles::Found found = cd_->find(dosPath);
    if (found.where == CdFiles::Where::kElsewhere) return false;
    if (found.where == CdFiles::Where::kFound && !found.directory) return true;
    error(row, before + q(dosPath) + after);
    return false;
  }

  void checkViewerFile(const std::string& hostPath) {
    const auto bytes = cd_->read(hostPath);
    if (!bytes) {
      out_.error(hostPath, 0, "cannot be read");
      return;
    }
    splitLines(*bytes, LineEnds::kCrLf, TextKind::kViewerFile, hostPath, out_);
  }

  // A file list as the engine reads it: LF or CR LF line ends, 158 characters a line, and the
  // last character of every line taken for its line end.
  void checkFileList(const std::string& hostPath) {
    const auto bytes = cd_->read(hostPath);
    if (!bytes) {
      out_.error(hostPath, 0, "cannot be read");
      return;
    }
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t b : *bytes) {
      if (b == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        line.clear();
      } else {
        line.push_back(b == '\t' ? ' ' : static_cast<char>(b));
      }
    }
    if (!line.empty()) {
      out_.warning(hostPath, static_cast<int>(lines.size()) + 1,
                   "the last line has no line end: the installer takes its last character for "
                   "one and drops it");
      line.pop_back();
      lines.push_back(line);
    }
    int exclusions = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
      const int number = static_cast<int>(n) + 1;
      const std::string& text = lines[n];
      if (text.size() > static_cast<std::size_t>(kLineChars)) {
        out_.warning(hostPath, number,
                     "the line has " + std::to_string(text.size()) +
                         " characters: the installer reads 158 and takes the rest for the next "
                         "line");
      }
      if (text.empty()) continue;
      if (text[0] == '~') continue;
      if (text[0] == '!') {
        if (++exclusions == kMaxExclusions + 1) {
          out_.error(hostPath, number,
                     "more than " + std::to_string(kMaxExclusions) +
                         " names on \"!\" lines: the installer keeps the first " +
                         std::to_string(kMaxExclusions));
        }
        if (text.size() - 1 > kExclusionChars) {
          out_.error(hostPath, number,
                     "the name is " + std::to_string(text.size() - 1) +
                         " characters long; the installer keeps the first " +
                         std::to_string(kExclusionChars));
        }
        continue;
      }
      if (text[0] == '#') {
        const std::string archive = firstWord(text.substr(1));
        if (archive.empty()) {
          out_.error(hostPath, number, "the archive line has no archive name right after \"#\"");
          continue;
        }
        const CdFiles::Found found = cd_->find(archive);
        if (found.where == CdFiles::Where::kMissing || found.directory) {
          out_.error(hostPath, number,
                     "the data archive " + q(archive) +
                         " is not on the CD: the installer stops with \"DOS: File not found\"");
        }
        continue;
      }
      const std::string pattern = firstWord(text);
      bool elsewhere = false;
      if (!pattern.empty() && cd_->match(pattern, &elsewhere).empty() && !elsewhere) {
        out_.warning(hostPath, number,
                     "no file on the CD matches " + q(pattern) + ": the line copies nothing");
      }
    }
  }
};

}  // namespace

void checkScript(const std::vector<std::string>& rows, const std::string& file, const CdFiles* cd,
                 Findings& findings) {
  findings.noteFile(file);
  Checker(rows, file, cd, findings).run();
}

}  // namespace scriptcheck
