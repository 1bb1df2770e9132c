/*
 * Checks that the includes of a source tree keep to a written set of module rules. The rule text
 * is parsed into modules with a folder, include prefixes and the modules they may include; the
 * tree check then maps each source file and each quoted include to a module and reports the pairs
 * the rules do not allow. A separate search finds loops in the rules themselves. That search
 * follows dependencies without a null check, so it needs rules in which each dependency names a
 * module, as parsing ensures.
 */
#include "layer_rules.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace layering {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Cuts at the first "#" wherever it stands; there is no way to escape one.
std::string stripComment(const std::string& line) {
  const std::size_t hash = line.find('#');
  return hash == std::string::npos ? line : line.substr(0, hash);
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The module whose folder is the longest one holding `file`, or null.
const Module* moduleOfFile(const Layers& layers, const std::string& file) {
  const Module* best = nullptr;
  for (const Module& m : layers.modules) {
    // The added "/" keeps a folder "src/base" from claiming "src/baseline/x.h". The longest folder
    // wins, so a file in a nested module belongs to that one and not to the module around it.
    if (startsWith(file, m.folder + "/") && (!best || m.folder.size() > best->folder.size())) {
      best = &m;
    }
  }
  return best;
}

// The module whose include prefix is the longest match of `include`, or null.
const Module* moduleOfInclude(const Layers& layers, const std::string& include) {
  const Module* best = nullptr;
  std::size_t bestLength = 0;
  for (const Module& m : layers.modules) {
    for (const std::string& p : m.prefixes) {
      // A prefix with a slash matches the start of the include, so "base/" covers "base/error.h".
      // One without a slash is a whole file name and must be equal.
      const bool names = p.find('/') == std::string::npos ? include == p : startsWith(include, p);
      // Strictly longer, so of two equal prefixes the module listed first keeps the include.
      if (names && p.size() > bestLength) {
        best = &m;
        bestLength = p.size();
      }
    }
  }
  return best;
}

const Module* findModule(const Layers& layers, const std::string& name) {
  for (const Module& m : layers.modules) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

// True when `from` may reach `to` through the rules, directly or through other modules.
bool reaches(const Layers& layers, const std::string& from, const std::string& to) {
  std::set<std::string> seen;
  std::function<bool(const std::string&)> walk = [&](const std::string& name) {
    if (name == to) return true;
    // A name seen before ends this branch, so loops in the rules cannot make the walk endless.
    if (!seen.insert(name).second) return false;
    const Module* m = findModule(layers, name);
    if (!m) return false;
    // any_of takes its own copy of walk, but the lambda captures by reference, so the copies share
    // one seen set.
    return std::any_of(m->mayInclude.begin(), m->mayInclude.end(), walk);
  };
  return walk(from);
}

bool isSource(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".cpp" || ext == ".inc";
}

// Whether a file of that bare name lies somewhere in the module's own folder, and not in one of
// its sub-modules.
bool ownsBareName(const fs::path& root, const Layers& layers, const Module& m,
                  const std::string& name) {
  const fs::path folder = root / m.folder;
  std::error_code ec;
  // With the error_code overloads a folder that cannot be opened ends the loop without throwing,
  // and the answer is then false.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file() || it->path().filename() != name) continue;
    const std::string relative = fs::relative(it->path(), root).generic_string();
    // Compares addresses, so m must be an element of this same layers object and not a copy.
    if (moduleOfFile(layers, relative) == &m) return true;
  }
  return false;
}

}  // namespace

