#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/fixed_text.h"
#include "screenlib/block.h"
#include "screenlib/font.h"
#include "screenlib/gfx.h"
#include "screenlib/kbd.h"
#include "screens/dialog.h"
#include "screens/install_path.h"
#include "screens/screen_routines.h"
#include "script/shutdown.h"
#include "script/values.h"

namespace {

// Paths and passwords are typed in lower case: DOS names them case-blind, and the game compares
// the password the same way.
constexpr const char kAcceptedCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789\\~()._-";

// The three characters of "c:\" stay put in path mode.
constexpr int kPathFixedCharacters = 3;

// Frames the cursor stays in one state before it blinks.
constexpr int kBlinkFrames = 70;

constexpr char kMaskCharacter = '*';

bool accepted(char c) {
  return c != '\0' && std::strchr(kAcceptedCharacters, c) != nullptr;
}

// True when the name after the text's last backslash already has its dot.
bool lastNameHasDot(const char* text) {
  const char* name = std::strrchr(text, '\\');
  return std::strchr(name ? name + 1 : text, '.') != nullptr;
}

// Collapses every run of `c` to one: at a pair the first is removed and the scan goes on from
// the one that remains.
void collapseRuns(char* text, char c) {
  for (int i = 0; text[i] != '\0' && text[i + 1] != '\0';) {
    if (text[i] == c && text[i + 1] == c) {
      strDeleteChar(text, i);
    } else {
      ++i;
    }
  }
}

}  // namespace

bool CheckPathNames(const char* text) {
  const std::size_t length = std::strlen(text);
  int run = 0;
  for (std::size_t i = kPathFixedCharacters; i < length; ++i) {
    run = text[i] == '\\' ? 0 : run + 1;
    if (run > 8) return true;
  }
  return false;
}

bool entryNamesDriveRoot(const char* text) {
  std::array<char, kEntryChars + 1> tidied{};
  std::strncpy(tidied.data(), text, kEntryChars);
  tidyEntryText(tidied.data());
  const std::string_view path(tidied.data());
  if (path.size() < kPathFixedCharacters) return true;
  // What is left after the drive, once "." and ".." go their way, is the root itself.
  for (const char c : path.substr(kPathFixedCharacters)) {
    if (c != '.' && c != '\\') return false;
  }
  return true;
}

void InsertChar(char* text, int position, char character) {
  const std::size_t length = std::strlen(text);
  std::memmove(text + position + 1, text + position,
               length - static_cast<std::size_t>(position) + 1);
  text[position] = character;
}

void entryKey(char* text, int capacity, EntryCursor& cursor, int32_t key, bool room) {
  const int length = static_cast<int>(std::strlen(text));
  switch (key) {
    case kEntryKeyLeft:
      if (cursor.position > cursor.lowest) --cursor.position;
      return;
    case kEntryKeyRight:
      if (cursor.position < length) ++cursor.position;
      return;
    case kEntryKeyHome:
      // A text shorter than its fixed part keeps the cursor inside the text.
      cursor.position = std::min(cursor.lowest, length);
      return;
    case kEntryKeyEnd:
      cursor.position = length;
      return;
    case kEntryKeyBackspace:
      if (cursor.position > cursor.lowest) strDeleteChar(text, --cursor.position);
      return;
    case kEntryKeyDelete:
      if (cursor.position < length) strDeleteChar(text, cursor.position);
      return;
    case 0:
      return;
    default:
      break;
  }
  const char c = static_cast<char>(key & 0xFF);
  if (!room || !accepted(c) || length >= capacity - 1) return;
  if (c == '\\' && cursor.position > 0 && text[cursor.position - 1] == '\\') return;
  if (c == '.' && lastNameHasDot(text)) return;
  InsertChar(text, cursor.position++, c);
}

void tidyEntryText(char* text) {
  std::size_t length = std::strlen(text);
  while (length > kPathFixedCharacters && text[length - 1] == '\\') text[--length] = '\0';
  collapseRuns(text, '.');
  collapseRuns(text, '\\');
}

int EditText(int32_t x, int32_t y, int32_t xLimit, char* text, int capacity, EditMode mode) {
  EntryCursor cursor{0, mode == EditMode::kPath ? kPathFixedCharacters : 0};
  WaitForRelease();
  std::array<char, kEntryChars + 1> working{};
  const int workingCapacity = std::min(capacity, kEntryChars + 1);
  base::FixedText<kEntryChars> initial(text);
  initial.truncate(static_cast<std::size_t>(workingCapacity - 1));
  std::memcpy(working.data(), initial.c_str(), initial.size());
  cursor.position = static_cast<int>(initial.size());
  int blink = kBlinkFrames;
  bool cursorShown = true;

  drawColour = static_cast<uint8_t>(activeColour);
  // The entry runs over whatever screen called it: that picture is kept and put back each
  // frame instead of being redrawn.
  const uint32_t frameBytes =
      static_cast<uint32_t>(screenWidth) * static_cast<uint32_t>(screenHeight);
  auto* saved = static_cast<uint8_t*>(AllocateOrExit(frameBytes));
  blockGet(0, 0, screenWidth, screenHeight, saved, 0);

  base::FixedText<kEntryChars> mask;
  int32_t key = 0;
  while (key != kEntryKeyEsc && key != kEntryKeyEnter) {
    blockPut(0, 0, screenWidth, screenHeight, saved, 0);
    const char* shown = working.data();
    if (mode == EditMode::kSecret) {
      mask.clear();
      for (std::size_t i = std::strlen(working.data()); i > 0; --i) mask.push_back(kMaskCharacter);
      shown = mask.c_str();
    }
    fontDrawText(x, y, shown);
    const int32_t cx = fontTextWidthN(shown, cursor.position);
    if (cursorShown) gfxDrawLine(x + cx - 1, y, x + cx - 1, y + fontHeight);
    if (blink == 0) {
      blink = kBlinkFrames;
      cursorShown = !cursorShown;
    }
    --blink;

    entryKey(working.data(), workingCapacity, cursor, key, x + fontTextWidth(shown) < xLimit);

    key = kbdGetKey();
    gfxUpdate(1);
    // A game is never installed into a drive's root: the installer would refuse its settings
    // file there at the next start, and nothing could uninstall it.
    if (key == kEntryKeyEnter &&
        (CheckPathNames(working.data()) ||
         (mode == EditMode::kPath && entryNamesDriveRoot(working.data())))) {
      ShowDialog("#dialog path_InCorrect\n");
      key = 0;
    }
  }

  tidyEntryText(working.data());
  if (key == kEntryKeyEnter) {
    std::memcpy(text, working.data(), std::strlen(working.data()) + 1);
  }
  std::free(saved);
  return key == kEntryKeyEsc ? 1 : 0;
}
