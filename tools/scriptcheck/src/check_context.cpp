/*
 * Lookups and text checks that the script checks share through their context. Names are compared
 * without regard to case and the first match in script order wins. Rows index the script from 0,
 * and -1 stands for no row.
 */
#include "checks.h"

namespace scriptcheck {

// Returns the lowest row among the words, or -1; "which" stays untouched when none is used.
int CheckContext::firstUseOf(std::initializer_list<const char*> words, std::string* which) const {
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

std::string CheckContext::sectionText(const Section& s) const {
  return std::string(kindName(s.kind)) + " " + q(s.name);
}

const Section* CheckContext::sectionAt(int row) const {
  // Row -1 is allowed, but a row must be below the script's row count. The pointer lasts only
  // until the section list grows.
  return row >= 0 && owner[row] >= 0 ? &sections[owner[row]] : nullptr;
}

void CheckContext::cutField(int row, std::string& text, const std::string& what,
                            std::size_t limit) {
  if (text.size() <= limit) return;
  error(row, "the " + what + " is " + std::to_string(text.size()) +
                 " characters long; the installer keeps the first " + std::to_string(limit));
  // Cutting the caller's text makes later comparisons see what the installer keeps.
  text.resize(limit);
}

const Variable* CheckContext::findVariable(std::string_view name) const {
  for (const Variable& v : variables) {
    if (equalsNoCase(v.name, name)) return &v;
  }
  return nullptr;
}

const InstallType* CheckContext::findType(std::string_view name) const {
  for (const InstallType& t : types) {
    if (equalsNoCase(t.name, name)) return &t;
  }
  return nullptr;
}

void CheckContext::checkReferencesInText(int r, std::string_view text) {
  // The installer drops a "{" that starts no known variable and goes on with the character after
  // it, so the rest stands as written, "}" included.
  for (std::size_t open = text.find('{'); open != std::string_view::npos;
       open = text.find('{', open + 1)) {
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) {
      std::string rest;
      for (char c : text.substr(open + 1)) {
        // No "}" follows, so each later "{" is dropped too and one warning covers them all.
        if (c != '{') rest.push_back(c);
      }
      warning(r, "\"{\" without \"}\": the installer drops the \"{\" and shows " + q(rest) +
                     " after it");
      return;
    }
    // In "{a{b}" the first name is "a{b" and is skipped; the next round finds "b".
    const std::string_view name = text.substr(open + 1, close - open - 1);
    // With another "{" before the "}", that one starts the reference; the loop comes to it.
    if (name.find('{') != std::string_view::npos) continue;
    if (findVariable(name) == nullptr) {
      // For an unknown "{foo}" the quoted remainder is "foo}", closing brace included.
      warning(r, "there is no variable " + q(name) + ": the installer drops the \"{\" and shows " +
                     q(text.substr(open + 1, close - open)));
    }
  }
}

int CheckContext::findByPrefix(Kind kind, const std::string& name) const {
  // Meant for menus and topics only, as any other kind would be searched with "#text ". The name
  // "Set" also finds "#menu Setup".
  const std::string header = std::string(kind == Kind::kMenu ? "#menu " : "#text ") + name;
  for (const Section& s : sections) {
    if (s.kind == kind && startsNoCase(rows[s.header], header)) return s.header;
  }
  return -1;
}

std::string CheckContext::settingValue(const char* key) const {
  const auto it = settingRow.find(key);
  // A missing setting and an empty one both give an empty text; settingLine tells them apart.
  if (it == settingRow.end()) return "";
  return rows[it->second].substr(std::string_view(key).size());
}

int CheckContext::settingLine(const char* key) const {
  const auto it = settingRow.find(key);
  return it == settingRow.end() ? -1 : it->second;
}

}  // namespace scriptcheck
