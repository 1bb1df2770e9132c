/*
 * Gives a test its own uniquely named directory and helpers that take paths relative to it. The
 * constructor makes the root, the helpers fill and inspect it, and the destructor deletes
 * everything below it.
 */
#pragma once

// A temporary host directory tree for tests of the DOS side, removed again at the end.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace testing_tree {

class TempTree {
 public:
  TempTree() {
    // mkdtemp replaces the six X characters in place, so the pattern holds the real name
    // afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnix-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    root_ = pattern;
  }
  ~TempTree() {
    std::error_code ec;
    // Read-only directories made by a test would stop the removal.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      // The iterator descends only on the next increment, so a directory gets its permissions back
      // before it is opened. is_directory follows links, hence the symlink check, which keeps a
      // target outside the tree unchanged.
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
      }
    }
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  void dir(const std::string& relative) const {
    std::filesystem::create_directories(path(relative));
  }
  void file(const std::string& relative, const std::string& content = "") const {
    const std::filesystem::path p = path(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  // The target is stored as given, not placed below the root, and may be missing.
  void link(const std::string& target, const std::string& relative) const {
    std::filesystem::create_symlink(target, path(relative));
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& relative) const {
    // symlink_status does not follow links, so a dangling link counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path(relative)));
  }

 private:
  std::string root_;
};

}  // namespace testing_tree
