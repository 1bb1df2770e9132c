// The sample CD as the build lays it out: the script holds what the installer asks for, the
// files it names are there, and each file is one the installer can read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "cd_support.h"
#include "fonttool/font.h"
#include "imgtool/image.h"
#include "palette_design.h"
#include "paltool/palette.h"
#include "scene.h"
#include "tool_run.h"
#include "tools/file_io.h"
#include "tools/png_io.h"

namespace {

using namespace cdtest;

// Checks the built CD image, its install script and the launcher artwork with GoogleTest. Tests
// that need the script read it afresh through scriptLines(), then pick settings by key and menus,
// dialogs and texts through sections(), so no state passes between tests and they can run in any
// order. File names taken from the script are resolved with findOnCd() and decoded with the
// project's own image, font and palette loaders. The last test goes further and computes where the
// texts land, comparing those boxes with the picture. Checks that need a separately built program
// are skipped when its macro is not defined.
enum class Kind { text, number, colour, file };
// The key holds its padding blanks and the "=", because setting() compares it as a plain prefix
// and returns whatever follows it. A key with one blank too few would not be found.
struct Key {
  const char* key;
  Kind kind;
};

// Every setting the installer asks the script for.
const Key kKeys[] = {
    {"datafiles=", Kind::text},
    {"midx     =", Kind::number},
    {"midy     =", Kind::number},
    {"palette  =", Kind::file},
    {"bitmap   =", Kind::file},
    {"Font     =", Kind::number},
    {"SpacingY =", Kind::number},
    {"Active   =", Kind::colour},
    {"Install1 =", Kind::colour},
    {"Install2 =", Kind::colour},
    {"Passive  =", Kind::colour},
    {"Warning  =", Kind::colour},
    {"Text     =", Kind::colour},
    {"Color    =", Kind::colour},
    {"BoxXStart=", Kind::number},
    {"BoxXEnd  =", Kind::number},
    {"BoxYStart=", Kind::number},
    {"BoxYEnd  =", Kind::number},
    {"DownXPos =", Kind::number},
    {"DownYPos =", Kind::number},
    {"UpXPos   =", Kind::number},
    {"UpYPos   =", Kind::number},
    {"ExitX    =", Kind::number},
    {"ExitY    =", Kind::number},
    {"Line1=", Kind::text},
    {"Line2=", Kind::text},
    {"Line3=", Kind::text},
    {"Line4=", Kind::text},
    {"Line5=", Kind::text},
    {"Line6=", Kind::text},
    {"PathX    =", Kind::number},
    {"PathY    =", Kind::number},
    {"maxpixels=", Kind::number},
    {"NamePos  =", Kind::number},
    {"StartX   =", Kind::number},
    {"StartY   =", Kind::number},
    {"Length   =", Kind::number},
    {"Hight    =", Kind::number},
    {"outp_file=", Kind::text},
    {"Seperator=", Kind::number},
    {"AddToInstallPath=", Kind::text},
    {"AddToCDROMPath=", Kind::text},
    {"GuardFile=", Kind::text},
};

TEST(CdScript, EveryLineFitsTheLoader) {
  const auto lines = scriptLines();
  // scriptLines() only records a failure when it cannot read the script and then returns no lines.
  // Without this stop the loop below would have nothing to check.
  ASSERT_GT(lines.size(), 20u) << scriptSource();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The length is counted without the line end, which scriptLines() has already taken off.
    EXPECT_LE(lines[i].size(), 158u) << "line " << i + 1;
    // scriptLines() splits at line feeds alone, so a source saved with CR LF would leave a
    // carriage return at the end of each line. The next test adds the CR itself and would then
    // expect it twice.
    EXPECT_EQ(lines[i].find('\r'), std::string::npos) << "line " << i + 1;
  }
}

TEST(CdScript, TheBuildEndsEveryLineWithCrLf) {
  // The loader ends lines at carriage returns and drops text after the last one.
  std::string expected;
  // The CR LF is added to the last line too, even if the source has no final line end, so the
  // loader does not drop that line.
  for (const std::string& l : scriptLines()) expected += l + "\r\n";
  EXPECT_EQ(tooltest::slurp(artDir() / "install.crlf.txt"), expected);
}

