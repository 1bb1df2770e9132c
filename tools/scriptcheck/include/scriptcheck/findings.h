#pragma once

// What the checker reports: one finding per fault, in the form compilers use so that an editor
// can jump to it ("install.txt:12: error: ..."), and the counts for the summary.

#include <string>
#include <vector>

namespace scriptcheck {

enum class Severity { kError, kWarning };

struct Finding {
  std::string file;  // as it is shown to the user
  int line = 0;      // counted from 1; 0 when the finding is about the file as a whole
  Severity severity = Severity::kError;
  std::string message;
};

class Findings {
 public:
  void error(const std::string& file, int line, std::string message);
  void warning(const std::string& file, int line, std::string message);
  void add(Finding finding);
  // Gives a file its place in the order before it has a finding, so that the script's own
  // findings come before those of the files it names.
  void noteFile(const std::string& file);

  const std::vector<Finding>& all() const { return findings_; }
  // Files in the order they were first named, lines in order within a file, each finding once:
  // a fault reached along two paths (a menu opened from two items) is reported once.
  std::vector<Finding> sorted() const;
  int errorCount() const;
  int warningCount() const;

 private:
  std::vector<Finding> findings_;
  std::vector<std::string> files_;
};

// "FILE:LINE: error: message", or "FILE: error: message" for the whole file.
std::string formatFinding(const Finding& finding);

}  // namespace scriptcheck
