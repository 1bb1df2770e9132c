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
#include "fonttool/font.h"
#include "imgtool/image.h"
#include "paltool/file_io.h"
#include "paltool/palette.h"
#include "paltool/png_io.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

fs::path imageRoot() { return CD_IMAGE_DIR; }
fs::path artDir() { return CD_ART_DIR; }
fs::path scriptSource() { return CD_SCRIPT; }

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && lower(text.substr(0, prefix.size())) == lower(prefix);
}

// A DOS path of the CD (INSTALL\TARNIX.PAL) found the way the installer finds it: relative to
// the CD's root, each name compared ignoring case.
std::optional<fs::path> findOnCd(const std::string& dos_path) {
  fs::path at = imageRoot();
  std::string part;
  std::vector<std::string> parts;
  for (char c : dos_path + "\\") {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  for (const std::string& p : parts) {
    std::optional<fs::path> next;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(at, ec)) {
      if (lower(e.path().filename().string()) == lower(p)) next = e.path();
    }
    if (!next) return std::nullopt;
    at = *next;
  }
  return at;
}

std::vector<std::string> scriptLines() {
  const std::string text = tooltest::slurp(scriptSource());
  if (text.empty()) ADD_FAILURE() << "cannot read " << scriptSource();
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The sections of the script: every line from a "#menu", "#dialog" or "#text" header up to
// its closing line belongs to one.
struct Section {
  std::string kind, name, topic;
  std::size_t header = 0;
  std::vector<std::string> body;
  bool closed = false;
};

std::vector<Section> sections(const std::vector<std::string>& lines) {
  std::vector<Section> out;
  const std::map<std::string, std::string> closers = {
      {"#menu", "#endmenu"}, {"#dialog", "#enddialog"}, {"#text", "#endtext"}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (const auto& [kind, closer] : closers) {
      if (!startsWithNoCase(lines[i], kind + " ")) continue;
      Section s;
      s.kind = kind;
      s.header = i;
      std::string rest = lines[i].substr(kind.size() + 1);
      const auto blank = rest.find(' ');
      s.name = rest.substr(0, blank);
      if (blank != std::string::npos) s.topic = rest.substr(blank + 1);
      for (std::size_t j = i + 1; j < lines.size(); ++j) {
        const bool end =
            kind == "#text" ? startsWithNoCase(lines[j], closer) : lower(lines[j]) == closer;
        if (end) {
          s.closed = true;
          i = j;
          break;
        }
        s.body.push_back(lines[j]);
      }
      out.push_back(s);
      break;
    }
  }
  return out;
}

// The value of a setting as the installer reads it: the first line that starts with the key.
std::optional<std::string> setting(const std::vector<std::string>& lines, const std::string& key,
                                   std::size_t* row = nullptr) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (startsWithNoCase(lines[i], key)) {
      if (row) *row = i;
      return lines[i].substr(key.size());
    }
  }
  return std::nullopt;
}

std::optional<int> number(const std::string& text);

// The same for a setting the test relies on: a missing one is a failure, not a crash.
std::string value(const std::vector<std::string>& lines, const std::string& key) {
  const auto v = setting(lines, key);
  if (!v) ADD_FAILURE() << "the script has no setting \"" << key << "\"";
  return v.value_or("");
}

int numeric(const std::vector<std::string>& lines, const std::string& key) {
  const auto n = number(value(lines, key));
  if (!n) ADD_FAILURE() << "the setting \"" << key << "\" is not a number";
  return n.value_or(0);
}

std::optional<int> number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::size_t used = 0;
  try {
    const int v = std::stoi(text, &used);
    if (used != text.size()) return std::nullopt;
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

const Section* find(const std::vector<Section>& all, const std::string& kind,
                    const std::string& name) {
  for (const Section& s : all) {
    if (s.kind == kind && lower(s.name) == lower(name)) return &s;
  }
  return nullptr;
}

enum class Kind { text, number, colour, file };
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
  ASSERT_GT(lines.size(), 20u) << scriptSource();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 158u) << "line " << i + 1;
    EXPECT_EQ(lines[i].find('\r'), std::string::npos) << "line " << i + 1;
  }
}

TEST(CdScript, TheBuildEndsEveryLineWithCrLf) {
  // The loader ends lines at carriage returns and drops text after the last one.
  std::string expected;
  for (const std::string& l : scriptLines()) expected += l + "\r\n";
  EXPECT_EQ(tooltest::slurp(artDir() / "install.crlf.txt"), expected);
}