TEST(CdScript, EverySettingIsThereAndReadable) {
  const auto lines = scriptLines();
  const auto all = sections(lines);
  // A missing key ends the whole test at the first ASSERT, so the keys after it in the table go
  // unchecked until it is there.
  for (const Key& k : kKeys) {
    SCOPED_TRACE(k.key);
    std::size_t row = 0;
    const auto value = setting(lines, k.key, &row);
    ASSERT_TRUE(value.has_value());
    // The line found first must be the setting itself, not a line of a menu, dialog or text.
    for (const Section& s : all) {
      // The range covers the body and the closing line but not the header. With a header at row 10
      // and three body lines, rows 11 to 14 are refused.
      EXPECT_FALSE(row > s.header && row <= s.header + s.body.size() + 1)
          << "found inside " << s.kind << " " << s.name;
    }
    if (k.kind == Kind::number || k.kind == Kind::colour) {
      // number() wants the whole text to be used up: "149" passes, while "149 " with a trailing
      // blank does not.
      const auto n = number(*value);
      ASSERT_TRUE(n.has_value()) << "\"" << *value << "\"";
      if (k.kind == Kind::colour) {
        EXPECT_GE(*n, 1);  // 0 is the pointer's transparent colour and the title's black
        EXPECT_LE(*n, 255);
      }
    }
    if (k.kind == Kind::file) {
      EXPECT_FALSE(value->empty());
    }
  }
  // The progress texts must lie on the installer's fixed darkened bands (rows 149 and 158).
  EXPECT_EQ(numeric(lines, "NamePos  ="), 149);
  // The setting is a character code, so it is compared with the value of '=', which is 61 in
  // ASCII.
  EXPECT_EQ(numeric(lines, "Seperator="), '=');
}

TEST(CdScript, MenusDialogsAndTextsAreComplete) {
  const auto lines = scriptLines();
  const auto all = sections(lines);
  // A section without its closing line takes every line up to the end of the script into its body,
  // so the checks further down would be judging lines of other sections.
  for (const Section& s : all) EXPECT_TRUE(s.closed) << s.kind << " " << s.name << " is not closed";

  // The installer finds a menu by the first header that starts with "#menu " + its name.
  std::size_t row = 0;
  // setting() works on a header as well, since it only compares the start of a line. That copies
  // the installer's own search.
  ASSERT_TRUE(setting(lines, "#menu main", &row).has_value());
  const Section* main = find(all, "#menu", "main");
  ASSERT_NE(main, nullptr);
  // find() compares the full name and the search above only a prefix. If a menu called "main2"
  // stood before "main", the two rows would differ and the installer would open the wrong one.
  EXPECT_EQ(row, main->header);

  const std::set<std::string> commands = {"BEGIN",      "MENU",     "RETURN", "SET",
                                          "SET_RETURN", "EXEC",     "VIEW",   "INSTALLPATH",
                                          "GUARDON",    "GUARDOFF", "QUIT",   "QUIT_NOW"};
  for (const Section& s : all) {
    if (s.kind != "#menu") continue;
    SCOPED_TRACE("menu " + s.name);
    EXPECT_FALSE(s.body.empty());
    EXPECT_LE(s.body.size(), 20u);
    if (!s.topic.empty()) {
      EXPECT_NE(find(all, "#text", s.topic), nullptr) << "topic " << s.topic;
    }
    for (const std::string& item : s.body) {
      // An item is a label, a '^', then a ':' and the command. The label ends at the first '^' and
      // the command starts after the first ':', so a colon inside the label would break the order
      // checked here.
      const auto caret = item.find('^'), colon = item.find(':');
      ASSERT_NE(caret, std::string::npos) << item;
      ASSERT_NE(colon, std::string::npos) << item;
      EXPECT_LT(caret, colon) << item;
      std::istringstream words(item.substr(colon + 1));
      std::string command, a1;
      words >> command >> a1;
      // The command is compared exactly, so a lower-case "menu" fails, while the menu names looked
      // up by find() may differ in case.
      EXPECT_TRUE(commands.count(command)) << item;
      if (command == "MENU") {
        EXPECT_NE(find(all, "#menu", a1), nullptr) << item;
      }
    }
  }

  for (const char* name : {"quit", "error", "information"}) {
    SCOPED_TRACE(std::string("dialog ") + name);
    const Section* d = find(all, "#dialog", name);
    ASSERT_NE(d, nullptr);
    // sections() would move anything after the name into the topic and still find the dialog, so
    // the raw line is compared to catch a trailing blank or a different case.
    EXPECT_EQ(lines[d->header], std::string("#dialog ") + name);  // the header is matched whole
    ASSERT_FALSE(d->body.empty());
    EXPECT_TRUE(number(d->body[0]).has_value()) << "top y: " << d->body[0];
    int buttons = 0;
    // Starts at 1 because the first body line is the dialog's top row, checked just above.
    for (std::size_t i = 1; i < d->body.size(); ++i) {
      const std::string& l = d->body[i];
      if (startsWithNoCase(l, "#B")) {
        ++buttons;
        // The label starts at index 3, after "#B" and one separator. In "#B Yes 1" the blank is
        // found at 6, which gives a label of 3 characters and the digit at index 7.
        const auto blank = l.find(' ', 3);
        ASSERT_NE(blank, std::string::npos) << l;
        EXPECT_LE(blank - 3, 9u) << l;
        // Makes sure there is a character after the blank before the next line reads it.
        ASSERT_GT(l.size(), blank + 1) << l;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(l[blank + 1]))) << l;
      } else if (startsWithNoCase(l, "#C")) {
        // A coloured line has its colour in columns 3 to 5 and its text from column 7, so 8
        // characters are the least that still show something.
        ASSERT_GE(l.size(), 8u) << l;
        // All three columns must belong to the number. " 12" is accepted because leading blanks
        // are skipped, but "12 " is not.
        EXPECT_TRUE(number(l.substr(3, 3)).has_value()) << l;
      }
    }
    EXPECT_GE(buttons, 1);
  }
  const Section* quit = find(all, "#dialog", "quit");
  ASSERT_NE(quit, nullptr);
  std::vector<std::string> codes;
  for (const std::string& l : quit->body) {
    // The loop above has already stopped the test for a button line with no blank at index 3 or
    // later, so cutting at 3 stays inside the text.
    if (startsWithNoCase(l, "#B")) codes.push_back(l.substr(3));
  }
  // The comparison covers the order of the buttons and the result digits as well as the labels.
  EXPECT_EQ(codes, (std::vector<std::string>{"Yes 1", "No 0"}));

  for (const Section& s : all) {
    if (s.kind != "#text" || lower(s.name) == "dostext") continue;
    SCOPED_TRACE("text " + s.name);
    // A text needs its row, its colour and at least one line to show. DOSText is left out above
    // because it does not start with these two numbers.
    ASSERT_GE(s.body.size(), 3u);
    EXPECT_TRUE(number(s.body[0]).has_value()) << "y: " << s.body[0];
    EXPECT_TRUE(number(s.body[1]).has_value()) << "colour: " << s.body[1];
  }
  EXPECT_NE(find(all, "#text", "StartText"), nullptr);
}

