// "#type" lines: the install-type table.

#include <array>
#include <cctype>
#include <string>

#include "checks.h"

namespace scriptcheck {

namespace {

constexpr std::size_t kSizeFieldChars = 19;
constexpr int kMaxInstallTypes = 100;

}  // namespace

// Splits each "#type" line at its blanks. In "#type Full :Everything :full.lst :12" the name is
// "Full"; each later field loses its first character, giving "Everything", "full.lst" and "12". A
// field therefore cannot contain a blank.
void readInstallTypes(CheckContext& ctx) {
  int count = 0;
  static const char* kFields[] = {"title", "list file", "size"};
  for (int i = 0; i < static_cast<int>(ctx.rows.size()); ++i) {
    const std::string& row = ctx.rows[i];
    if (!startsNoCase(row, "#type ")) continue;
    if (++count == kMaxInstallTypes + 1) {
      ctx.error(i, "more than " + std::to_string(kMaxInstallTypes) +
                       " install types (\"#type\" lines): the installer stops here");
    }
    // The name begins right after the six characters of "#type ".
    std::size_t p = 6;
    auto take = [&] {
      const std::size_t start = p;
      while (p < row.size() && row[p] != ' ') ++p;
      return row.substr(start, p - start);
    };
    InstallType t;
    t.row = i;
    t.name = take();
    if (t.name.empty()) {
      ctx.error(i, "the \"#type\" line has no name right after \"#type \"");
      // A line without a name counts towards the limit but adds no type.
      continue;
    }
    std::array<std::string, 3> fields;
    bool complete = true;
    for (int f = 0; f < 3 && complete; ++f) {
      while (p < row.size() && row[p] == ' ') ++p;
      if (p >= row.size()) {
        ctx.error(i, std::string("the \"#type\" line has no ") + kFields[f] +
                         ": it needs a name, then a title, a list file and a size in megabytes, "
                         "each of these three after a blank and one introducer character such as "
                         "\":\"");
        complete = false;
        break;
      }
      // Any character is taken here, so "Everything" without a colon becomes "verything", which
      // the warning below points out.
      const char introducer = row[p++];
      fields[f] = take();
      if (fields[f].empty()) {
        ctx.error(i, std::string("the ") + kFields[f] + " of install type " + q(t.name) +
                         " is empty: only its introducer " + q(std::string(1, introducer)) +
                         " is there");
        // Ends the field loop, as the later fields are not worth reading.
        complete = false;
      } else if (std::isalnum(static_cast<unsigned char>(introducer))) {
        ctx.warning(i, std::string("the ") + kFields[f] + " of install type " + q(t.name) +
                           " is read as " + q(fields[f]) + ": its first character " +
                           q(std::string(1, introducer)) +
                           " is taken for the introducer, which is not part of the field");
      }
    }
    if (complete) {
      const Number size = readNumber(fields[2]);
      // Digits at the start are enough: "12MB" reads as 12 and is accepted.
      if (!size.present || size.value < 0) {
        ctx.error(i, "the size " + q(fields[2]) + " of install type " + q(t.name) +
                         " is not a number of megabytes");
      }
      ctx.cutField(i, fields[2], "size of install type " + q(t.name), kSizeFieldChars);
      ctx.cutField(i, fields[0], "title of install type " + q(t.name), kFieldChars);
      ctx.cutField(i, fields[1], "list file name of install type " + q(t.name), kFieldChars);
      t.listFile = fields[1];
    }
    // The name is cut before the lookup, because the table holds cut names: two that differ only
    // after character 79 count as the same.
    ctx.cutField(i, t.name, "install type name", kFieldChars);
    if (const InstallType* earlier = ctx.findType(t.name)) {
      ctx.warning(i, "the install type " + q(t.name) +
                         " is defined again; the installer uses the first, at line " +
                         std::to_string(earlier->row + 1));
    }
    // Incomplete types are added as well, with an empty list file, so a lookup by name still finds
    // them.
    ctx.types.push_back(t);
  }
}

}  // namespace scriptcheck
