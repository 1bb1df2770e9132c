// Look-ups by name, made the way the installer makes them: the menus, topics, dialogs and
// variables that items and the program itself ask for.

#include <map>
#include <string>

#include "checks.h"

namespace scriptcheck {

namespace {

constexpr std::size_t kTopicChars = 39;

// Reports a prefix match that is not the section of that name. Returns false when the
// section found is the wrong one, so that what follows is not checked against it.
bool checkPrefixMatch(CheckContext& ctx, int fromRow, Kind kind, const std::string& name, int found,
                      const std::string& user) {
  // found is a header row, which ctx.owner turns into its section. Asked for "main", the search by
  // prefix may stop at "#menu mainold": if a real "main" comes later, the finding is an error and
  // the result false; if there is none, the installer does use "mainold", so it is a warning and
  // the result true.
  const Section& s = ctx.sections[ctx.owner[found]];
  if (equalsNoCase(s.name, name)) return true;
  const std::string header = std::string(kind == Kind::kMenu ? "#menu " : "#text ") + name;
  for (const Section& exact : ctx.sections) {
    if (exact.kind == kind && exact.header > found && equalsNoCase(exact.name, name)) {
      ctx.error(fromRow, user + " the " + kindName(kind) + " " + q(name) + " of line " +
                             std::to_string(exact.header + 1) + ", but the installer finds " +
                             kindName(kind) + " " + q(s.name) + " at line " +
                             std::to_string(found + 1) + " first: its header begins with " +
                             q(header));
      return false;
    }
  }
  ctx.warning(fromRow, "there is no " + std::string(kindName(kind)) + " " + q(name) +
                           ": the installer takes " + kindName(kind) + " " + q(s.name) +
                           " at line " + std::to_string(found + 1) + ", whose header begins with " +
                           q(header));
  return true;
}

// fromRow is the row that asks, or -1 when the program itself asks at start-up. The result of
// checkPrefixMatch is not needed here, because nothing more is checked on a topic.
void needTopic(CheckContext& ctx, int fromRow, const std::string& name, const std::string& user) {
  const int found = ctx.findByPrefix(Kind::kText, name);
  if (found < 0) {
    ctx.error(fromRow, user + " the text topic " + q(name) +
                           ", which does not exist: the installer stops there");
    return;
  }
  checkPrefixMatch(ctx, fromRow, Kind::kText, name, found, user);
}

// Finds the menu, then checks the topic named in its header. Findings on the look-up go to the
// asking row, those on the topic to the menu's header row.
void needMenu(CheckContext& ctx, int fromRow, const std::string& name, const std::string& user) {
  const int found = ctx.findByPrefix(Kind::kMenu, name);
  if (found < 0) {
    ctx.error(fromRow, user + " the menu " + q(name) +
                           ", which does not exist: the installer "
                           "stops there");
    return;
  }
  if (!checkPrefixMatch(ctx, fromRow, Kind::kMenu, name, found, user)) return;
  // The topic: what follows the name and one separator character.
  const std::string header = "#menu " + name;
  const std::string& row = ctx.rows[found];
  // With the header "#menu main" of 10 characters, a row of 11 or fewer has no topic; without this
  // return substr could start past the end and throw. "#menu main Intro" gives "Intro" from
  // position 11. After a mere prefix match the skipped character belongs to the longer name:
  // "#menu mainold Intro" gives "ld Intro".
  if (row.size() + 1 <= header.size() + 2) return;
  std::string topic = row.substr(header.size() + 1);
  ctx.cutField(found, topic, "topic name " + q(topic), kTopicChars);
  if (topic.size() <= 1) {
    ctx.warning(found, "the topic " + q(topic) + " of one character is not drawn");
    return;
  }
  needTopic(ctx, found, topic, "the menu " + q(ctx.sections[ctx.owner[found]].name) + " draws");
}

// Dialogs are matched by their whole name, not by prefix, so checkPrefixMatch has no part here.
// without says what the user meets when the dialog is missing.
void needDialog(CheckContext& ctx, int fromRow, const std::string& name, const std::string& user,
                const std::string& without = "") {
  for (const Section& s : ctx.sections) {
    if (s.kind == Kind::kDialog && equalsNoCase(s.name, name)) return;
  }
  std::string hint;
  for (const Section& s : ctx.sections) {
    if (s.kind != Kind::kDialog) continue;
    // readSections keeps blanks at the end of a dialog's name, so "#dialog quit " does not match
    // "quit" above; with the blanks cut off it does, and the hint names that header. A name of
    // blanks only gives npos and is skipped.
    const std::size_t last = s.name.find_last_not_of(' ');
    if (last != std::string::npos && equalsNoCase(s.name.substr(0, last + 1), name)) {
      hint = " (the header at line " + std::to_string(s.header + 1) + " has blanks after the name)";
      break;
    }
  }
  ctx.error(fromRow, user + " the dialog " + q(name) + ", which does not exist" +
                         (without.empty() ? ": nothing is shown" : without) + hint);
}

// A variable that a command reads by name.
const Variable* needVariable(CheckContext& ctx, int fromRow, const std::string& name,
                             const std::string& user, const std::string& role) {
  // An empty name was reported by checkArguments; null tells the caller to record nothing.
  if (name.empty()) return nullptr;
  const Variable* v = ctx.findVariable(name);
  if (v == nullptr) {
    ctx.error(fromRow, user + " names the variable " + q(name) + " as its " + role +
                           ", but no \"#set\" line makes it");
  }
  return v;
}

}  // namespace

// Runs on what has been gathered in ctx: sections, items, first uses, variables and types must all
// be in place. It first follows the names in the items, then the fixed names that commands use,
// then the values of the type and path variables found on the way.
void checkReferences(CheckContext& ctx) {
  needMenu(ctx, -1, "main", "the installer starts with");
  needTopic(ctx, -1, "StartText", "the title screen draws");

  std::map<std::string, int> typeVariables;  // lower-case name -> first row naming it
  std::map<std::string, int> pathVariables;
  for (const Item& item : ctx.items) {
    const std::string& w = item.word;
    const auto& a = item.args;
    if (w == "MENU" && !a[0].empty()) {
      needMenu(ctx, item.row, a[0], "MENU opens");
    } else if (w == "SET" || w == "SET_RETURN") {
      if (!a[0].empty() && ctx.findVariable(a[0]) == nullptr) {
        ctx.warning(item.row, w + " changes the variable " + q(a[0]) +
                                  ", which no \"#set\" line makes: it changes nothing");
      }
    } else if (w == "EXEC") {
      needVariable(ctx, item.row, a[0], "EXEC", "program's directory");
    } else if (w == "INSTALLPATH" || w == "BEGIN") {
      // Only names with a "#set" line enter the maps, which is why the loops at the end use the
      // result of findVariable without a null test. The keys are in lower case, so those look-ups
      // also rest on findVariable ignoring case. emplace joins repeated uses into one entry, so a
      // variable is checked once however many items name it.
      if (needVariable(ctx, item.row, a[0], w, "install type"))
        typeVariables.emplace(lower(a[0]), item.row);
      if (needVariable(ctx, item.row, a[1], w, "install path"))
        pathVariables.emplace(lower(a[1]), item.row);
    }
    if (w == "BEGIN") {
      // The final dialog may be left out: an empty name passes without a finding.
      if (a[3].size() == 1) {
        ctx.warning(item.row, "the final dialog " + q(a[3]) +
                                  " of one character is not shown: a name needs two or more");
      } else if (a[3].size() > 1) {
        needDialog(ctx, item.row, a[3], "BEGIN ends with");
      }
      if (!a[2].empty() && !equalsNoCase(a[2], "nosound")) {
        if (!a[4].empty()) {
          needDialog(ctx, item.row, a[4], "BEGIN asks with",
                     ": the set-up program " + q(a[2]) + " is never started");
        }
        if (!a[5].empty()) needDialog(ctx, item.row, a[5], "after the set-up program BEGIN shows");
      }
    }
  }

  // The dialogs and topics the program opens by their fixed names. The quit question: QUIT, Esc
  // while copying, and RETURN in the main menu (elsewhere RETURN just goes back). ShowDialog
  // answers -1 for a missing block, which the quit questions take for "no": the user cannot
  // leave that way at all.
  int quitRow = -1;
  std::string quitUser;
  // Keeps the earliest row of the possible askers, so a missing quit dialog is reported once. With
  // BEGIN at row 12 and QUIT at row 30 the result is row 12 and BEGIN; a row of -1 means the
  // command is not used.
  auto considerQuit = [&](int row, const std::string& who) {
    if (row >= 0 && (quitRow < 0 || row < quitRow)) {
      quitRow = row;
      quitUser = who;
    }
  };
  considerQuit(ctx.useRow("QUIT"), "QUIT");
  considerQuit(ctx.useRow("BEGIN"), "BEGIN");
  if (const int main = ctx.findByPrefix(Kind::kMenu, "main"); main >= 0) {
    for (const Item& item : ctx.items) {
      if (item.word == "RETURN" && ctx.owner[item.row] == ctx.owner[main]) {
        considerQuit(item.row, "RETURN in the main menu");
        break;
      }
    }
  }
  if (quitRow >= 0) {
    const bool copying = quitUser == "BEGIN";
    needDialog(ctx, quitRow, "quit",
               copying ? "on Esc during copying BEGIN asks with" : quitUser + " asks with",
               copying ? ": Esc cannot stop the installation" : ": the user cannot quit that way");
  }
  std::string user;
  if (int r = ctx.useRow("BEGIN"); r >= 0) {
    needDialog(ctx, r, "error", "when the game directory cannot be created, BEGIN shows");
    needDialog(ctx, r, "NotEnoughRoom_Txt", "when the drive has too little room, BEGIN shows");
    needDialog(ctx, r, "scanningDialog1", "BEGIN asks with",
               ": the installer then searches the disks without asking");
    needDialog(ctx, r, "scanningDialog2", "BEGIN shows");
    needDialog(ctx, r, "scanningDialog3", "BEGIN shows");
    needDialog(ctx, r, "scanningDialog4", "BEGIN shows");
    needTopic(ctx, r, "InstallText", "during the installation BEGIN draws");
  }
  if (int r = ctx.useRow("EXEC"); r >= 0) {
    needDialog(ctx, r, "information", "for a program that is not there EXEC shows");
  }
  // firstUseOf puts the command it found into user, which the next such call overwrites, so the
  // message has to be built before that.
  if (int r = ctx.firstUseOf({"INSTALLPATH", "GUARDON", "GUARDOFF"}, &user); r >= 0) {
    needDialog(ctx, r, "path_InCorrect", "for a name of more than 8 characters " + user + " shows",
               ": the entry goes on without a word");
  }
  if (int r = ctx.useRow("GUARDON"); r >= 0) {
    needDialog(ctx, r, "guardInstall", "when the game is not installed GUARDON shows");
    needDialog(ctx, r, "guardOnText1", "when the lock is on GUARDON shows");
    needTopic(ctx, r, "guardOnText2", "GUARDON draws");
  }
  if (int r = ctx.useRow("GUARDOFF"); r >= 0) {
    needDialog(ctx, r, "guardOffText1", "when the lock is off GUARDOFF shows");
    needDialog(ctx, r, "guardPwd_Correct", "GUARDOFF shows");
    needDialog(ctx, r, "guardPwd_InCorrect", "GUARDOFF shows");
    needTopic(ctx, r, "guardOffText2", "GUARDOFF draws");
  }
  if (int r = ctx.firstUseOf({"GUARDON", "GUARDOFF"}, &user); r >= 0 && !ctx.findVariable("path")) {
    ctx.error(r, user +
                     " finds the game's directory in the variable \"path\", but no \"#set\" "
                     "line makes it");
  }

  // Install types and what the type and path variables hold.
  if (int r = ctx.firstUseOf({"INSTALLPATH", "BEGIN"}, &user); r >= 0 && ctx.types.empty()) {
    ctx.error(r, user + " needs install types, and the script has no \"#type\" line");
  }
  // With no types at all, each value below would be reported as no install type; the error above
  // has already said why.
  if (ctx.types.empty()) return;
  for (const auto& [name, row] : typeVariables) {
    const Variable* v = ctx.findVariable(name);
    if (ctx.findType(v->value) == nullptr) {
      ctx.warning(v->row, "the install-type variable " + q(v->name) + " starts as " + q(v->value) +
                              ", which is no install type: an installation before a choice has "
                              "none");
    }
    // A SET may stand in a different menu from the command that reads the variable, so all items
    // are searched, whatever their order.
    for (const Item& item : ctx.items) {
      if ((item.word == "SET" || item.word == "SET_RETURN") && equalsNoCase(item.args[0], name) &&
          ctx.findType(item.args[1]) == nullptr) {
        ctx.error(item.row, item.word + " gives the install-type variable " + q(v->name) +
                                " the value " + q(item.args[1]) + ", which is no install type");
      }
    }
  }
  for (const auto& [name, row] : pathVariables) {
    const Variable* v = ctx.findVariable(name);
    // The length test comes first so that positions 1 and 2 exist. "C:\TARNIX" passes; "C:" is too
    // short, and "C:TARNIX" has no separator at position 2. The drive letter itself is not
    // checked.
    if (v->value.size() < 3 || v->value[1] != ':' || !isDirectorySeparator(v->value[2])) {
      ctx.warning(v->row, "the install path " + q(v->value) + " of variable " + q(v->name) +
                              " does not begin with a drive, such as C:\\TARNIX: the space check "
                              "and the settings file need one");
    }
  }
}

}  // namespace scriptcheck
