// Menus and their items, with the arguments each command reads.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "checks.h"

namespace scriptcheck {

namespace {

// A command word is cut to this many characters before it is looked up; the longest known one,
// INSTALLPATH with 11, fits whole.
constexpr std::size_t kCommandChars = 14;
constexpr std::size_t kArgumentChars = 39;
constexpr int kMenuSlots = 20;

// The names stand in upper case because readItem upper-cases the word before comparing. A command
// added here also needs its count in argumentsUsed, or the words after it are reported as not
// read.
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

// index counts from 0. The wording has no case for 3, which would read as "sixth"; no caller
// passes it, because BEGIN's fourth argument, the final dialog, may be left out.
void needArgument(CheckContext& ctx, const Item& item, std::size_t index, const char* what) {
  if (item.args[index].empty()) {
    ctx.error(item.row, item.word + " needs " + what + " as its " +
                            (index == 0   ? "first"
                             : index == 1 ? "second"
                             : index == 2 ? "third"
                             : index == 4 ? "fifth"
                                          : "sixth") +
                            " argument");
  }
}

// Reports only arguments left empty; whether the names exist is settled later in checkReferences,
// which skips empty names so that one slip gives one finding.
void checkArguments(CheckContext& ctx, const Item& item) {
  const std::string& w = item.word;
  if (w == "MENU") {
    needArgument(ctx, item, 0, "the name of a menu");
  } else if (w == "SET" || w == "SET_RETURN") {
    needArgument(ctx, item, 0, "the name of a variable");
  } else if (w == "EXEC") {
    needArgument(ctx, item, 0, "the name of the variable that holds the program's directory");
    needArgument(ctx, item, 1, "the program's file name");
  } else if (w == "VIEW") {
    needArgument(ctx, item, 0, "the name of a text file");
  } else if (w == "INSTALLPATH") {
    needArgument(ctx, item, 0, "the name of the install-type variable");
    needArgument(ctx, item, 1, "the name of the install-path variable");
  } else if (w == "BEGIN") {
    needArgument(ctx, item, 0, "the name of the install-type variable");
    needArgument(ctx, item, 1, "the name of the install-path variable");
    needArgument(ctx, item, 2, "the set-up program (or \"nosound\")");
    // The two dialogs are asked for only when a set-up program is named: with "nosound" the fifth
    // and sixth arguments may be missing, and an empty third one has already been reported.
    if (!item.args[2].empty() && !equalsNoCase(item.args[2], "nosound")) {
      needArgument(ctx, item, 4, "the dialog that asks whether to run the set-up program");
      needArgument(ctx, item, 5, "the dialog shown after the set-up program");
    }
  }
}

// A good item is its text, a "^", and after the first ":" the command with its words, as in
// "Install^:BEGIN type path nosound". Each early return leaves the line out of ctx.items and
// ctx.firstUse, so later checks do not see its command.
void readItem(CheckContext& ctx, int r) {
  const std::string& row = ctx.rows[r];
  const std::size_t caret = row.find('^');
  const std::size_t colon = row.find(':');
  if (caret == std::string::npos) {
    ctx.error(r, "the menu item has no \"^\": the installer stops when it shows this menu");
    return;
  }
  ctx.checkReferencesInText(r, row.substr(0, caret));
  if (colon == std::string::npos) {
    ctx.error(r, "the menu item has no \":\" before its command");
    return;
  }
  if (colon < caret) {
    ctx.error(r, "the displayed text holds a \":\": the command starts after the first \":\"");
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
    ctx.error(r, "the menu item has no command after its \":\"");
    return;
  }
  Item item;
  item.row = r;
  item.word = upper(words[0].substr(0, kCommandChars));
  const bool known = std::find_if(kCommands.begin(), kCommands.end(),
                                  [&](const char* c) { return item.word == c; }) != kCommands.end();
  if (!known || words[0].size() > kCommandChars) {
    ctx.error(r, "unknown command " + q(words[0]) +
                     ": the installer shows \"no function defined in scriptfile\"");
    return;
  }
  // words[0] is the command, so argument a is word a + 1. Places the line does not fill stay
  // empty, and needArgument takes that as missing.
  for (std::size_t a = 0; a < kArguments && a + 1 < words.size(); ++a) {
    item.args[a] = words[a + 1];
    ctx.cutField(r, item.args[a], "argument " + q(words[a + 1]), kArgumentChars);
  }
  const std::size_t usedArgs = argumentsUsed(item.word);
  // For "MENU main extra" there are 3 words and 1 used argument: 3 > 2, and words[2], "extra", is
  // named as the first one not read.
  if (words.size() > usedArgs + 1) {
    ctx.warning(r, item.word + " " +
                       (usedArgs == 0 ? std::string("takes no arguments")
                                      : "takes " + plural(static_cast<long>(usedArgs), "argument",
                                                          "arguments")) +
                       ": " + q(words[usedArgs + 1]) + " and what follows are not read");
  }
  checkArguments(ctx, item);
  ctx.firstUse.emplace(item.word, r);
  ctx.items.push_back(item);
}

}  // namespace

void readMenus(CheckContext& ctx) {
  for (const Section& s : ctx.sections) {
    if (s.kind != Kind::kMenu) continue;
    // contentEnd is the row after the last item, so a header at row 10 with its closing line at
    // row 14 has 14 - 10 - 1 = 3 items. Blank rows count too.
    const int items = s.contentEnd - s.header - 1;
    // An empty menu is reported only if its closing line was right; readSections has already
    // reported the others.
    if (s.end >= 0 && items == 0) {
      ctx.error(s.header, ctx.sectionText(s) + " has no items: it cannot be left");
    } else if (items > kMenuSlots) {
      ctx.error(s.header, ctx.sectionText(s) + " has " + std::to_string(items) +
                              " items; the installer shows only the first " +
                              std::to_string(kMenuSlots));
    }
    // Only sections before this one are compared, and the search ends at the first match. The
    // address test needs s to be a reference into ctx.sections, not a copy.
    for (const Section& other : ctx.sections) {
      if (&other == &s) break;
      if (other.kind == Kind::kMenu && equalsNoCase(other.name, s.name)) {
        ctx.warning(s.header, "the menu " + q(s.name) +
                                  " is defined again; the installer opens the first, at line " +
                                  std::to_string(other.header + 1));
        break;
      }
    }
    for (int r = s.header + 1; r < s.contentEnd; ++r) readItem(ctx, r);
  }
}

}  // namespace scriptcheck
