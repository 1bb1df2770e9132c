#pragma once

// Dialog blocks of the script ("#dialog NAME" ... "#enddialog"): centred text lines and a row of
// buttons drawn over the background image, run as a modal screen.

#include <array>
#include <cstdint>

#include "base/fixed_text.h"

// `header` is the whole header line with its line end, e.g. "#dialog quit\n". Returns the code
// of the clicked button, 0 when left with Esc, -1 when no block has that header.
int ShowDialog(const char* header);
int ShowErrorDialog();
int ShowInformationDialog();
int ShowQuitDialog();

// --- The parts of a block as ShowDialog reads them, every frame, from the script's lines.

inline constexpr int kMaxDialogButtons = 10;
inline constexpr int kDialogLabelChars = 9;

enum class DialogLineKind { kButton, kColoured, kPlain };

struct DialogButton {
  base::FixedText<kDialogLabelChars> label;
  int code = 0;
};

struct ColouredLine {
  uint8_t colour = 0;
  const char* text = "";  // points into the row, line end included
};

// Where a block's content lies in scriptLines: rows [firstRow, endRow).
struct DialogBlock {
  bool found = false;
  int top = 0;
  int firstRow = 0;
  int endRow = 0;
};

// "#B" starts a button line and "#C" a coloured line, in either case; anything else is plain.
DialogLineKind classifyDialogLine(const char* row);
// "#B LABEL CODE": the label up to the next blank (cut to 9 characters; to the line end when no
// blank follows, with code 0), the code one digit after that blank (a non-digit gives 0).
DialogButton parseButtonLine(const char* row);
// "#C NNN TEXT": the palette index in three characters, the text from the eighth character to
// the line end (empty on a shorter line).
ColouredLine parseColouredLine(const char* row);
// The first row equal to `header` (ignoring case), its top y and its content up to
// "#enddialog", or up to the end of the script when that line is missing.
DialogBlock findDialogBlock(const char* header);
// The block's button lines in order; lines past the tenth are left out. Returns the count.
int collectDialogButtons(const DialogBlock& block,
                         std::array<DialogButton, kMaxDialogButtons>& out);
