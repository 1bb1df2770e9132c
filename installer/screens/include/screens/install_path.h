#pragma once

// The install-path screen and the one-line text entry it shares with the guard password.

#include <cstdint>

// Both arguments are variable names: the install type variable and the install path variable,
// whose value is replaced. A drive is offered when it has room for the type (2048 KB in update
// mode), never when it reports none at all. A type that is not found has no title and needs no
// room; a path variable that is not found reads as empty and stores nothing; a path that does
// not begin with a drive ("games", "\games", "c:games") is edited on the clicked drive's root.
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
// True when a path entry, once tidied, names the root of its drive ("c:\\", "c:\\.\\..").
bool entryNamesDriveRoot(const char* text);
// `text` must have room for one more character, and `position` is at most its length.
void InsertChar(char* text, int position, char character);
// Kilobytes as whole megabytes with "." between groups of three digits; 0 gives "".
const char* FormatMegabytes(uint32_t kilobytes);

// --- The entry's rules, one key at a time.

// The entry holds at most this many characters, whatever buffer it edits.
inline constexpr int kEntryChars = 511;

// Keys as kbdGetKey gives them: scan code in the high byte, character in the low byte.
inline constexpr int32_t kEntryKeyEsc = 0x0100;
inline constexpr int32_t kEntryKeyEnter = 0x1C0D;
inline constexpr int32_t kEntryKeyBackspace = 0x0E08;
inline constexpr int32_t kEntryKeyLeft = 0x4B00;
inline constexpr int32_t kEntryKeyRight = 0x4D00;
inline constexpr int32_t kEntryKeyHome = 0x4700;
inline constexpr int32_t kEntryKeyEnd = 0x4F00;
inline constexpr int32_t kEntryKeyDelete = 0x5300;

struct EntryCursor {
  int position;
  int lowest;  // 3 in path mode, 0 otherwise
};

// What one key does to the entry's text (a buffer of `capacity` bytes) and its cursor. `room`
// is false once the text has reached the field's width; then nothing is added. Only the
// characters "a-z 0-9 \ ~ ( ) . _ -" are added; a backslash not right after another, a dot
// only while the name after the last backslash has none.
void entryKey(char* text, int capacity, EntryCursor& cursor, int32_t key, bool room);
// What Enter makes of the entry: trailing backslashes removed down to three characters, then
// runs of dots and runs of backslashes collapsed to one.
void tidyEntryText(char* text);
