#pragma once

// The install-path screen and the one-line text entry it shares with the guard password.

#include <cstdint>

// Both arguments are variable names: the install type variable and the install path variable,
// whose value is replaced.
void ChooseInstallPath(const char* typeVariable, const char* pathVariable);

enum class EditMode {
  kPath,      // the drive letter, colon and backslash cannot be edited
  kFreeText,  // the whole text can be edited
  kSecret,    // free text, shown as one mask character per character typed
};

// Edits `text` (a buffer of `capacity` bytes, terminator included) in place at (x, y);
// characters may be added while x + the text's width < xLimit. Returns 1 when left with Esc
// (text unchanged), 0 when accepted with Enter (text replaced by the tidied entry).
int EditText(int32_t x, int32_t y, int32_t xLimit, char* text, int capacity, EditMode mode);

// True when, from the fourth character on, a run of more than 8 characters has no backslash.
bool CheckPathNames(const char* text);
void InsertChar(char* text, int position, char character);
// Kilobytes as whole megabytes with "." between groups of three digits; 0 gives "".
const char* FormatMegabytes(uint32_t kilobytes);
