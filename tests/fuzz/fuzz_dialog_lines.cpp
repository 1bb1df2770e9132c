// Script rows as a dialog block reads them, and keys typed into the one-line entry: whatever the
// bytes, nothing is read or written past a row, a label or the entry's buffer, and the entry's
// cursor stays inside its text.
//
// Input: the first line (up to the first LF, at most one row's characters) is a script row; the
// bytes after it are keys, two a key (scan code, character), typed into an entry that starts
// with the row's first characters.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "screens/dialog.h"
#include "screens/install_path.h"
#include "script/script.h"

namespace {

constexpr int kEntryBytes = 80;

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A stored row: its characters (the loader drops NUL bytes and turns tabs into blanks), "\n".
  char row[kLineBytes] = {};
  std::size_t i = 0;
  std::size_t length = 0;
  for (; i < size && data[i] != '\n'; ++i) {
    if (data[i] == '\0' || length == static_cast<std::size_t>(kLineChars)) continue;
    row[length++] = data[i] == '\t' ? ' ' : static_cast<char>(data[i]);
  }
  row[length] = '\n';

  switch (classifyDialogLine(row)) {
    case DialogLineKind::kButton: {
      const DialogButton button = parseButtonLine(row);
      Check(button.label.size() <= static_cast<std::size_t>(kDialogLabelChars));
      Check(button.code >= 0 && button.code <= 9);
      break;
    }
    case DialogLineKind::kColoured: {
      const ColouredLine line = parseColouredLine(row);
      Check(std::strlen(line.text) <= length + 1);
      break;
    }
    case DialogLineKind::kPlain:
      break;
  }
  CheckPathNames(row);

  char text[kEntryBytes] = {};
  std::memcpy(text, row, std::min<std::size_t>(length, kEntryBytes - 1));
  text[std::strcspn(text, "\n")] = '\0';
  EntryCursor cursor{static_cast<int>(std::strlen(text)), (size > 0 && data[0] & 1) ? 3 : 0};
  for (std::size_t k = i + 1; k + 1 < size; k += 2) {
    const int32_t key = (data[k] << 8) | data[k + 1];
    entryKey(text, kEntryBytes, cursor, key, (data[k] & 0x80) == 0);
    const int textLength = static_cast<int>(std::strlen(text));
    Check(textLength < kEntryBytes);
    Check(cursor.position >= 0 && cursor.position <= textLength);
  }
  tidyEntryText(text);
  Check(std::strlen(text) < kEntryBytes);

  uint32_t kilobytes = 0;
  std::memcpy(&kilobytes, data, std::min<std::size_t>(size, sizeof kilobytes));
  Check(std::strlen(FormatMegabytes(kilobytes)) <= 9);
  return 0;
}
