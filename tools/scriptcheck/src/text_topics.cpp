// Text topics: a y line and a colour line open each page.

#include <string>
#include <vector>

#include "checks.h"

namespace scriptcheck {

// Each text topic except DOSText is cut into pages: the header row opens the first, and each row
// starting with "<NEXT>" opens another. A page ends where the next one opens, or at contentEnd for
// the last. Row numbers index ctx.rows, and every finding is put on the row it concerns.
void checkTextTopics(CheckContext& ctx) {
  for (const Section& s : ctx.sections) {
    if (s.kind != Kind::kText || equalsNoCase(s.name, "DOSText")) continue;
    std::vector<int> pages = {s.header};
    for (int r = s.header + 1; r < s.contentEnd; ++r) {
      if (startsNoCase(ctx.rows[r], "<NEXT>")) pages.push_back(r);
    }
    for (std::size_t k = 0; k < pages.size(); ++k) {
      const int open = pages[k];
      const int next = k + 1 < pages.size() ? pages[k + 1] : s.contentEnd;
      const std::string after =
          open == s.header ? "the header of text topic " + q(s.name) : "\"<NEXT>\"";
      const std::string yNeeded =
          "the line after " + after + " must hold the y of the page's first text line (a number)";
      const std::string colourNeeded =
          "the second line after " + after + " must hold the colour of its text (a palette index)";
      // With no row left for the y, the error goes on the opening row itself. With the header at
      // row 10 and "<NEXT>" at row 11, open + 1 is already next, so row 11 is not misread as a y.
      if (open + 1 >= next) {
        ctx.error(open, yNeeded);
        continue;
      }
      if (!readNumber(ctx.rows[open + 1]).present) ctx.error(open + 1, yNeeded);
      if (open + 2 >= next) {
        ctx.error(open + 1, colourNeeded);
        continue;
      }
      const Number colour = readNumber(ctx.rows[open + 2]);
      if (!colour.present) {
        ctx.error(open + 2, colourNeeded);
      } else if (colour.value < 0 || colour.value > 255) {
        ctx.error(open + 2, "the colour " + std::to_string(colour.value) + " of text topic " +
                                q(s.name) + " is not a palette index (0 to 255)");
      }
      // The text starts at the third row after the opener, behind the y and the colour.
      for (int r = open + 3; r < next; ++r) ctx.checkReferencesInText(r, ctx.rows[r]);
    }
  }
}

}  // namespace scriptcheck