TEST(CdImage, EveryFileTheScriptNamesIsOnTheCd) {
  const auto lines = scriptLines();
  const std::string data = value(lines, "datafiles=");
  // The directory and the name are joined as they stand, so the value of datafiles must end with
  // its own separator.
  std::vector<std::string> names = {data + value(lines, "palette  ="),
                                    data + value(lines, "bitmap   ="), data + "pointer.img"};
  // For a number of up to four digits the name takes 12 characters and the terminator, as in
  // "font0003.fnt", which fits the 16 bytes.
  char font[16];
  std::snprintf(font, sizeof font, "font%04d.fnt", numeric(lines, "Font     ="));
  names.push_back(data + font);
  for (const std::string& l : lines) {
    // Install types name their file lists in the data directory (third field).
    if (startsWithNoCase(l, "#type ")) {
      std::istringstream f(l.substr(6));
      std::string name, title, list;
      f >> name >> title >> list;
      // The first character of the field is a marker and is cut off. A field of one character
      // therefore names no list and is passed over.
      if (list.size() > 1) names.push_back(data + list.substr(1));
    }
  }
  for (const Section& s : sections(lines)) {
    if (s.kind != "#menu") continue;
    for (const std::string& item : s.body) {
      std::istringstream words(item.substr(item.find(':') + 1));
      std::string command, a1;
      words >> command >> a1;
      // The argument of VIEW is a path from the CD's root, so the data directory is not put in
      // front of it.
      if (command == "VIEW") names.push_back(a1);
    }
  }
  for (const std::string& n : names)
    EXPECT_TRUE(findOnCd(n).has_value()) << n << " in " << imageRoot();
}

// Failures are recorded with EXPECT because the ASSERT macros return without a value and cannot be
// used in a function that returns one. The caller gets a default palette and goes on after the
// recorded failure.
paltool::Palette cdPalette() {
  const auto lines = scriptLines();
  auto path = findOnCd(value(lines, "datafiles=") + value(lines, "palette  ="));
  EXPECT_TRUE(path.has_value());
  if (!path) return {};
  auto bytes = tools::readFile(path->string());
  EXPECT_TRUE(bytes.ok());
  if (!bytes.ok()) return {};
  // 256 colours of three bytes each make 768.
  EXPECT_EQ(bytes->size(), 768u);  // the 6-bit form, loaded as it stands
  auto p = paltool::decodePalFile(*bytes, path->string());
  EXPECT_TRUE(p.ok()) << (p.ok() ? "" : p.error().message);
  return p.ok() ? *p : paltool::Palette{};
}

