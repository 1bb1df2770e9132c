#pragma once

// Dialog blocks of the script ("#dialog NAME" ... "#enddialog"): centred text lines and a row of
// buttons drawn over the background image, run as a modal screen.

// `header` is the whole header line with its line end, e.g. "#dialog quit\n". Returns the code
// of the clicked button, 0 when left with Esc, -1 when no block has that header.
int ShowDialog(const char* header);
int ShowErrorDialog();
int ShowInformationDialog();
int ShowQuitDialog();