base::Expected<Layers> parseLayers(const std::string& text, const std::string& fileName) {
  Layers layers;
  std::istringstream in(text);
  int lineNumber = 0;
  // Captures lineNumber by reference: the message carries its value at the time of the call, which
  // the checks after the loop use to point at another line.
  auto fail = [&](const std::string& what) {
    return base::Error{fileName + ":" + std::to_string(lineNumber) + ": " + what};
  };
  for (std::string raw; std::getline(in, raw);) {
    ++lineNumber;
    const std::string line = stripComment(raw);
    std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    if (w[0] == "roots") {
      if (w.size() < 2) return fail("\"roots\" names no folder");
      // Replaces the list, so a later "roots" line overrides an earlier one.
      layers.roots.assign(w.begin() + 1, w.end());
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return fail("no \":\" before the modules it may include");
    // In "ui src/ui/ ui/ : base", the words before the colon give the name "ui", the folder
    // "src/ui" once its slash is dropped, and the prefix "ui/"; "base" is what it may include.
    const std::vector<std::string> head = words(line.substr(0, colon));
    if (head.size() < 3)
      return fail("a module needs a name, a folder and an include prefix or \"-\"");
    Module m;
    m.name = head[0];
    m.folder = head[1];
    while (!m.folder.empty() && m.folder.back() == '/') m.folder.pop_back();
    for (std::size_t i = 2; i < head.size(); ++i) {
      // A "-" adds no prefix, so no include path can be matched to such a module.
      if (head[i] != "-") m.prefixes.push_back(head[i]);
    }
    for (const std::string& dep : words(line.substr(colon + 1))) m.mayInclude.insert(dep);
    m.line = lineNumber;
    if (findModule(layers, m.name)) return fail("module " + m.name + " is named twice");
    layers.modules.push_back(m);
  }
  // Done after the last line is read, so a module may name one that is declared further down.
  for (const Module& m : layers.modules) {
    for (const std::string& dep : m.mayInclude) {
      if (!findModule(layers, dep)) {
        lineNumber = m.line;
        return fail("module " + m.name + " may include " + dep + ", which is no module");
      }
    }
  }
  if (layers.roots.empty()) {
    lineNumber = 0;
    return fail("no \"roots\" line");
  }
  return layers;
}

base::Expected<Layers> readLayers(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return base::Error{file.string() + ": cannot be read"};
  std::ostringstream text;
  text << in.rdbuf();
  return parseLayers(text.str(), file.string());
}

// Depth-first search that returns the first loop as text, or an empty string when there is none.
// With a -> b -> c -> b the path is a, b, c when b turns up again, and the text starts at b: "b ->
// c -> b".
std::string findLoop(const Layers& layers) {
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::string loop;
  std::function<bool(const Module&)> visit = [&](const Module& m) {
    state[m.name] = 1;
    path.push_back(m.name);
    for (const std::string& dep : m.mayInclude) {
      // A module that lists itself is not counted as a loop.
      if (dep == m.name) continue;
      // A name not met yet is inserted by operator[] with state 0, which means unvisited.
      if (state[dep] == 1) {
        auto start = std::find(path.begin(), path.end(), dep);
        for (auto it = start; it != path.end(); ++it) loop += *it + " -> ";
        loop += dep;
        return true;
      }
      if (state[dep] == 0 && visit(*findModule(layers, dep))) return true;
    }
    path.pop_back();
    // Marked done once no loop was found below it, so later visits skip it and each module is
    // walked once.
    state[m.name] = 2;
    return false;
  };
  for (const Module& m : layers.modules) {
    if (state[m.name] == 0 && visit(m)) return loop;
  }
  return "";
}

std::string describe(const Violation& v) {
  return v.file + (v.line > 0 ? ':' + std::to_string(v.line) : "") + ": " + v.message;
}

std::vector<Violation> checkTree(const fs::path& root, const Layers& layers) {
  // Matches quoted includes; those in angle brackets are not checked. Being static, the expression
  // is compiled once.
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<Violation> out;
  std::vector<fs::path> files;
  for (const std::string& r : layers.roots) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root / r, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      if (it->is_regular_file() && isSource(it->path())) files.push_back(it->path());
    }
    // Also reached when the walk breaks off midway; the files found until then are still checked.
    if (ec) out.push_back({r, 0, "the root folder cannot be read: " + ec.message()});
  }
  // Directory iteration has no fixed order; sorting makes the report the same on each run.
  std::sort(files.begin(), files.end());

  for (const fs::path& path : files) {
    const std::string file = fs::relative(path, root).generic_string();
    const Module* own = moduleOfFile(layers, file);
    if (!own) {
      out.push_back({file, 0, "belongs to no module of the layers"});
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
      ++lineNumber;
      std::smatch match;
      if (!std::regex_search(line, match, kInclude)) continue;
      const std::string include = match[1];
      const Module* target = moduleOfInclude(layers, include);
      if (!target) {
        // A name without a slash may also be a neighbour in the module's own folder. The folder is
        // searched only after no prefix has matched.
        if (include.find('/') == std::string::npos && ownsBareName(root, layers, *own, include)) {
          continue;
        }
        out.push_back(
            {file, lineNumber, "includes \"" + include + "\", which belongs to no module"});
        continue;
      }
      // Permission is direct and not inherited: if a may include b and b may include c, a still
      // needs c in its own list.
      if (target == own || own->mayInclude.count(target->name)) continue;
      // Up means that the included module may itself reach this one through the rules. If ui may
      // include base, a base file that includes ui points up; with no such route the include is
      // called sideways.
      const bool up = reaches(layers, target->name, own->name);
      out.push_back({file, lineNumber,
                     "includes \"" + include + "\": " + own->name + " may not include " +
                         target->name + (up ? " (the include points up)" : " (sideways)")});
    }
  }
  return out;
}

}  // namespace layering
