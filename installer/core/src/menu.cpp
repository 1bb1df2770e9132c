#include "core/menu.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/fixed_text.h"
#include "core/program_launch.h"
#include "engine/file_list.h"
#include "engine/guard_lock.h"
#include "engine/install_files.h"
#include "pc/backend.h"
#include "screenlib/dos.h"
#include "screenlib/font.h"
#include "screenlib/gfx.h"
#include "screenlib/kbd.h"
#include "screenlib/mouse.h"
#include "screens/dialog.h"
#include "screens/install_path.h"
#include "screens/screen_routines.h"
#include "screens/text_topic.h"
#include "screens/text_viewer.h"
#include "script/script.h"
#include "script/shutdown.h"
#include "script/values.h"

int subScreenDepth = 0;

namespace {

constexpr int kMenuSlots = 20;
constexpr int kHitCell = 22;
constexpr int kCommandChars = 14;
constexpr int kArgumentChars = 39;
constexpr int kArguments = 6;

// Shared by every menu level; whichever level is in front rewrites them.
std::array<int, kMenuSlots> itemColours;
std::array<int, kMenuSlots> itemRows;

enum class Command { kNone, kReturn, kSetReturn, kOther };

struct ItemCommand {
  base::FixedText<kCommandChars> word;
  std::array<base::FixedText<kArgumentChars>, kArguments> args;
};

// The command part of an item row: the words after its first ":", separated by blanks.
ItemCommand parseCommand(const char* row) {
  ItemCommand c;
  const char* p = std::strchr(row, ':');
  if (!p) return c;
  ++p;
  for (int w = 0; w <= kArguments; ++w) {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\n' && *p != '\r') ++p;
    const std::string_view word(start, static_cast<std::size_t>(p - start));
    if (w == 0) {
      c.word.assign(word);
    } else {
      c.args[w - 1].assign(word);
    }
  }
  return c;
}

void dialogHeader(base::FixedText<kLineBytes>& header, const char* name) {
  header.format("#dialog %s\n", name);
}

// Runs `screen` as a sub-screen: the pointer comes back to the item's row afterwards, at the
// menu's centre column.
template <class Screen>
void subScreen(Screen screen) {
  DrawBackground();
  ++subScreenDepth;
  const int rememberedY = mouseY;
  screen();
  MovePointerTo(midx, rememberedY);
  --subScreenDepth;
}

// The completion of an installation: the set-up question and program, the closing dialogs,
// then the end of the installer.
[[noreturn]] void finishInstallation(const ItemCommand& c) {
  drawColour = static_cast<uint8_t>(passiveColour);
  WaitForRelease();
  base::FixedText<kLineBytes> header;
  if (!equalsIgnoreCase(c.args[2].c_str(), "nosound")) {
    dialogHeader(header, c.args[4].c_str());
    if (ShowDialog(header.c_str()) == 1) {
      WaitForRelease();
      base::FixedText<79> path;
      path.format("%s\\%s", GetVariable(c.args[1].c_str()), c.args[2].c_str());
      LaunchProgram(path.c_str());
    }
    DrawBackground();
    dialogHeader(header, c.args[5].c_str());
    ShowDialog(header.c_str());
  }
  if (c.args[3].size() > 1) {
    DrawBackground();
    dialogHeader(header, c.args[3].c_str());
    ShowDialog(header.c_str());
  }
  ShutDown();
  PrintDosText();
  pc::terminate(0);
}

void beginInstallation(const ItemCommand& c) {
  DrawBackground();
  gfxUpdate(1);
  continueFlag = 1;
  int rememberedY = mouseY;
  if (updateFlag == 0 && CheckFreeSpace(c.args[0].c_str(), c.args[1].c_str()) == 0) {
    DrawBackground();
    ShowDialog("#dialog NotEnoughRoom_Txt\n");
    WaitForRelease();
  } else {
    ++subScreenDepth;
    DrawBackground();
    const int result = InstallFiles(c.args[0].c_str(), c.args[1].c_str());
    if (result == 0) {
      rememberedY = mouseY;
      ShowErrorDialog();
      MovePointerTo(midx, rememberedY);
    } else {
      DrawBackground();
      if (continueFlag == 1) finishInstallation(c);
    }
    WaitForRelease();
    --subScreenDepth;
  }
  DrawBackground();
  gfxUpdate(1);
  MovePointerTo(midx, rememberedY);
  WaitForRelease();
}

// Carries out an item's command; returns what the menu loop needs to know of it.
Command runCommand(const ItemCommand& c) {
  const char* word = c.word.c_str();
  if (equalsIgnoreCase(word, "MENU")) {
    subScreen([&] { RunMenu(c.args[0].c_str()); });
  } else if (equalsIgnoreCase(word, "VIEW")) {
    subScreen([&] { ViewTextFile(c.args[0].c_str()); });
  } else if (equalsIgnoreCase(word, "INSTALLPATH")) {
    subScreen([&] { ChooseInstallPath(c.args[0].c_str(), c.args[1].c_str()); });
  } else if (equalsIgnoreCase(word, "GUARDON")) {
    subScreen([] { GuardOn(); });
  } else if (equalsIgnoreCase(word, "GUARDOFF")) {
    subScreen([] { GuardOff(); });
  } else if (equalsIgnoreCase(word, "SET")) {
    SetVariable(c.args[0].c_str(), c.args[1].c_str());
  } else if (equalsIgnoreCase(word, "SET_RETURN")) {
    SetVariable(c.args[0].c_str(), c.args[1].c_str());
    return Command::kSetReturn;
  } else if (equalsIgnoreCase(word, "RETURN")) {
    if (subScreenDepth > 0) return Command::kReturn;
    DrawBackground();
    ++subScreenDepth;
    const int rememberedY = mouseY;
    // A missing quit dialog (-1) counts as "no", as Esc does.
    const bool quit = ShowQuitDialog() > 0;
    if (!quit) MovePointerTo(midx, rememberedY);
    --subScreenDepth;
    return quit ? Command::kReturn : Command::kOther;
  } else if (equalsIgnoreCase(word, "QUIT")) {
    DrawBackground();
    const int rememberedY = mouseY;
    if (ShowQuitDialog() > 0) {
      ShutDown();
      pc::terminate(1);
    }
    MovePointerTo(midx, rememberedY);
  } else if (equalsIgnoreCase(word, "QUIT_NOW")) {
    ShutDown();
    pc::terminate(1);
  } else if (equalsIgnoreCase(word, "EXEC")) {
    base::FixedText<79> path;
    path.format("%s\\%s", GetVariable(c.args[0].c_str()), c.args[1].c_str());
    if (dosFileMissing(path.c_str())) {
      subScreen([] { ShowInformationDialog(); });
    } else {
      // The keyboard handler is away while the program runs: a key still held from the click
      // would otherwise be released unseen and seem held for ever afterwards.
      WaitForRelease();
      LaunchProgram(path.c_str());
      DrawBackground();
      WaitForRelease();
    }
    WaitForRelease();
  } else if (equalsIgnoreCase(word, "BEGIN")) {
    beginInstallation(c);
    return Command::kNone;
  } else {
    fontDrawText(10, 10, "no function defined in scriptfile");
  }
  return Command::kOther;
}

// Whether an item takes the player out of its menu.
bool leavesMenu(int row) {
  const ItemCommand c = parseCommand(scriptLines.rows[row].data());
  return equalsIgnoreCase(c.word.c_str(), "RETURN") ||
         equalsIgnoreCase(c.word.c_str(), "SET_RETURN");
}

// The items a menu shows, in order, and the distance of their rows.
struct ShownItems {
  int count = 0;
  int step = 0;
  std::array<int, kMenuSlots> rows{};
};

// Only the first 20 items fit the tables, and all of them have to stand on the screen: rows
// that would not fit at the script's spacing come closer, down to the font's height, and after
// that the last ones are left out. Whatever is left out, a way back stays: when none of the
// shown items leaves the menu, the first later one that does takes the last place.
ShownItems chooseShownItems(int firstItem, int itemCount) {
  ShownItems shown;
  shown.step = lineStep;
  int count = std::min(itemCount, kMenuSlots);
  if (count > 1 && (count - 1) * lineStep + fontHeight > pc::kScreenHeight) {
    shown.step =
        std::max((pc::kScreenHeight - fontHeight) / (count - 1), std::min(lineStep, fontHeight));
    if (shown.step > 0 && (count - 1) * shown.step + fontHeight > pc::kScreenHeight) {
      count = std::max(1, (pc::kScreenHeight - fontHeight) / shown.step + 1);
    }
  }
  shown.count = count;
  bool wayBack = false;
  for (int i = 0; i < count; ++i) {
    shown.rows[i] = firstItem + i;
    wayBack = wayBack || leavesMenu(shown.rows[i]);
  }
  for (int row = firstItem + count; !wayBack && count > 0 && row < firstItem + itemCount; ++row) {
    if (leavesMenu(row)) {
      shown.rows[count - 1] = row;
      wayBack = true;
    }
  }
  return shown;
}

}  // namespace

