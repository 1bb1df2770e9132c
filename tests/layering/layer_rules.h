#pragma once

// The tree's layering as data (layers.txt) and the check of every #include "..." against it.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/expected.h"

namespace layering {

struct Module {
  std::string name;
  std::string folder;                 // relative to the tree's root, no trailing slash
  std::vector<std::string> prefixes;  // include prefixes; one without a slash names a file
  std::set<std::string> mayInclude;
  int line = 0;  // in layers.txt
};

struct Layers {
  std::vector<std::string> roots;
  std::vector<Module> modules;
};

// Parses the text of a layers file; an error names the file and the line.
base::Expected<Layers> parseLayers(const std::string& text, const std::string& fileName);
base::Expected<Layers> readLayers(const std::filesystem::path& file);

// A loop among the modules' own rules ("a -> b -> a"), or empty.
std::string findLoop(const Layers& layers);

struct Violation {
  std::string file;  // relative to the tree's root, with forward slashes
  int line = 0;      // 0 when the whole file is at fault
  std::string message;
};
std::string describe(const Violation& v);

// Reads every source file (.h, .cpp, .inc) below the roots and reports each include that points
// to a module its own module may not include, saying whether it points up (the other module
// may, directly or not, include this one) or sideways; includes that belong to no module; and
// files that belong to no module.
std::vector<Violation> checkTree(const std::filesystem::path& root, const Layers& layers);

}  // namespace layering
