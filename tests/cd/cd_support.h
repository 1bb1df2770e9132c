#pragma once

// What the checks of the sample CD share: the laid-out image and the script, read the way the
// installer reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tool_run.h"

namespace cdtest {

namespace fs = std::filesystem;

inline fs::path imageRoot() {
  return CD_IMAGE_DIR;
}
inline fs::path artDir() {
  return CD_ART_DIR;
}
inline fs::path scriptSource() {
  return CD_SCRIPT;
}

inline std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

inline bool startsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && lower(text.substr(0, prefix.size())) == lower(prefix);
}

// A DOS path of the CD (INSTALL\TARNIX.PAL) found the way the installer finds it: relative to
// the CD's root, each name compared ignoring case.
inline std::optional<fs::path> findOnCd(const std::string& dos_path) {
  fs::path at = imageRoot();
  std::string part;
  std::vector<std::string> parts;
  for (char c : dos_path + "\\") {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  for (const std::string& p : parts) {
    std::optional<fs::path> next;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(at, ec)) {
      if (lower(e.path().filename().string()) == lower(p)) next = e.path();
    }
    if (!next) return std::nullopt;
    at = *next;
  }
  return at;
}

inline std::vector<std::string> scriptLines() {
  const std::string text = tooltest::slurp(scriptSource());
  if (text.empty()) ADD_FAILURE() << "cannot read " << scriptSource();
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The sections of the script: every line from a "#menu", "#dialog" or "#text" header up to
// its closing line belongs to one.
struct Section {
  std::string kind, name, topic;
  std::size_t header = 0;
  std::vector<std::string> body;
  bool closed = false;
};

inline std::vector<Section> sections(const std::vector<std::string>& lines) {
  std::vector<Section> out;
  const std::map<std::string, std::string> closers = {
      {"#menu", "#endmenu"}, {"#dialog", "#enddialog"}, {"#text", "#endtext"}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (const auto& [kind, closer] : closers) {
      if (!startsWithNoCase(lines[i], kind + " ")) continue;
      Section s;
      s.kind = kind;
      s.header = i;
      std::string rest = lines[i].substr(kind.size() + 1);
      const auto blank = rest.find(' ');
      s.name = rest.substr(0, blank);
      if (blank != std::string::npos) s.topic = rest.substr(blank + 1);
      for (std::size_t j = i + 1; j < lines.size(); ++j) {
        const bool end =
            kind == "#text" ? startsWithNoCase(lines[j], closer) : lower(lines[j]) == closer;
        if (end) {
          s.closed = true;
          i = j;
          break;
        }
        s.body.push_back(lines[j]);
      }
      out.push_back(s);
      break;
    }
  }
  return out;
}

// The value of a setting as the installer reads it: the first line that starts with the key.
inline std::optional<std::string> setting(const std::vector<std::string>& lines,
                                          const std::string& key, std::size_t* row = nullptr) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (startsWithNoCase(lines[i], key)) {
      if (row) *row = i;
      return lines[i].substr(key.size());
    }
  }
  return std::nullopt;
}

inline std::optional<int> number(const std::string& text);

// The same for a setting the test relies on: a missing one is a failure, not a crash.
inline std::string value(const std::vector<std::string>& lines, const std::string& key) {
  const auto v = setting(lines, key);
  if (!v) ADD_FAILURE() << "the script has no setting \"" << key << "\"";
  return v.value_or("");
}

inline int numeric(const std::vector<std::string>& lines, const std::string& key) {
  const auto n = number(value(lines, key));
  if (!n) ADD_FAILURE() << "the setting \"" << key << "\" is not a number";
  return n.value_or(0);
}

inline std::optional<int> number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::size_t used = 0;
  try {
    const int v = std::stoi(text, &used);
    if (used != text.size()) return std::nullopt;
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

inline const Section* find(const std::vector<Section>& all, const std::string& kind,
                           const std::string& name) {
  for (const Section& s : all) {
    if (s.kind == kind && lower(s.name) == lower(name)) return &s;
  }
  return nullptr;
}

// The DOS wildcard rules of the 11-character directory entry: "*" fills the rest of its part
// with "?", and "?" matches any character, the blank padding included.
inline bool dosWildcardMatch(const std::string& pattern, const std::string& name) {
  auto padded = [](const std::string& text, bool is_pattern) {
    std::string base = text, ext;
    const auto dot = text.find('.');
    if (dot != std::string::npos) {
      base = text.substr(0, dot);
      ext = text.substr(dot + 1);
    }
    auto part = [is_pattern](std::string p, std::size_t width) {
      std::string out;
      for (char c : p) {
        if (is_pattern && c == '*') {
          while (out.size() < width) out += '?';
          break;
        }
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
      out.resize(width, ' ');
      return out.substr(0, width);
    };
    return part(base, 8) + part(ext, 3);
  };
  const std::string p = padded(pattern, true), n = padded(name, false);
  for (std::size_t i = 0; i < 11; ++i) {
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

// The ordinary files of a CD directory that a DOS pattern such as GAME\*.* matches.
inline std::vector<fs::path> matchOnCd(const std::string& dos_pattern) {
  const auto slash = dos_pattern.rfind('\\');
  const std::string dir = slash == std::string::npos ? "" : dos_pattern.substr(0, slash);
  const std::string name = slash == std::string::npos ? dos_pattern : dos_pattern.substr(slash + 1);
  std::vector<fs::path> found;
  const auto at = dir.empty() ? std::optional<fs::path>(imageRoot()) : findOnCd(dir);
  if (!at) return found;
  for (const auto& e : fs::directory_iterator(*at)) {
    if (e.is_regular_file() && dosWildcardMatch(name, e.path().filename().string()))
      found.push_back(e.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The lines of a CD text file as the installer's loaders see them: cut at CR LF.
inline std::vector<std::string> crlfLines(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t start = 0;
  std::size_t at = bytes.find("\r\n");
  while (at != std::string::npos) {
    out.push_back(bytes.substr(start, at - start));
    start = at + 2;
    at = bytes.find("\r\n", start);
  }
  return out;
}

}  // namespace cdtest
