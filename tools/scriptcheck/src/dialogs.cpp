// Dialog blocks: the top row, the buttons and the coloured lines.

#include <algorithm>
#include <cctype>
#include <string>

#include "checks.h"

namespace scriptcheck {

namespace {

constexpr int kMaxButtons = 10;
constexpr std::size_t kLabelChars = 9;

// Takes "#B OK 1" apart by position: the label starts at index 3 and ends at the blank at index 5,
// and the code is the character at index 6. Each fault that leaves nothing more to read ends the
// check of the line.
void checkButtonLine(CheckContext& ctx, int r) {
  const std::string& row = ctx.rows[r];
  if (row.size() < 3 || row[2] != ' ') {
    ctx.error(r,
              "a button line is \"#B\", a blank, the label, a blank and the code digit: the "
              "installer skips the third character and reads the label from the fourth");
    return;
  }
  // The label ends at the first blank, so "#B Try again 1" gives the label "Try" and the code "a",
  // which is reported as no digit.
  const std::size_t blank = row.find(' ', 3);
  const std::string label =
      row.substr(3, blank == std::string::npos ? std::string::npos : blank - 3);
  if (label.empty()) {
    ctx.error(r, "the button line has no label after \"#B \"");
    return;
  }
  // An overlong label does not end the check, so the code after it is still looked at.
  if (label.size() > kLabelChars) {
    ctx.error(r, "the button label " + q(label) + " is " + std::to_string(label.size()) +
                     " characters long; the installer shows the first " +
                     std::to_string(kLabelChars));
  }
  if (blank == std::string::npos || blank + 1 >= row.size()) {
    ctx.error(r, "the button " + q(label) +
                     " has no code digit after its label: the installer reads 0, the same as Esc");
    return;
  }
  // Only one character is examined; whatever follows it is ignored.
  const char code = row[blank + 1];
  if (!std::isdigit(static_cast<unsigned char>(code))) {
    ctx.error(r, "the button code " + q(std::string(1, code)) + " of " + q(label) +
                     " is not a digit: the installer reads 0, the same as Esc");
  }
}

// In "#C 015 Text" the colour is at indexes 3 to 5, a blank at 6 and the text from 7. A line that
// ends right after the colour is accepted.
void checkColouredLine(CheckContext& ctx, int r) {
  const std::string& row = ctx.rows[r];
  if (row.size() < 6 || row[2] != ' ') {
    ctx.error(r,
              "a coloured line is \"#C\", a blank, the colour in three digits, a blank and the "
              "text");
    return;
  }
  const std::string digits = row.substr(3, 3);
  if (!std::all_of(digits.begin(), digits.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    ctx.error(r, "the colour " + q(digits) + " must be written in three digits, such as 015");
    return;
  }
  // Three digits were ensured above, so the conversion cannot fail and gives at most 999.
  if (std::stoi(digits) > 255) {
    ctx.error(r, "the colour " + digits + " is not a palette index (0 to 255)");
  }
  // For "#C 015Text" the "T" sits where the blank belongs, and the message quotes "ext".
  if (row.size() > 6 && row[6] != ' ') {
    ctx.error(r,
              "the seventh character of a coloured line must be a blank: the installer reads "
              "the text from the eighth, so it shows " +
                  q(row.substr(std::min<std::size_t>(7, row.size()))));
  }
  if (row.find('{') != std::string::npos && row.find('}') != std::string::npos) {
    ctx.warning(r,
                "a coloured line is shown without variable substitution: its \"{...}\" stands "
                "as written");
  }
}

}  // namespace

// Needs the section table to be filled already. Each dialog is compared with those before it, then
// its top row and its content lines are checked.
void checkDialogBlocks(CheckContext& ctx) {
  for (const Section& s : ctx.sections) {
    if (s.kind != Kind::kDialog) continue;
    if (!s.name.empty() && s.name.back() == ' ') {
      ctx.warning(s.header, "the dialog header has blanks after the name " + q(s.name) +
                                ": the installer compares whole lines, so only a name with "
                                "those blanks finds it");
    }
    for (const Section& other : ctx.sections) {
      // Stopping at the dialog itself limits the search to earlier ones, so the first definition
      // gets no warning and every repeat points to the first.
      if (&other == &s) break;
      if (other.kind == Kind::kDialog && equalsNoCase(other.name, s.name)) {
        ctx.warning(s.header, "the dialog " + q(s.name) +
                                  " is defined again; the installer shows the first, at line " +
                                  std::to_string(other.header + 1));
        break;
      }
    }
    const int top = s.header + 1;
    // The bound is tested before the row is read. A dialog without content has no such row, so the
    // error goes to its header.
    if (top >= s.contentEnd || !readNumber(ctx.rows[top]).present) {
      ctx.error(top < s.contentEnd ? top : s.header,
                "the line after the header of dialog " + q(s.name) +
                    " must hold the dialog's top row (a number)");
    }
    int buttons = 0;
    for (int r = top + 1; r < s.contentEnd; ++r) {
      const std::string& row = ctx.rows[r];
      // The prefix alone decides, in either case, so "#BOK 1" is reported as a malformed button
      // instead of passing as text.
      if (startsNoCase(row, "#B")) {
        // Testing for exactly the eleventh button reports the excess once; later buttons still
        // have their own lines checked.
        if (++buttons == kMaxButtons + 1) {
          ctx.error(r, "the dialog " + q(s.name) + " has more than " + std::to_string(kMaxButtons) +
                           " buttons: the installer shows the first " +
                           std::to_string(kMaxButtons));
        }
        checkButtonLine(ctx, r);
      } else if (startsNoCase(row, "#C")) {
        checkColouredLine(ctx, r);
      } else {
        ctx.checkReferencesInText(r, row);
      }
    }
    // Without a closing line the dialog's extent is uncertain, so missing buttons are not reported
    // then.
    if (buttons == 0 && s.end >= 0) {
      ctx.warning(s.header,
                  "the dialog " + q(s.name) + " has no buttons: it can only be left with Esc");
    }
  }
}

}  // namespace scriptcheck