TEST(CdScript, EverySettingIsThereAndReadable) {
  const auto lines = scriptLines();
  const auto all = sections(lines);
  for (const Key& k : kKeys) {
    SCOPED_TRACE(k.key);
    std::size_t row = 0;
    const auto value = setting(lines, k.key, &row);
    ASSERT_TRUE(value.has_value());
    // The line found first must be the setting itself, not a line of a menu, dialog or text.
    for (const Section& s : all) {
      EXPECT_FALSE(row > s.header && row <= s.header + s.body.size() + 1)
          << "found inside " << s.kind << " " << s.name;
    }
    if (k.kind == Kind::number || k.kind == Kind::colour) {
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
  EXPECT_EQ(numeric(lines, "Seperator="), '=');
}

TEST(CdScript, MenusDialogsAndTextsAreComplete) {
  const auto lines = scriptLines();
  const auto all = sections(lines);
  for (const Section& s : all) EXPECT_TRUE(s.closed) << s.kind << " " << s.name << " is not closed";

  // The installer finds a menu by the first header that starts with "#menu " + its name.
  std::size_t row = 0;
  ASSERT_TRUE(setting(lines, "#menu main", &row).has_value());
  const Section* main = find(all, "#menu", "main");
  ASSERT_NE(main, nullptr);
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
      const auto caret = item.find('^'), colon = item.find(':');
      ASSERT_NE(caret, std::string::npos) << item;
      ASSERT_NE(colon, std::string::npos) << item;
      EXPECT_LT(caret, colon) << item;
      std::istringstream words(item.substr(colon + 1));
      std::string command, a1;
      words >> command >> a1;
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
    EXPECT_EQ(lines[d->header], std::string("#dialog ") + name);  // the header is matched whole
    ASSERT_FALSE(d->body.empty());
    EXPECT_TRUE(number(d->body[0]).has_value()) << "top y: " << d->body[0];
    int buttons = 0;
    for (std::size_t i = 1; i < d->body.size(); ++i) {
      const std::string& l = d->body[i];
      if (startsWithNoCase(l, "#B")) {
        ++buttons;
        const auto blank = l.find(' ', 3);
        ASSERT_NE(blank, std::string::npos) << l;
        EXPECT_LE(blank - 3, 9u) << l;
        ASSERT_GT(l.size(), blank + 1) << l;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(l[blank + 1]))) << l;
      } else if (startsWithNoCase(l, "#C")) {
        ASSERT_GE(l.size(), 8u) << l;
        EXPECT_TRUE(number(l.substr(3, 3)).has_value()) << l;
      }
    }
    EXPECT_GE(buttons, 1);
  }
  const Section* quit = find(all, "#dialog", "quit");
  ASSERT_NE(quit, nullptr);
  std::vector<std::string> codes;
  for (const std::string& l : quit->body) {
    if (startsWithNoCase(l, "#B")) codes.push_back(l.substr(3));
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"Yes 1", "No 0"}));

  for (const Section& s : all) {
    if (s.kind != "#text" || lower(s.name) == "dostext") continue;
    SCOPED_TRACE("text " + s.name);
    ASSERT_GE(s.body.size(), 3u);
    EXPECT_TRUE(number(s.body[0]).has_value()) << "y: " << s.body[0];
    EXPECT_TRUE(number(s.body[1]).has_value()) << "colour: " << s.body[1];
  }
  EXPECT_NE(find(all, "#text", "StartText"), nullptr);
}

TEST(CdImage, EveryFileTheScriptNamesIsOnTheCd) {
  const auto lines = scriptLines();
  const std::string data = value(lines, "datafiles=");
  std::vector<std::string> names = {data + value(lines, "palette  ="),
                                    data + value(lines, "bitmap   ="), data + "pointer.img"};
  char font[16];
  std::snprintf(font, sizeof font, "font%04d.fnt", numeric(lines, "Font     ="));
  names.push_back(data + font);
  for (const std::string& l : lines) {
    // Install types name their file lists in the data directory (third field).
    if (startsWithNoCase(l, "#type ")) {
      std::istringstream f(l.substr(6));
      std::string name, title, list;
      f >> name >> title >> list;
      if (list.size() > 1) names.push_back(data + list.substr(1));
    }
  }
  for (const Section& s : sections(lines)) {
    if (s.kind != "#menu") continue;
    for (const std::string& item : s.body) {
      std::istringstream words(item.substr(item.find(':') + 1));
      std::string command, a1;
      words >> command >> a1;
      if (command == "VIEW") names.push_back(a1);
    }
  }
  for (const std::string& n : names)
    EXPECT_TRUE(findOnCd(n).has_value()) << n << " in " << imageRoot();
}

