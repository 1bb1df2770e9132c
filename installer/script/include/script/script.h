#pragma once

// The installer script: install.scr read once into the line table, and every lookup the rest
// of the installer makes in it. Lookups are linear, case-insensitive prefix searches over the
// stored lines, repeated whenever they are needed; nothing is indexed or cached.

#include <array>
#include <cstdint>

#include "base/fixed_text.h"

inline constexpr int kLineRows = 2000;
inline constexpr int kLineBytes = 160;
// A stored line keeps its "\n", so a line holds at most this many characters of its own.
inline constexpr int kLineChars = kLineBytes - 2;

inline constexpr int kMaxVariables = 100;
inline constexpr int kMaxInstallTypes = 100;
inline constexpr int kFieldChars = 79;
inline constexpr int kSizeFieldChars = 19;
inline constexpr int kNameResultChars = 159;
inline constexpr int kVariableResultChars = 127;
inline constexpr int kTopicChars = 39;

// Rows hold NUL-terminated texts with their line end; rows past the count are empty.
struct LineTable {
  std::array<std::array<char, kLineBytes>, kLineRows> rows;
  int count;
};

// The script's own table and the text viewer's.
extern LineTable scriptLines;
extern LineTable viewerLines;

struct Variable {
  base::FixedText<kFieldChars> name;
  base::FixedText<kFieldChars> value;
};
extern std::array<Variable, kMaxVariables> variables;
extern int variableCount;

struct InstallType {
  base::FixedText<kFieldChars> name;
  base::FixedText<kFieldChars> title;
  base::FixedText<kFieldChars> listFile;
  int sizeMegabytes;
};
extern std::array<InstallType, kMaxInstallTypes> installTypes;
extern int installTypeCount;

// Script lines that begin with "<NEXT>", over the whole script.
extern int pageBreakCount;

// What a file beyond the table's 2,000 rows does: the script stops the program, the viewer
// shows the rows that fit.
enum class LineOverflow { kStop, kKeepFirst };

// Reads a file of the current directory into `table` and returns the line count; the flag is
// 1 for install.scr, which is stored scrambled.
int LoadScript(const char* fileName, LineTable& table, int descramble,
               LineOverflow overflow = LineOverflow::kStop);
void ParseVariables();
void ParseInstallTypes();
void CountPageBreaks();

// The value of an installer setting: the rest of the first line that begins with `key`.
const char* GetNameFromScript(const char* key);
// What a numeric setting may hold, and what becomes of a value outside it.
enum class OutOfRange {
  // Held at the nearer end: a place or a size that only misses the screen.
  kClamp,
  // The installer stops with a message: a colour, font or character that is no other one.
  kStop,
};
struct NumberRange {
  int lowest;
  int highest;
  OutOfRange outside;
};
// A point, or the top-left corner of a label, on the 320 x 200 screen.
inline constexpr NumberRange kScreenX{0, 319, OutOfRange::kClamp};
inline constexpr NumberRange kScreenY{0, 199, OutOfRange::kClamp};
// An edge of a box, or a width or height, which may reach the screen's far side.
inline constexpr NumberRange kScreenXEdge{0, 320, OutOfRange::kClamp};
inline constexpr NumberRange kScreenYEdge{0, 200, OutOfRange::kClamp};
inline constexpr NumberRange kPaletteIndex{0, 255, OutOfRange::kStop};
// The four digits of a font file's name, font????.fnt.
inline constexpr NumberRange kFontNumber{0, 9999, OutOfRange::kStop};
inline constexpr NumberRange kCharacterCode{0, 255, OutOfRange::kStop};

// A numeric setting, converted as a decimal integer and held to `range`.
int getNumberFromScript(const char* key, NumberRange range);

// The item count of a menu; `firstItem` receives the row of its first item and `topic`
// (kTopicChars + 1 bytes, cleared by the caller) the name of the topic drawn with it.
int GetMenuInfo(const char* menuName, int* firstItem, char* topic);

// A row after variable substitution; with `cut` 1 only the text before its first "^".
const char* GetName(int row, int cut);

// Prints the topic "DOSText" on the text console, lines as they stand.
void PrintDosText();

const char* GetVariable(const char* name);
void SetVariable(const char* name, const char* value);
// The first variable of that name, or null.
Variable* findVariable(const char* name);
const InstallType* FindInstallType(const char* name);

// Forgets the script and its tables (tests).
void resetScriptForTest();

// Text helpers that follow the script's rules: letters compared ignoring case.
bool startsWithIgnoreCase(const char* text, const char* prefix);
bool equalsIgnoreCase(const char* a, const char* b);
// Decimal conversion in the usual way: leading blanks, an optional sign, digits up to the first
// non-digit, 0 when there are none.
int parseDecimal(const char* text);
