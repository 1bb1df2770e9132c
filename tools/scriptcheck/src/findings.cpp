/*
 * Collects findings and hands them out ordered and without duplicates. Files keep the order in
 * which they were first noted, and each added finding notes its file. The counts work on the
 * sorted list, so they leave out repeats too.
 */
#include "scriptcheck/findings.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace scriptcheck {

void Findings::error(const std::string& file, int line, std::string message) {
  add(Finding{file, line, Severity::kError, std::move(message)});
}

void Findings::warning(const std::string& file, int line, std::string message) {
  add(Finding{file, line, Severity::kWarning, std::move(message)});
}

void Findings::add(Finding finding) {
  noteFile(finding.file);
  findings_.push_back(std::move(finding));
}

void Findings::noteFile(const std::string& file) {
  if (std::find(files_.begin(), files_.end(), file) == files_.end()) files_.push_back(file);
}

std::vector<Finding> Findings::sorted() const {
  std::map<std::string, int> fileOrder;
  // The map's size before each insertion is the next rank: 0, 1, 2. Every finding's file has one,
  // so the lookups below cannot fail.
  for (const std::string& f : files_) fileOrder.emplace(f, static_cast<int>(fileOrder.size()));
  std::vector<Finding> out;
  std::set<std::tuple<std::string, int, Severity, std::string>> seen;
  for (const Finding& f : findings_) {
    // Only a finding equal in file, line, severity and message is dropped.
    if (seen.emplace(f.file, f.line, f.severity, f.message).second) out.push_back(f);
  }
  // Findings on the same line stay in the order they were reported, which needs a stable sort.
  std::stable_sort(out.begin(), out.end(), [&](const Finding& a, const Finding& b) {
    const int fa = fileOrder.at(a.file), fb = fileOrder.at(b.file);
    return fa != fb ? fa < fb : a.line < b.line;
  });
  return out;
}

int Findings::errorCount() const {
  int n = 0;
  for (const Finding& f : sorted()) n += f.severity == Severity::kError ? 1 : 0;
  return n;
}

int Findings::warningCount() const {
  int n = 0;
  for (const Finding& f : sorted()) n += f.severity == Severity::kWarning ? 1 : 0;
  return n;
}

std::string formatFinding(const Finding& finding) {
  std::string text = finding.file;
  if (finding.line > 0) text += ':' + std::to_string(finding.line);
  text += finding.severity == Severity::kError ? ": error: " : ": warning: ";
  return text + finding.message;
}

}  // namespace scriptcheck