// Relative luminance as WCAG defines it: each channel is made linear before the weighted sum.
// Black gives 0 and white gives 1, as the three weights add up to 1.
double luminance(paltool::Rgb c) {
  auto lin = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// The WCAG contrast ratio. The lighter value always goes on top, so the order of the arguments
// does not matter. It runs from 1 for equal colours to 1.05 / 0.05 = 21 for white on black.
double contrast(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(CdImage, ImagesAndPaletteAreWellFormedAndTheMenusReadable) {
  const auto lines = scriptLines();
  const std::string data = value(lines, "datafiles=");
  const paltool::Palette palette = cdPalette();

  auto bg_path = findOnCd(data + value(lines, "bitmap   ="));
  ASSERT_TRUE(bg_path.has_value());
  auto bg = imgtool::loadImg(bg_path->string());
  ASSERT_TRUE(bg.ok()) << bg.error().message;
  EXPECT_EQ(bg->width, 320);
  EXPECT_EQ(bg->height, 200);

  auto ptr_path = findOnCd(data + "pointer.img");
  ASSERT_TRUE(ptr_path.has_value());
  auto ptr = imgtool::loadImg(ptr_path->string());
  ASSERT_TRUE(ptr.ok()) << ptr.error().message;
  EXPECT_GE(ptr->width, 8);
  EXPECT_LE(ptr->width, 32);
  EXPECT_LE(ptr->height, 32);
  EXPECT_NE(ptr->at(0, 0), 0) << "the hot spot, top left, must be visible";
  EXPECT_NE(std::count(ptr->pixels.begin(), ptr->pixels.end(), 0), 0)
      << "colour 0 is the transparent part";

  // The menus stand in the middle of the background: their colours must stand out from it.
  double sum = 0;
  int count = 0;
  const int midx = numeric(lines, "midx     ="), midy = numeric(lines, "midy     =");
  // Averages a block 120 pixels wide and 50 high around the menu centre, 6000 pixels in all. On a
  // 320 by 200 picture the block stays inside only while midx is 60 to 260 and midy 25 to 175.
  for (int y = midy - 25; y < midy + 25; ++y) {
    for (int x = midx - 60; x < midx + 60; ++x, ++count)
      sum += luminance(palette.shown(bg->at(x, y)));
  }
  const double backdrop = sum / count;
  struct Colour {
    const char* key;
    double min_contrast;
  };
  // The ratios are the WCAG levels for normal text: 7 for the enhanced level and 4.5 for the
  // minimum. Against a fully black backdrop, 7 asks for a luminance of at least 0.30 and 4.5 for
  // 0.175.
  for (const Colour& c :
       {Colour{"Active   =", 7}, Colour{"Passive  =", 4.5}, Colour{"Text     =", 7}}) {
    const int index = numeric(lines, c.key);
    EXPECT_GE(contrast(luminance(palette.shown(index)), backdrop), c.min_contrast) << c.key;
  }
  const int active = numeric(lines, "Active   ="), passive = numeric(lines, "Passive  =");
  EXPECT_GT(luminance(palette.shown(active)), luminance(palette.shown(passive)))
      << "the item under the pointer is the brighter one";
  const paltool::Rgb warning = palette.shown(numeric(lines, "Warning  ="));
  // Red must be more than twice the stronger of the other two channels: with green at 60 and blue
  // at 40, red has to be at least 121.
  EXPECT_GT(warning.r, 2 * std::max(warning.g, warning.b)) << "the warning colour is a red";
  // The title screen draws on colour 0: it must be black.
  EXPECT_EQ(palette.shown(0), (paltool::Rgb{0, 0, 0}));
}

TEST(CdImage, FontCoversEveryByteAndFitsTheLayout) {
  const auto lines = scriptLines();
  char font[16];
  std::snprintf(font, sizeof font, "font%04d.fnt", numeric(lines, "Font     ="));
  auto path = findOnCd(value(lines, "datafiles=") + font);
  ASSERT_TRUE(path.has_value());
  auto f = fonttool::loadFnt(path->string());
  ASSERT_TRUE(f.ok()) << f.error().message;
  EXPECT_EQ(f->lastCode(), 255);
  EXPECT_GT(f->spaceAdvance, 0);
  // The percentage is drawn nine rows under the file name, on a band eight rows high.
  EXPECT_LE(f->height, 10);
  // Every line of the script that the installer draws centred must fit on the screen.
  for (const Section& s : sections(lines)) {
    // DOSText goes to the 80-column text screen, not the picture.
    if (s.kind == "#menu" || lower(s.name) == "dostext") continue;
    // Lines are measured raw, with their markup and with {name} not yet replaced. Menu items are
    // left out because they carry commands after the label; the placement test below measures the
    // label alone. The limit leaves 4 of the 320 columns free.
    for (const std::string& l : s.body) EXPECT_LE(fonttool::textWidth(*f, l), 316) << l;
  }
}

TEST(CdImage, LauncherArt) {
  auto bmp = tools::readFile((artDir() / "bitmap138.bmp").string());
  ASSERT_TRUE(bmp.ok()) << bmp.error().message;
  // 54 bytes of file and info header, then 256 palette entries of 4 bytes. The fixed offsets read
  // below all lie within this size.
  ASSERT_GE(bmp->size(), 54u + 1024u);
  const uint8_t* b = bmp->data();
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  // The header fields checked from here are the width, the height, the bits per pixel and the
  // number of colours used.
  EXPECT_EQ(base::readLe32(b + 18), 125u);
  EXPECT_EQ(base::readLe32(b + 22), 180u);
  EXPECT_EQ(base::readLe16(b + 28), 8);
  EXPECT_EQ(base::readLe32(b + 46), 256u);
  const uint32_t offset = base::readLe32(b + 10);
  // BMP rows are padded to a multiple of 4 bytes, so 125 pixels take 128. An exact size also keeps
  // the pixel loop below inside the buffer.
  ASSERT_EQ(bmp->size(), offset + 128u * 180u);  // rows padded to 128 bytes
  // The launcher's palette gives entries 0 to 9 to the system: the picture must not use them.
  for (uint32_t y = 0; y < 180; ++y) {
    // Only the 125 real pixels of a row are looked at, since the padding bytes may hold any value.
    for (uint32_t x = 0; x < 125; ++x) ASSERT_GE(b[offset + y * 128 + x], 10) << x << "," << y;
  }
  for (int size : {16, 32}) {
    auto png = tools::readPng((artDir() / ("icon128-" + std::to_string(size) + ".png")).string());
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png->width, size);
    EXPECT_EQ(png->height, size);
    EXPECT_EQ(png->rgbaAt(0, 0).a, 0) << "the corners of the round badge are clear";
    EXPECT_EQ(png->rgbaAt(size / 2, size / 2).a, 255);
  }
  auto ico = tools::readFile((artDir() / "icon128.ico").string());
  ASSERT_TRUE(ico.ok());
  // In the icon header, type 1 means an icon rather than a cursor, and the next field is the
  // number of images, one for each size checked above.
  EXPECT_EQ(base::readLe16(ico->data() + 2), 1);
  EXPECT_EQ(base::readLe16(ico->data() + 4), 2);
}

TEST(CdImage, ScrambledScriptIsThePlainTextWithCrLf) {
#ifndef SCRTOOL_PATH
  GTEST_SKIP() << "scrtool is not part of this build";
#else
  auto scr = findOnCd("INSTALL.SCR");
  ASSERT_TRUE(scr.has_value());
  std::string expected;
  for (const std::string& l : scriptLines()) expected += l + "\r\n";
  const std::string scrambled = tooltest::slurp(*scr);
  // Scrambling must keep the length. The next check makes sure that the script was not simply
  // copied as plain text.
  EXPECT_EQ(scrambled.size(), expected.size());
  EXPECT_NE(scrambled, expected);
  tooltest::ScratchDir dir("cd-image");
  // The result is written to a scratch directory, so the CD image that other tests read stays
  // unchanged.
  auto r =
      tooltest::run(SCRTOOL_PATH, {"unscramble", scr->string(), dir.file("plain.txt")}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(tooltest::slurp(dir.file("plain.txt")), expected);
#endif
}

TEST(CdImage, TheInstallerIsOnTheCd) {
#ifndef TARNIX_HAS_INSTALL
  GTEST_SKIP() << "install is not part of this build";
#else
  auto exe = findOnCd("INSTALL.EXE");
  ASSERT_TRUE(exe.has_value());
  // The execute bit is looked at without running the program, so a copy that lost its permissions
  // on the way to the image fails here.
  EXPECT_NE(fs::status(*exe).permissions() & fs::perms::owner_exec, fs::perms::none);
#endif
}

}  // namespace

namespace {

using namespace cdtest;

TEST(CdScript, TheScriptCheckerFindsNothingOnTheCd) {
#ifndef SCRIPTCHECK_PATH
  GTEST_SKIP() << "scriptcheck is not part of this build";
#else
  tooltest::ScratchDir dir("cd-scriptcheck");
  const auto r = tooltest::run(
      SCRIPTCHECK_PATH, {"--cd", imageRoot().string(), (imageRoot() / "INSTALL.SCR").string()},
      dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  // Looked for besides the exit code, so that a warning printed by a run that ends with 0 still
  // fails the test.
  EXPECT_EQ(r.out.find("warning:"), std::string::npos) << r.out;
#endif
}

TEST(CdScript, TheSampleCdUsesEveryCommandAndBeginWithAllItsArguments) {
  std::set<std::string> used;
  for (const Section& s : sections(scriptLines())) {
    if (s.kind != "#menu") continue;
    for (const std::string& item : s.body) {
      std::istringstream in(item.substr(item.find(':') + 1));
      std::vector<std::string> w;
      for (std::string x; in >> x;) w.push_back(x);
      if (w.empty()) continue;
      used.insert(w[0]);
      if (w[0] == "BEGIN") {
        // The command itself and six arguments, so the indexes 3 and 4 used below exist.
        ASSERT_EQ(w.size(), 7u) << item;
        EXPECT_NE(lower(w[3]), "nosound") << "the set-up program is asked for";
        EXPECT_GT(w[4].size(), 1u) << "a final dialog";
      }
    }
  }
  // The sets must be equal: a command the menus no longer use fails, and so does one that is not
  // in this list.
  EXPECT_EQ(used,
            (std::set<std::string>{"BEGIN", "MENU", "RETURN", "SET", "SET_RETURN", "EXEC", "VIEW",
                                   "INSTALLPATH", "GUARDON", "GUARDOFF", "QUIT", "QUIT_NOW"}));
}

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  // Because right and bottom are exclusive, boxes that only touch do not meet: columns 0 to 10 and
  // 10 to 20 share no pixel.
  bool meets(const Box& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

// Text as GetName shows it: {name} replaced by the variable's value, or by the title of the
// install type it names.
std::string substituted(const std::vector<std::string>& lines, std::string text) {
  // Names are stored in lower case so that {name} is matched ignoring case. When a name is set
  // twice, the later line wins.
  std::map<std::string, std::string> values, titles;
  for (const std::string& l : lines) {
    if (startsWithNoCase(l, "#set ") && l.find('=') != std::string::npos) {
      const auto eq = l.find('=');
      // The name starts after the 5 characters of "#set ". In "#set Sound=On" the '=' is at 10, so
      // the name is the 5 characters from there and the value is "On".
      values[lower(l.substr(5, eq - 5))] = l.substr(eq + 1);
    } else if (startsWithNoCase(l, "#type ")) {
      std::istringstream f(l.substr(6));
      std::string name, title;
      f >> name >> title;
      // As with the file lists, the first character of the field is a marker and not part of the
      // title.
      if (title.size() > 1) titles[lower(name)] = title.substr(1);
    }
  }
  // Each pass searches from the start again, so a {name} inside a value that was put in is
  // replaced too. A name that was never set is replaced by nothing, and a '{' without its '}' ends
  // the work.
  for (std::size_t open; (open = text.find('{')) != std::string::npos;) {
    const auto close = text.find('}', open);
    if (close == std::string::npos) break;
    const std::string v = values[lower(text.substr(open + 1, close - open - 1))];
    text.replace(open, close - open + 1, titles.count(lower(v)) ? titles[lower(v)] : v);
  }
  return text;
}

// Every text the installer draws over the background keeps clear of the title, the planet and
// the lighthouse, and stays on the screen.
TEST(CdImage, TextsKeepClearOfTheTitleThePlanetAndTheTower) {
  const auto lines = scriptLines();
  const std::string data = value(lines, "datafiles=");
  char font_name[16];
  std::snprintf(font_name, sizeof font_name, "font%04d.fnt", numeric(lines, "Font     ="));
  auto font = fonttool::loadFnt(findOnCd(data + font_name).value_or("").string());
  ASSERT_TRUE(font.ok());
  auto bg = imgtool::loadImg(findOnCd(data + value(lines, "bitmap   =")).value_or("").string());
  ASSERT_TRUE(bg.ok());
  const int fh = font->height;
  const int midx = numeric(lines, "midx     ="), midy = numeric(lines, "midy     =");
  auto width = [&](const std::string& t) { return fonttool::textWidth(*font, t); };

  // The art's own colours tell where the planet and the title are.
  auto bounds = [&](int first, int last, int max_y) {
    // Starts inside out, so the first matching pixel sets all four edges. If no pixel matches,
    // left stays greater than right, which the two ASSERTs on planet and title catch.
    Box b{bg->width, bg->height, 0, 0};
    for (int y = 0; y < std::min(max_y, bg->height); ++y) {
      for (int x = 0; x < bg->width; ++x) {
        const int c = bg->at(x, y);
        if (c < first || c > last) continue;
        // One is added on the right and at the bottom because Box leaves those edges out.
        b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1),
             std::max(b.bottom, y + 1)};
      }
    }
    return b;
  };
  const art::SceneLayout layout = art::backgroundLayout();
  // bounds() includes its last colour, so the range ends at first + count - 1.
  const Box planet = bounds(art::kPlanet.first, art::kPlanet.first + art::kPlanet.count - 1, 200);
  // Takes in every colour index from the first metal one to the last shadow one, so whatever lies
  // between them counts as title. Only the top 80 rows are searched, which keeps the same colours
  // further down from stretching the box.
  const Box title = bounds(art::kMetal.first, art::kShadow.first + art::kShadow.count - 1, 80);
  const Box tower{static_cast<int>(layout.towerX) - 8, static_cast<int>(layout.towerTop) - 6,
                  static_cast<int>(layout.towerX) + 9, static_cast<int>(layout.water)};
  ASSERT_LT(planet.left, planet.right);
  ASSERT_LT(title.left, title.right);

  std::vector<std::pair<std::string, Box>> texts;
  auto centred = [&](const std::string& what, int y, const std::string& text) {
    // Whole-number halving decides the left edge: with midx at 160 and a width of 101, the text
    // runs from 110 up to but not including 211.
    const int w = width(text);
    texts.push_back({what + ": " + text, Box{midx - w / 2, y, midx - w / 2 + w, y + fh}});
  };
  auto topic = [&](const Section& s) {
    // Pages: y, colour, lines; "<NEXT>" starts the next page.
    std::size_t i = 0;
    // For a body of y, colour, two lines, "<NEXT>" and a second page, the inner loop places
    // indexes 2 and 3 and stops at 4. The step after it moves to 5, the y of the next page.
    while (i + 1 < s.body.size()) {
      int y = number(s.body[i]).value_or(0);
      for (i += 2; i < s.body.size() && !startsWithNoCase(s.body[i], "<NEXT>"); ++i) {
        // The line end is measured with the text, so a glyph the font has for it widens the line
        // and shifts its left edge.
        centred("text " + s.name, y, substituted(lines, s.body[i]) + "\n");
        y += fh + 1;
      }
      ++i;
    }
  };
  const int step = numeric(lines, "SpacingY =") + fh - 1;
  const auto all = sections(lines);
  for (const Section& s : all) {
    if (s.kind == "#menu") {
      const int n = static_cast<int>(s.body.size());
      // Centres the whole block on midy. Five items with a step of 12 and a font 8 rows high take
      // 4 * 12 + 8 = 56 rows, so the first stands 28 above the middle.
      const int y0 = midy - ((n - 1) * step + fh) / 2;
      for (int i = 0; i < n; ++i) {
        centred("menu " + s.name, y0 + i * step,
                substituted(lines, s.body[i].substr(0, s.body[i].find('^'))));
      }
      if (const Section* t = s.topic.empty() ? nullptr : find(all, "#text", s.topic)) topic(*t);
    } else if (s.kind == "#text" && lower(s.name) != "dostext" && lower(s.name) != "starttext") {
      topic(s);
    } else if (s.kind == "#dialog" && !s.body.empty()) {
      const int top = number(s.body[0]).value_or(0);
      std::vector<std::string> buttons;
      for (const std::string& l : s.body)
        if (startsWithNoCase(l, "#B")) buttons.push_back(l.substr(3, l.find(' ', 3) - 3));
      // With buttons, the first line moves up by the font height less 2: a top of 90 and a font of
      // 8 rows give 84. The button labels are gathered beforehand because this depends on whether
      // there are any.
      int y = buttons.empty() ? top : top + 2 - fh;
      for (std::size_t i = 1; i < s.body.size(); ++i) {
        const std::string& l = s.body[i];
        if (startsWithNoCase(l, "#B")) continue;
        centred("dialog " + s.name, y,
                startsWithNoCase(l, "#C") ? l.substr(std::min<std::size_t>(7, l.size()))
                                          : substituted(lines, l) + "\n");
        // After the last text line y is already the next free row, and the buttons below are
        // placed on it.
        y += fh + 2;
      }
      // Takes twice midx as the screen width and splits it into one part more than there are
      // buttons. With midx at 160 and two buttons, the step is 106 and the labels are centred on
      // 106 and 212. The extra part also avoids a division by zero when there are none.
      const int button_step = 2 * midx / static_cast<int>(buttons.size() + 1);
      for (std::size_t i = 0; i < buttons.size(); ++i) {
        const int x = static_cast<int>(i + 1) * button_step - width(buttons[i]) / 2;
        texts.push_back({"dialog " + s.name + " button " + buttons[i],
                         Box{x, y, x + width(buttons[i]), y + fh}});
      }
    }
  }
  // The install-path screen, filled with the longest values it can show.
  auto format = [&](const std::string& key, const std::string& arg1, const std::string& arg2) {
    std::string f = value(lines, key);
    // Each argument replaces the first '%' still there and the character after it. An empty
    // argument removes its placeholder, and one with no placeholder left is ignored.
    for (const std::string& arg : {arg1, arg2}) {
      const auto at = f.find('%');
      if (at != std::string::npos) f.replace(at, 2, arg);
    }
    return f;
  };
  // With a font 8 rows high the lines stand at rows 56, 67, 79, 92, 103 and 116. Line6 is above
  // Line5, so the calls follow the screen and not the numbers.
  centred("Line1", 56, format("Line1=", "Complete", ""));
  centred("Line2", 56 + fh + 3, format("Line2=", "2MB", ""));
  centred("Line3", 56 + fh + 15, format("Line3=", "C", "2.047"));
  centred("Line4", 56 + 3 * fh + 12, format("Line4=", "", ""));
  centred("Line6", 56 + 4 * fh + 15, format("Line6=", "", ""));
  centred("Line5", 56 + 6 * fh + 12, format("Line5=", "", ""));
  // The path can be edited to any length up to its limit, so the box is taken from maxpixels plus
  // 8 columns and not from a measured text.
  const int path_x = numeric(lines, "PathX    ="), path_y = numeric(lines, "PathY    =");
  texts.push_back({"the edited path",
                   Box{path_x, path_y, path_x + numeric(lines, "maxpixels=") + 8, path_y + fh}});
  // What the installer draws by itself: the line of the space check, the two progress bars
  // and what stands under them.
  centred("the space check", 100, "Preparing the installation - please wait");
  const int bar_x = numeric(lines, "StartX   ="), bar_y = numeric(lines, "StartY   =");
  texts.push_back({"the progress bars", Box{bar_x, bar_y, bar_x + numeric(lines, "Length   ="),
                                            bar_y + 9 + numeric(lines, "Hight    =")}});
  centred("the update scan", numeric(lines, "NamePos  ="), "SCANNING FOR UPDATED FILES");
  // With NamePos at 149, as the script test demands, this row is 158, the second of the darkened
  // bands.
  centred("the percentage", numeric(lines, "NamePos  =") + 9, "100% COMPLETE");
  // The viewer's box and its buttons.
  const int box_top = numeric(lines, "BoxYStart=") + 13;
  // Only whole text rows count. A box of 100 rows and a font of 8 give 12 lines, so the box
  // checked is 96 rows high.
  const int rows = (numeric(lines, "BoxYEnd  =") - numeric(lines, "BoxYStart=")) / fh;
  texts.push_back({"the viewer's box", Box{numeric(lines, "BoxXStart="), box_top,
                                           numeric(lines, "BoxXEnd  ="), box_top + rows * fh}});
  const std::pair<const char*, const char*> viewer_buttons[] = {
      {"DownXPos =", "LineDown"}, {"UpXPos   =", "LineUp"}, {"ExitX    =", "EXIT"}};
  for (const auto& [key, label] : viewer_buttons) {
    // Turns the key of the column into that of the row: "DownXPos =" becomes "DownYPos =". The
    // search minds the case, so in "ExitX    =" the small x is passed over and the capital one
    // replaced.
    const std::string y_key = std::string(key).replace(std::string(key).find('X'), 1, "Y");
    const int x = numeric(lines, key), y = numeric(lines, y_key);
    texts.push_back({label, Box{x, y, x + width(label), y + fh}});
  }

  const Box screen{0, 0, bg->width, bg->height};
  // Guards against a test that passes because the script gave it almost nothing to place.
  ASSERT_GT(texts.size(), 50u);
  for (const auto& [what, box] : texts) {
    EXPECT_FALSE(box.meets(title)) << what << " " << box << " meets the title " << title;
    EXPECT_FALSE(box.meets(planet)) << what << " " << box << " meets the planet " << planet;
    EXPECT_FALSE(box.meets(tower)) << what << " " << box << " meets the tower " << tower;
    // The screen's edges are exclusive as well, so a box may end exactly at its width or height.
    EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= screen.right &&
                box.bottom <= screen.bottom)
        << what << " " << box << " leaves the screen";
  }
}

}  // namespace
