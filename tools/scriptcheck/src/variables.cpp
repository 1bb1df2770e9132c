// "#set" lines: the Variable table as the installer builds it.

#include <string>

#include "checks.h"

namespace scriptcheck {

namespace {

// The hundredth "#set" line is still accepted. The test is for equality with 101, so a script with
// 150 of them gets this error once, at the first line too many.
constexpr int kMaxVariables = 100;

}  // namespace

// Goes through the rows in order and appends an entry to ctx.variables for each "#set" row,
// including those past the limit, without a name or set before.
void readVariables(CheckContext& ctx) {
  int count = 0;
  for (int i = 0; i < static_cast<int>(ctx.rows.size()); ++i) {
    const std::string& row = ctx.rows[i];
    if (!startsNoCase(row, "#set ")) continue;
    if (++count == kMaxVariables + 1) {
      ctx.error(i, "more than " + std::to_string(kMaxVariables) +
                       " variables (\"#set\" lines): the installer stops here");
    }
    const std::string text = row.substr(5);
    // Only the first "=" separates: "#set A=B=C" gives the name "A" and the value "B=C". Without
    // one, find returns npos and substr takes the whole rest as the name.
    const std::size_t equals = text.find('=');
    Variable v;
    v.row = i;
    v.name = text.substr(0, equals);
    v.value = equals == std::string::npos ? "" : text.substr(equals + 1);
    if (equals == std::string::npos) {
      ctx.warning(
          i, "the \"#set\" line has no \"=\": the variable " + q(v.name) + " gets an empty value");
    }
    const std::size_t first = v.name.find_first_not_of(' ');
    if (first == std::string::npos) {
      ctx.error(i, "the \"#set\" line has no variable name before its \"=\"");
    } else if (v.name.front() == ' ' || v.name.back() == ' ') {
      // For the name " DIR " first is 1 and the last non-blank is at 3, so 3 - 1 + 1 = 3
      // characters are taken: "DIR".
      const std::string bare = v.name.substr(first, v.name.find_last_not_of(' ') - first + 1);
      ctx.warning(i, "the variable name " + q(v.name) +
                         " has blanks around it, which are part of the name: items that name " +
                         q(bare) + " do not find it");
    }
    ctx.cutField(i, v.name, "variable name", kFieldChars);
    ctx.cutField(i, v.value, "value of variable " + q(v.name), kFieldChars);
    // The lookup must come before the push_back below, or each variable would find itself and be
    // reported as set again.
    if (const Variable* earlier = ctx.findVariable(v.name); earlier != nullptr && !v.name.empty()) {
      ctx.warning(i, "the variable " + q(v.name) +
                         " is set again; the installer uses the first, at line " +
                         std::to_string(earlier->row + 1));
    }
    ctx.variables.push_back(v);
  }
}

}  // namespace scriptcheck