paltool::Palette cdPalette() {
  const auto lines = scriptLines();
  auto path = findOnCd(value(lines, "datafiles=") + value(lines, "palette  ="));
  EXPECT_TRUE(path.has_value());
  if (!path) return {};
  auto bytes = paltool::readFile(path->string());
  EXPECT_TRUE(bytes.ok());
  if (!bytes.ok()) return {};
  EXPECT_EQ(bytes->size(), 768u);  // the 6-bit form, loaded as it stands
  auto p = paltool::decodePalFile(*bytes, path->string());
  EXPECT_TRUE(p.ok()) << (p.ok() ? "" : p.error().message);
  return p.ok() ? *p : paltool::Palette{};
}

double luminance(paltool::Rgb c) {
  auto lin = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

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
  for (int y = midy - 25; y < midy + 25; ++y) {
    for (int x = midx - 60; x < midx + 60; ++x, ++count)
      sum += luminance(palette.shown(bg->at(x, y)));
  }
  const double backdrop = sum / count;
  struct Colour {
    const char* key;
    double min_contrast;
  };
  for (const Colour& c :
       {Colour{"Active   =", 7}, Colour{"Passive  =", 4.5}, Colour{"Text     =", 7}}) {
    const int index = numeric(lines, c.key);
    EXPECT_GE(contrast(luminance(palette.shown(index)), backdrop), c.min_contrast) << c.key;
  }
  const int active = numeric(lines, "Active   ="), passive = numeric(lines, "Passive  =");
  EXPECT_GT(luminance(palette.shown(active)), luminance(palette.shown(passive)))
      << "the item under the pointer is the brighter one";
  const paltool::Rgb warning = palette.shown(numeric(lines, "Warning  ="));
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
  EXPECT_GT(f->space_advance, 0);
  // The percentage is drawn nine rows under the file name, on a band eight rows high.
  EXPECT_LE(f->height, 10);
  // Every line of the script that the installer draws centred must fit on the screen.
  for (const Section& s : sections(lines)) {
    // DOSText goes to the 80-column text screen, not the picture.
    if (s.kind == "#menu" || lower(s.name) == "dostext") continue;
    for (const std::string& l : s.body) EXPECT_LE(fonttool::textWidth(*f, l), 316) << l;
  }
}

TEST(CdImage, LauncherArt) {
  auto bmp = paltool::readFile((artDir() / "bitmap138.bmp").string());
  ASSERT_TRUE(bmp.ok()) << bmp.error().message;
  ASSERT_GE(bmp->size(), 54u + 1024u);
  const uint8_t* b = bmp->data();
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(base::readLe32(b + 18), 125u);
  EXPECT_EQ(base::readLe32(b + 22), 180u);
  EXPECT_EQ(base::readLe16(b + 28), 8);
  EXPECT_EQ(base::readLe32(b + 46), 256u);
  const uint32_t offset = base::readLe32(b + 10);
  ASSERT_EQ(bmp->size(), offset + 128u * 180u);  // rows padded to 128 bytes
  // The launcher's palette gives entries 0 to 9 to the system: the picture must not use them.
  for (uint32_t y = 0; y < 180; ++y) {
    for (uint32_t x = 0; x < 125; ++x) ASSERT_GE(b[offset + y * 128 + x], 10) << x << "," << y;
  }
  for (int size : {16, 32}) {
    auto png = paltool::readPng((artDir() / ("icon128-" + std::to_string(size) + ".png")).string());
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png->width, size);
    EXPECT_EQ(png->height, size);
    EXPECT_EQ(png->rgbaAt(0, 0).a, 0) << "the corners of the round badge are clear";
    EXPECT_EQ(png->rgbaAt(size / 2, size / 2).a, 255);
  }
  auto ico = paltool::readFile((artDir() / "icon128.ico").string());
  ASSERT_TRUE(ico.ok());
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
  EXPECT_EQ(scrambled.size(), expected.size());
  EXPECT_NE(scrambled, expected);
  tooltest::ScratchDir dir("cd-image");
  auto r =
      tooltest::run(SCRTOOL_PATH, {"unscramble", scr->string(), dir.file("plain.txt")}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(tooltest::slurp(dir.file("plain.txt")), expected);
#endif
}

TEST(CdImage, TheInstallerIsOnTheCd) {
#ifndef TARNIX_HAS_INSTALL
  GTEST_SKIP() << "install is not part of this build";
#else
  auto exe = findOnCd("INSTALL.EXE");
  ASSERT_TRUE(exe.has_value());
  EXPECT_NE(fs::status(*exe).permissions() & fs::perms::owner_exec, fs::perms::none);
#endif
}

}  // namespace
