// Installer settings: the key lines the installer asks for, and their values.

#include <string>
#include <string_view>

#include "checks.h"

namespace scriptcheck {

namespace {

// Where a setting is needed: always, or only when the script uses the commands that read it.
enum class Need { kAlways, kView, kInstallPath, kViewOrInstallPath, kBegin, kGuard };
// Sets which test checkSettingValue makes: kText has none of its own, kNumber takes any number,
// kColour 0 to 255, kCharacter 1 to 255, and kFormat a fixed run of conversions.
enum class Value { kText, kNumber, kColour, kCharacter, kFormat };

// conversions is compared letter for letter with the result of conversionsOf, so "cs" asks for %c
// and then %s in that order, and an empty text for no conversion at all.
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

// The printf conversions of a format, "%%" left out; '?' for one the check does not know.
std::string conversionsOf(std::string_view format) {
  // "%c: %s free" gives "cs", and "%-20s" gives "s" because flags, width and precision are
  // skipped. "%ld" stops at the l, and a lone "%" at the end finds no letter; both give "?", which
  // no entry of the table holds, so such a format is always reported.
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

// Returns the first row that begins with the key, in a section or out of it, ignoring case;
// checkSettings then sorts out the rows inside sections. Blanks before the key prevent a match.
int findSetting(CheckContext& ctx, std::string_view key) {
  for (int i = 0; i < static_cast<int>(ctx.rows.size()); ++i) {
    if (startsNoCase(ctx.rows[i], key)) return i;
  }
  return -1;
}

// A line that was probably meant for the key but is not written as the key.
std::string missingKeyHint(CheckContext& ctx, std::string_view key) {
  // Called only when no row begins with the exact key. For "midx     =" the bare name is "midx"; a
  // row "midx=160" has its "=" right after that, so the hint quotes "midx=" beside the right
  // spelling. An empty result adds nothing to the message.
  std::string bare;
  for (char c : key) {
    if (c != ' ' && c != '=') bare.push_back(c);
  }
  for (int i = 0; i < static_cast<int>(ctx.rows.size()); ++i) {
    const std::string& row = ctx.rows[i];
    if (!startsNoCase(row, bare)) continue;
    std::size_t p = bare.size();
    while (p < row.size() && row[p] == ' ') ++p;
    // Another word that merely begins with the bare name fails here, as something other than
    // blanks stands before its "=".
    if (p < row.size() && row[p] == '=') {
      return " (line " + std::to_string(i + 1) + " has " + q(row.substr(0, p + 1)) +
             "; the key must be written with its blanks, exactly " + q(key) + ")";
    }
  }
  return "";
}

void checkSettingValue(CheckContext& ctx, const SettingKey& s, int row) {
  // The row begins with the key, so the cut is in range and leaves the value with whatever blanks
  // it has.
  const std::string value = ctx.rows[row].substr(std::string_view(s.key).size());
  // The empty test guards back(). With "datafiles=DATA" the message names "DATApointer.img"; an
  // empty directory gets no finding.
  if (std::string_view(s.key) == "datafiles=" && !value.empty() &&
      !isDirectorySeparator(value.back())) {
    ctx.error(row, "the data directory " + q(value) +
                       " must end with a backslash: the installer joins file names straight to "
                       "it, so it looks for " +
                       q(value + "pointer.img"));
  }
  if (s.value == Value::kText) return;
  if (s.value == Value::kFormat) {
    if (conversionsOf(value) != s.conversions) {
      ctx.error(row, "the setting " + q(s.key) + " is a format that takes " + s.arguments + "; " +
                         q(value) + " does not");
    }
    return;
  }
  const Number n = readNumber(value);
  // A kNumber setting passes once a number is there, whatever its size.
  if (!n.present) {
    ctx.error(row, "the setting " + q(s.key) + " has the value " + q(value) +
                       ", which is not a number: the installer reads 0");
  } else if (s.value == Value::kColour && (n.value < 0 || n.value > 255)) {
    ctx.error(row, "the setting " + q(s.key) + " has the value " + std::to_string(n.value) +
                       ", which is not a palette index (0 to 255)");
  } else if (s.value == Value::kCharacter && (n.value < 1 || n.value > 255)) {
    ctx.error(row, "the setting " + q(s.key) + " has the value " + std::to_string(n.value) +
                       ", which is not a character code (1 to 255)");
  }
}

}  // namespace

// Needs the sections and menus read first, since the owner of a row and the first use of a command
// come from there. For each setting it finds the command that needs it, then the row that holds
// it, and last checks the value on that row.
void checkSettings(CheckContext& ctx) {
  for (const SettingKey& s : kSettings) {
    // Stays -1 for kAlways, so a missing setting of that kind is reported with -1 in place of a
    // row.
    int needRow = -1;
    std::string user;
    bool needed = true;
    switch (s.need) {
      case Need::kAlways:
        break;
      case Need::kView:
        needRow = ctx.firstUseOf({"VIEW"}, &user);
        break;
      case Need::kInstallPath:
        needRow = ctx.firstUseOf({"INSTALLPATH"}, &user);
        break;
      case Need::kViewOrInstallPath:
        needRow = ctx.firstUseOf({"VIEW", "INSTALLPATH"}, &user);
        break;
      case Need::kBegin:
        needRow = ctx.firstUseOf({"BEGIN"}, &user);
        break;
      case Need::kGuard:
        needRow = ctx.firstUseOf({"GUARDON", "GUARDOFF"}, &user);
        break;
    }
    if (s.need != Need::kAlways) needed = needRow >= 0;
    const int row = findSetting(ctx, s.key);
    if (row < 0) {
      // A setting that no command needs may be missing, but if it is present it goes through the
      // same checks as the rest.
      if (!needed) continue;
      // Chooses only the wording: the three settings for the settings file are missed when that
      // file is read or written, the others at start-up.
      const bool settingsFile = std::string_view(s.key) == "Seperator=" ||
                                std::string_view(s.key).substr(0, 5) == "AddTo";
      if (s.need != Need::kAlways) {
        ctx.error(needRow, user + " needs the setting " + q(s.key) +
                               ", which is missing: the installer stops there" +
                               missingKeyHint(ctx, s.key));
      } else {
        ctx.error(needRow,
                  "the setting " + q(s.key) + " is missing: the installer stops " +
                      (settingsFile ? "when it reads or writes its settings file" : "at start-up") +
                      " without it" + missingKeyHint(ctx, s.key));
      }
      continue;
    }
    ctx.settingRow[s.key] = row;
    if (const Section* in = ctx.sectionAt(row)) {
      // If a later row outside all sections has the key too, the finding names it as never read;
      // otherwise it says that the setting stands only in the section. Later rows inside sections
      // are passed over.
      int topLevel = -1;
      for (int i = row + 1; i < static_cast<int>(ctx.rows.size()) && topLevel < 0; ++i) {
        if (ctx.sectionAt(i) == nullptr && startsNoCase(ctx.rows[i], s.key)) topLevel = i;
      }
      if (topLevel >= 0) {
        ctx.warning(row, "the installer reads the setting " + q(s.key) + " from this line of " +
                             ctx.sectionText(*in) +
                             ", the first that begins with it; the setting at "
                             "line " +
                             std::to_string(topLevel + 1) + " is never read");
      } else {
        ctx.warning(row, "the setting " + q(s.key) + " is only in " + ctx.sectionText(*in) +
                             ": the installer reads its value from this line");
      }
    }
    // The value checked is the one on the row the installer reads, even when that row lies in a
    // section.
    checkSettingValue(ctx, s, row);
  }
}

}  // namespace scriptcheck