void RunMenu(const char* menuName) {
  WaitForRelease();
  char topic[kTopicChars + 1] = {};
  int firstItem = 0;
  const int itemCount = GetMenuInfo(menuName, &firstItem, topic);
  const ShownItems shown = chooseShownItems(firstItem, itemCount);
  const int n = shown.count;

  Command lastCommand = Command::kNone;
  bool keyboardSelection = false;
  bool firstFrame = true;
  int selected = 0;
  int hovered = -1;

  auto hitTest = [&](int left, int right) {
    int hit = -1;
    for (int i = 0; i < n; ++i) {
      if (itemRows[i] < mouseY && mouseY < itemRows[i] + fontHeight && left < mouseX &&
          mouseX < right) {
        hit = i;
      }
    }
    return hit;
  };

  for (;;) {
    if (lastCommand == Command::kReturn || lastCommand == Command::kSetReturn) {
      WaitForRelease();
      return;
    }
    int widest = 0;
    for (int i = 0; i < n; ++i) widest = std::max(widest, fontTextWidth(GetName(shown.rows[i], 1)));
    const int bandWidth = kHitCell * (widest / kHitCell + 2);
    const int left = midx - bandWidth / 2;
    const int right = left + bandWidth;
    const int span = (n - 1) * shown.step + fontHeight;
    // Held on the screen, for a centre too near an edge for the menu's height.
    const int y0 = std::max(0, std::min(midy - span / 2, pc::kScreenHeight - span));

    itemColours.fill(passiveColour);
    if (!keyboardSelection) {
      hovered = hitTest(left, right);
      if (hovered >= 0) {
        itemColours[hovered] = activeColour;
        selected = hovered;
      }
    }
    for (int i = 0; i < n; ++i) itemRows[i] = y0 + i * shown.step;
    if (firstFrame) {
      MovePointerTo(midx, itemRows[0] + fontHeight / 2);
      firstFrame = false;
    }

    DrawBackground();
    PrintScriptText(topic, 0);

    if (kbdEmergencyExitHeld()) {
      stopInstaller(0, "Pressed the magic combination.\n\n");
    }

    itemColours.fill(passiveColour);
    if (keyboardSelection) {
      hovered = selected;
      itemColours[hovered] = activeColour;
      MovePointerTo(midx, itemRows[hovered] + fontHeight / 2);
    } else {
      hovered = hitTest(left, right);
      if (hovered >= 0) itemColours[hovered] = activeColour;
    }

    for (int i = 0; i < n; ++i) {
      drawColour = static_cast<uint8_t>(itemColours[i]);
      const char* text = GetName(shown.rows[i], 1);
      fontDrawText(midx - fontTextWidth(text) / 2, itemRows[i], text);
    }

    if (IsClicked() != 0 && hovered >= 0) {
      lastCommand = runCommand(parseCommand(scriptLines.rows[shown.rows[hovered]].data()));
    }

    PollInput();
    keyboardSelection = false;
    if (keyHeld(kKeyDown) && n > 0) {
      if (selected < n - 1) ++selected;
      hovered = selected;
      keyboardSelection = true;
      WaitForRelease();
    }
    if (keyHeld(kKeyUp) && n > 0) {
      if (selected > 0) --selected;
      hovered = selected;
      keyboardSelection = true;
      WaitForRelease();
    }

    DrawPointer();
    gfxUpdate(1);
  }
}
