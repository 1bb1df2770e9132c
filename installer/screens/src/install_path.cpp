#include "screens/install_path.h"

#include <array>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "base/fixed_text.h"
#include "screenlib/dos.h"
#include "screenlib/font.h"
#include "screenlib/gfx.h"
#include "screenlib/mouse.h"
#include "screens/screen_routines.h"
#include "script/script.h"
#include "script/values.h"

namespace {

constexpr int kMaxOfferedDrives = 14;
constexpr int kFirstDrive = 3;  // C:
constexpr int kLastDrive = 26;  // Z:
// An update only replaces files, so any drive with a little room will do.
constexpr uint32_t kUpdateNeededKb = 2048;
constexpr int32_t kDriveSpacing = 15;
constexpr int32_t kTop = 56;

constexpr int kScreenLineChars = 79;
using ScreenLine = base::FixedText<kScreenLineChars>;

// "4.194.303" is the widest a 32-bit count of kilobytes gets.
char megabytesText[16];

// The Line keys are formats written by the CD's author for a fixed set of arguments. They are
// filled here rather than by printf, so a slip in the script (a conversion too many, a %d or a
// %n) can only show up as text on the screen: %s takes the next argument, %c its first
// character, either with an optional "-" and width; %% is a percent sign; anything else, or a
// conversion with no argument left, stands as written.
ScreenLine formatScreenLine(const char* format, std::initializer_list<std::string_view> arguments) {
  ScreenLine out;
  auto next = arguments.begin();
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out.push_back(*p);
      continue;
    }
    if (p[1] == '%') {
      out.push_back('%');
      ++p;
      continue;
    }
    const char* q = p + 1;
    const bool left = *q == '-';
    if (left) ++q;
    std::size_t width = 0;
    while (*q >= '0' && *q <= '9' && width < kScreenLineChars) width = width * 10 + (*q++ - '0');
    while (*q >= '0' && *q <= '9') ++q;
    if ((*q != 's' && *q != 'c') || next == arguments.end()) {
      out.push_back('%');
      continue;
    }
    std::string_view value = *next++;
    if (*q == 'c') value = value.substr(0, 1);
    const std::size_t pad = width > value.size() ? width - value.size() : 0;
    if (!left) {
      for (std::size_t i = 0; i < pad; ++i) out.push_back(' ');
    }
    out.append(value);
    if (left) {
      for (std::size_t i = 0; i < pad; ++i) out.push_back(' ');
    }
    p = q;
  }
  return out;
}

ScreenLine screenLineFromScript(const char* key,
                                std::initializer_list<std::string_view> arguments) {
  base::FixedText<kLineBytes> format(GetNameFromScript(key));
  return formatScreenLine(format.c_str(), arguments);
}

struct OfferedDrive {
  uint32_t freeKb;
  char label[3];
};

struct Anchor {
  int32_t x;
  int32_t y;
};

// A drive that reports no room at all is either missing or full; it is never offered, even for
// a type that claims to need nothing.
int offerDrives(uint32_t neededKb, std::array<OfferedDrive, kMaxOfferedDrives>& drives) {
  int count = 0;
  for (int drive = kFirstDrive; drive <= kLastDrive && count < kMaxOfferedDrives; ++drive) {
    const uint32_t freeKb = dosDiskFreeKB(drive);
    const uint32_t needed = updateFlag ? kUpdateNeededKb : neededKb;
    if (freeKb == 0 || freeKb < needed) continue;
    OfferedDrive& d = drives[count++];
    d.freeKb = freeKb;
    d.label[0] = static_cast<char>('A' + drive - 1);
    d.label[1] = ':';
    d.label[2] = '\0';
  }
  return count;
}

// The working path with the clicked drive in front. A path that does not begin with a drive
// ("games", "\games", "c:games") is put on the root of the clicked drive, so the entry's fixed
// "x:\" is always a real drive prefix.
void putOnDrive(base::FixedText<kFieldChars>& path, char letter) {
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\') {
    path[0] = lower;
    return;
  }
  std::string_view rest = path.view();
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
    rest.remove_prefix(2);
  }
  while (!rest.empty() && rest.front() == '\\') rest.remove_prefix(1);
  base::FixedText<kFieldChars> onDrive;
  onDrive.push_back(lower);
  onDrive.append(":\\");
  onDrive.append(rest);
  path = onDrive;
}

}  // namespace

const char* FormatMegabytes(uint32_t kilobytes) {
  uint32_t megabytes = kilobytes / 1024;
  char reversed[sizeof megabytesText];
  std::size_t n = 0;
  for (int digits = 0; megabytes != 0; ++digits) {
    if (digits > 0 && digits % 3 == 0) reversed[n++] = '.';
    reversed[n++] = static_cast<char>('0' + megabytes % 10);
    megabytes /= 10;
  }
  for (std::size_t i = 0; i < n; ++i) megabytesText[i] = reversed[n - 1 - i];
  megabytesText[n] = '\0';
  return megabytesText;
}

