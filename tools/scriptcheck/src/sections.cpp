// Menus, dialog blocks and text topics with their closing lines.

#include <optional>
#include <string>

#include "checks.h"

namespace scriptcheck {

namespace {

std::optional<Kind> headerKind(const std::string& row) {
  if (startsNoCase(row, "#menu ")) return Kind::kMenu;
  if (startsNoCase(row, "#dialog ")) return Kind::kDialog;
  if (startsNoCase(row, "#text ")) return Kind::kText;
  return std::nullopt;
}

bool closes(Kind kind, const std::string& row) {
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

}  // namespace

// One pass with at most one section open. Each row inside a section, its header and closing line
// included, gets the section's index in ctx.owner. contentEnd is the first row after the content;
// end is set only by a correct closing line, which readMenus relies on.
void readSections(CheckContext& ctx) {
  // An index, not a pointer, because push_back may move the sections; -1 means none is open.
  int open = -1;
  for (int i = 0; i < static_cast<int>(ctx.rows.size()); ++i) {
    const std::string& row = ctx.rows[i];
    if (open >= 0) {
      Section& s = ctx.sections[open];
      if (closes(s.kind, row)) {
        s.end = s.contentEnd = i;
        ctx.owner[i] = open;
        open = -1;
        continue;
      }
      // Menus and dialogs end only at their exact closing line; one with more on it is
      // taken as the close that was meant, so that one slip gives one finding.
      if (s.kind != Kind::kText && startsNoCase(row, closingLine(s.kind))) {
        ctx.error(i, std::string("the closing line must be exactly ") + q(closingLine(s.kind)) +
                         ": with more on it, the installer reads it as part of the " +
                         kindName(s.kind));
        s.contentEnd = i;
        ctx.owner[i] = open;
        open = -1;
        continue;
      }
      // The missing close ends the old section here, and the same row then goes on to the code
      // below, which opens the new one.
      if (headerKind(row)) {
        ctx.error(s.header, ctx.sectionText(s) + " has no " + q(closingLine(s.kind)) +
                                " line before the header at line " + std::to_string(i + 1));
        s.contentEnd = i;
        open = -1;
      } else {
        ctx.owner[i] = open;
        continue;
      }
    }
    if (const auto kind = headerKind(row)) {
      Section s;
      s.kind = *kind;
      s.header = i;
      s.contentEnd = static_cast<int>(ctx.rows.size());
      // The numbers are the lengths of "#menu ", "#text " and "#dialog ". A menu's name is its
      // first word, since its topic may follow; a dialog's is all the rest, blanks at the end
      // included.
      const std::string rest = row.substr(*kind == Kind::kMenu ? 6 : *kind == Kind::kText ? 6 : 8);
      s.name = *kind == Kind::kDialog ? rest : firstWord(rest);
      ctx.owner[i] = static_cast<int>(ctx.sections.size());
      open = ctx.owner[i];
      ctx.sections.push_back(s);
      continue;
    }
    // Only rows outside a section that are no headers get this far.
    for (Kind k : {Kind::kMenu, Kind::kDialog, Kind::kText}) {
      if (startsNoCase(row, closingLine(k))) {
        ctx.warning(i, q(closingLine(k)) + " closes no " + kindName(k) + ": none is open here");
      }
    }
  }
  if (open >= 0) {
    const Section& s = ctx.sections[open];
    ctx.error(s.header, ctx.sectionText(s) + " has no " + q(closingLine(s.kind)) + " line");
  }
}

}  // namespace scriptcheck