void ChooseInstallPath(const char* typeVariable, const char* pathVariable) {
  // A path variable that the script does not define reads as empty, and nothing is stored for
  // it at the end; a type that is not found has no title and needs no room.
  base::FixedText<kFieldChars> working(GetVariable(pathVariable));
  const Variable* typeName = findVariable(typeVariable);
  const InstallType* type = typeName ? FindInstallType(typeName->value.c_str()) : nullptr;
  const uint32_t neededKb = type ? static_cast<uint32_t>(type->sizeMegabytes) * 1024u : 0;
  const base::FixedText<kFieldChars> title(type ? type->title.view() : std::string_view());
  WaitForRelease();

  std::array<OfferedDrive, kMaxOfferedDrives> drives;
  const int driveCount = offerDrives(neededKb, drives);

  bool movePointer = true;
  int selected = 0;
  bool running = true;
  // One anchor per drive and one for EXIT, which comes last.
  std::array<Anchor, kMaxOfferedDrives + 1> anchors{};
  while (running && !keyHeld(kKeyEsc)) {
    const int32_t fh = fontHeight;
    DrawBackground();

    base::FixedText<kScreenLineChars> needed;
    needed.format("%sMB", FormatMegabytes(neededKb));
    drawColour = static_cast<uint8_t>(passiveColour);
    DrawCentredLine(kTop, screenLineFromScript("Line1=", {title.view()}).c_str());
    DrawCentredLine(kTop + fh + 3, screenLineFromScript("Line2=", {needed.view()}).c_str());
    drawColour = static_cast<uint8_t>(textColour);
    DrawCentredLine(kTop + 3 * fh + 12, screenLineFromScript("Line4=", {}).c_str());

    int hovered = -1;
    const int32_t rowY = kTop + 4 * fh + 15;
    if (driveCount > 0) {
      const int32_t firstX = midx - (driveCount - 1) * kDriveSpacing / 2;
      for (int i = 0; i < driveCount; ++i) {
        const int32_t x = firstX + i * kDriveSpacing;
        anchors[i] = {x + 2, rowY + fh / 2};
        if (LabelUnderPointer(x, rowY, drives[i].label)) {
          hovered = selected = i;
          drawColour = static_cast<uint8_t>(passiveColour);
          const std::string_view letter(drives[i].label, 1);
          const std::string_view freeText(FormatMegabytes(drives[i].freeKb));
          DrawCentredLine(kTop + fh + 15,
                          screenLineFromScript("Line3=", {letter, freeText}).c_str());
          drawColour = static_cast<uint8_t>(activeColour);
        } else {
          drawColour = static_cast<uint8_t>(passiveColour);
        }
        fontDrawText(x, rowY, drives[i].label);
      }
    } else {
      drawColour = static_cast<uint8_t>(warningColour);
      DrawCentredLine(rowY, screenLineFromScript("Line6=", {}).c_str());
    }

    if (mouseButtons != 0 && hovered >= 0) {
      const base::FixedText<kFieldChars> before = working;
      putOnDrive(working, drives[hovered].label[0]);
      running = false;
      drawColour = static_cast<uint8_t>(textColour);
      DrawCentredLine(kTop + 6 * fh + 12, screenLineFromScript("Line5=", {}).c_str());
      drawColour = static_cast<uint8_t>(activeColour);
      const int32_t pathX = getNumberFromScript("PathX    =", kScreenX);
      const int32_t pathY = getNumberFromScript("PathY    =", kScreenY);
      const int32_t maxPixels = getNumberFromScript("maxpixels=", kScreenXEdge);
      if (EditText(pathX, pathY, pathX + maxPixels, working.data(),
                   static_cast<int>(base::FixedText<kFieldChars>::kCapacity + 1),
                   EditMode::kPath) == 1) {
        // Esc in the entry goes back to the drives with the old path.
        working = before;
        running = true;
      }
      WaitForRelease();
    }

    const int32_t exitX = getNumberFromScript("ExitX    =", kScreenX);
    const int32_t exitY = getNumberFromScript("ExitY    =", kScreenY);
    anchors[driveCount] = {exitX + fontTextWidth("EXIT") / 2, exitY + fh / 2};
    drawColour = static_cast<uint8_t>(passiveColour);
    if (LabelUnderPointer(exitX, exitY, "EXIT")) {
      drawColour = static_cast<uint8_t>(activeColour);
      selected = driveCount;
      if (mouseButtons != 0) running = false;
    }
    fontDrawText(exitX, exitY, "EXIT");

    PollInput();
    if (movePointer) {
      movePointer = false;
      MovePointerTo(anchors[0].x, anchors[0].y);
    }
    auto select = [&](int index) {
      selected = index;
      MovePointerTo(anchors[selected].x, anchors[selected].y);
      WaitForRelease();
    };
    if (keyHeld(kKeyRight) && selected < driveCount) select(selected + 1);
    if ((keyHeld(kKeyLeft) || keyHeld(kKeyUp)) && selected > 0) select(selected - 1);
    if (keyHeld(kKeyDown) && selected != driveCount) select(driveCount);

    DrawPointer();
    gfxUpdate(1);
  }
  SetVariable(pathVariable, working.c_str());
  WaitForRelease();
}
