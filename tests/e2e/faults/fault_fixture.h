#pragma once

// The fixture of the fault runs: a small CD whose font can be read back from a captured frame
// (so that a test reads the dialog the user was shown), plain files and a data archive built by
// arctool, a snapshot of the whole fixture tree to show that a run changed nothing but what it
// may, and the input scripts that walk the menu.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../../installer/screens/support/screen_files.h"
#include "child_process.h"
#include "e2e_harness.h"

namespace faults {

namespace fs = std::filesystem;

// Colours of the script below: texts the tests read back are drawn in these.
inline constexpr uint8_t kMessageColour = screen_test::kWarningColour;

inline constexpr const char* kSettings = R"(datafiles=INSTALL\
palette  =FAULT.PAL
bitmap   =BACK.IMG
Font     =1
midx     =160
midy     =100
SpacingY =4
Active   =15
Install1 =14
Install2 =13
Passive  =7
Warning  =12
Text     =10
Color    =13
StartX   =59
StartY   =128
Length   =195
Hight    =6
NamePos  =149
outp_file=TARNIX.CFG
Seperator=61
AddToInstallPath=
AddToCDROMPath=\
GuardFile=GUARD.DAT
#set installpath=C:\TARNIX
#set installtype=full
#set sourcepath=
#type full :Full :FULL.LST :3
#text StartText
72
10
TARNIX
#endtext
#menu main MainTopic
Install^:BEGIN installtype installpath nosound done x x
Lock^:GUARDON
Unlock^:GUARDOFF
Quit at once^:QUIT_NOW
#endmenu
#text MainTopic
40
3
Main menu
#endtext
#text InstallText
20
1
Installing Tarnix
#endtext
#text DOSText
Thank you for installing Tarnix.
#endtext
#text guardOnText2
100
10
Choose a password
#endtext
#text guardOffText2
100
10
Type the password
#endtext
#dialog quit
92
#C 012 Do you really want to quit?
#B Yes 1
#B No 0
#enddialog
#dialog error
84
#C 012 The game directory could not be created.
#B OK 1
#enddialog
#dialog NotEnoughRoom_Txt
84
#C 012 There is not enough room on the drive.
#B OK 1
#enddialog
#dialog scanningDialog1
84
#C 012 Look for Cold Meridian?
#B No 0
#B Yes 1
#enddialog
#dialog done
84
#C 012 Tarnix is installed.
#B OK 1
#enddialog
#dialog guardInstall
60
#C 012 Tarnix is not installed
#B OK 1
#enddialog
#dialog guardOnText1
60
#C 012 The lock is on already
#B OK 1
#enddialog
#dialog guardOffText1
60
#C 012 The lock is not on
#B OK 1
#enddialog
#dialog guardPwd_Correct
60
#C 012 The lock is off
#B OK 1
#enddialog
#dialog guardPwd_InCorrect
60
#C 012 Wrong password
#B OK 1
#enddialog
)";

// The plain files of the CD and the archive's tree; sizes chosen so that files of one block,
// of several blocks, of exactly one block and of none are copied, and members of one chunk, of
// two, of exactly one chunk (then an empty one) and of none are expanded.
struct SourceFile {
  const char* name;
  std::size_t size;
};
inline constexpr SourceFile kPlainFiles[] = {
    {"README.TXT", 1500},       {"DATA/EMPTY.DAT", 0},      {"DATA/SOUND.DAT", 40000},
    {"DATA/LARGE.DAT", 600000}, {"DATA/BLOCK.DAT", 262144}, {"DATA/SECRET.DAT", 10},
};
inline constexpr SourceFile kMembers[] = {
    {"INTRO.TXT", 3000},
    {"EXACT.BIN", 262144},
    {"MAPS/LEVEL1.MAP", 300000},
    {"MAPS/LEVEL2.MAP", 0},
};
inline constexpr const char* kFullList =
    "~SAVE\r\n!SECRET.DAT\r\nREADME.TXT\r\nDATA\\*.DAT DATA\\\r\n"
    "#GAME.ARC *.* x\r\n#GAME.ARC MAPS\\*.*\r\n";

// Every file of the CD carries this time, so that two fixture machines hold the same CD to the
// second and their installations can be compared time for time. It is a whole even second, as
// DOS keeps times.
inline fs::file_time_type CdTime() {
  using namespace std::chrono;
  const auto now = time_point_cast<seconds>(fs::file_time_type::clock::now());
  const auto past = now - hours(24 * 400);
  return past - seconds(past.time_since_epoch().count() % 2);
}
inline const fs::file_time_type kCdTime = CdTime();

inline std::string Bytes(std::size_t size, uint32_t seed) {
  return e2e::gameBytes(size, seed);
}

struct ToolRun {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs a tool of the build (args[0]); -1 for a tool that did not start or did not end by itself.
inline ToolRun RunTool(const std::vector<std::string>& args) {
  testsupport::ChildRun child;
  child.program = args.at(0);
  child.args.assign(args.begin() + 1, args.end());
  child.stderrToStdout = true;
  const testsupport::ChildResult ran = testsupport::runChild(child);
  ToolRun run;
  if (!ran.started) return run;
  run.exitCode = ran.exited ? ran.exitCode : -1;
  run.output = ran.out;
  return run;
}

inline fs::path Arctool() {
  return e2e::binaryDir() / "tools" / "arctool" / "arctool";
}

// --- What a run changed.

struct TreeEntry {
  bool directory = false;
  bool link = false;
  uint64_t size = 0;
  std::size_t contentHash = 0;
  int64_t mtime = 0;  // of files; a directory's time follows its entries
  bool operator==(const TreeEntry&) const = default;
};
using TreeSnapshot = std::map<std::string, TreeEntry>;  // by path relative to the root

// The fixture's whole tree but the harness's own files (configuration, input, captures).
inline TreeSnapshot Snapshot(const fs::path& root) {
  TreeSnapshot out;
  const std::set<std::string> harness = {"captures", "input.txt", "machine.conf"};
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path relative = fs::relative(it->path(), root);
    if (it.depth() == 0 && harness.count(relative.string())) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    TreeEntry e;
    const auto status = it->symlink_status();
    e.link = fs::is_symlink(status);
    e.directory = fs::is_directory(status);
    if (fs::is_regular_file(status)) {
      const std::string bytes = e2e::readFile(it->path());
      e.size = bytes.size();
      e.contentHash = std::hash<std::string>{}(bytes);
      e.mtime = fs::last_write_time(it->path()).time_since_epoch().count();
    }
    out[relative.generic_string()] = e;
  }
  return out;
}

inline bool Below(const std::string& path, const std::string& prefix) {
  return path == prefix || path.rfind(prefix + "/", 0) == 0;
}

// What differs between two snapshots outside the paths a run may change (relative paths such as
// "c/TARNIX", which stand for everything below them too); empty when nothing does.
inline std::vector<std::string> ChangesOutside(const TreeSnapshot& before,
                                               const TreeSnapshot& after,
                                               const std::vector<std::string>& allowed) {
  auto isAllowed = [&](const std::string& path) {
    for (const std::string& a : allowed) {
      if (Below(path, a)) return true;
    }
    return false;
  };
  std::vector<std::string> changes;
  for (const auto& [path, entry] : before) {
    if (isAllowed(path)) continue;
    const auto found = after.find(path);
    if (found == after.end()) {
      changes.push_back("removed " + path);
    } else if (!(found->second == entry)) {
      changes.push_back("changed " + path);
    }
  }
  for (const auto& [path, entry] : after) {
    if (!isAllowed(path) && !before.count(path)) changes.push_back("added " + path);
  }
  return changes;
}

// --- The screen as the user saw it.

// The texts of a captured frame drawn with the fixture's font in `colour`, one line a row of
// text, top to bottom.
inline std::vector<std::string> TextsOnScreen(const fs::path& capture,
                                              uint8_t colour = kMessageColour) {
  const e2e::Image image = e2e::readPng(capture);
  const std::string palette = screen_test::PaletteBytes();
  uint32_t rgb = 0;
  for (int c = 0; c < 3; ++c) {
    rgb = (rgb << 8) |
          static_cast<uint32_t>(static_cast<uint8_t>(palette[3 * colour + c]) * 255 / 63);
  }
  auto at = [&](int x, int y) -> int { return e2e::pixelAt(image, x, y) == rgb ? colour : -1; };
  std::vector<std::string> lines;
  for (int y = 0; y < image.height; ++y) {
    std::string line;
    for (const screen_test::DrawnWord& w : screen_test::WordsOnRow(at, y, colour)) {
      // A filled bar reads as glyphs of code 0 or 127; text has none.
      if (w.text.find_first_not_of(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                   "[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~") != std::string::npos) {
        continue;
      }
      line += (line.empty() ? "" : " ") + w.text;
    }
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// --- The fixture CD and the runs.

// The menu's items, from the first: each moves down and presses Enter.
inline std::string MenuItem(int index) {
  std::string input;
  for (int i = 0; i < index; ++i) input += "press Down\nwait 5\n";
  return input + "press Enter\nwait 10\n";
}
// From the start through the title to the first menu frame.
inline constexpr const char* kToMenu = "wait 400\n";
inline constexpr const char* kLeave = "down Ctrl\ndown Alt\npress Backspace\n";
inline constexpr const char* kMagic = "Pressed the magic combination.";

// Install, No to the search, then `during`, then Enter now and then for the closing dialog.
inline std::string InstallInput(const std::string& during = "") {
  std::string input = std::string(kToMenu) + "press Enter\nwait 20\npress Enter\n" + during;
  for (int i = 0; i < 60; ++i) input += "wait 25\npress Enter\n";
  return input;
}

// A fixture machine with the fault CD: the script, the art, the plain files, FULL.LST and
// GAME.ARC, a Windows directory with its desktop and an empty registry file.
class FaultMachine : public e2e::FixtureMachine {
 public:
  explicit FaultMachine(const std::string& script = kSettings) {
    writeScript(script);
    writeFile(cd() / "INSTALL" / "FONT0001.FNT", screen_test::FontBytes());
    writeFile(cd() / "INSTALL" / "FAULT.PAL", screen_test::PaletteBytes());
    writeFile(cd() / "INSTALL" / "BACK.IMG",
              screen_test::ImageBytes(320, 200, screen_test::kBackgroundColour));
    writeFile(cd() / "INSTALL" / "POINTER.IMG", screen_test::PointerBytes());
    writeFile(cd() / "INSTALL" / "FULL.LST", kFullList);
    for (std::size_t i = 0; i < std::size(kPlainFiles); ++i) {
      writeFile(cd() / kPlainFiles[i].name, Bytes(kPlainFiles[i].size, uint32_t(i + 1)));
    }
    for (std::size_t i = 0; i < std::size(kMembers); ++i) {
      writeFile(tree() / kMembers[i].name, Bytes(kMembers[i].size, uint32_t(i + 11)));
    }
    buildArchive();
    fs::create_directories(c() / "WINDOWS" / "DESKTOP");
    writeFile(c() / "WINDOWS" / "SYSTEM.DAT", "");
    setConfigExtra("[windows]\ndirectory = C:\\WINDOWS\n");
  }

  fs::path tree() const { return root() / "tree"; }
  fs::path archive() const { return cd() / "GAME.ARC"; }
  fs::path installed(const std::string& name = "") const {
    return name.empty() ? c() / "TARNIX" : c() / "TARNIX" / name;
  }

  // GAME.ARC again from the tree, and every CD file at the CD's time.
  void buildArchive() {
    const ToolRun r = RunTool({Arctool().string(), "create", tree().string(), archive().string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    stampCd();
  }
  void stampCd() {
    for (const auto& entry : fs::recursive_directory_iterator(cd())) {
      if (entry.is_regular_file()) fs::last_write_time(entry.path(), kCdTime);
    }
  }

  // Runs, with a snapshot of the tree before, and returns what changed outside `allowed`.
  e2e::RunResult runWatched(const std::vector<std::string>& args, const std::string& input,
                            const std::vector<std::string>& allowed,
                            std::vector<std::string>& changesOutside) {
    const TreeSnapshot before = Snapshot(root());
    e2e::RunResult r = run(args, input);
    changesOutside = ChangesOutside(before, Snapshot(root()), allowed);
    return r;
  }

  std::vector<std::string> screen(const std::string& snap, uint8_t colour = kMessageColour) const {
    return TextsOnScreen(captures() / (snap + ".png"), colour);
  }
};

// What a complete installation may change: the destination, and the Windows side's location
// file and shortcuts.
inline const std::vector<std::string> kInstallationPaths = {"c/TARNIX", "c/WINDOWS/tarnix.dat",
                                                            "c/WINDOWS/DESKTOP/TARNIX.PIF"};
inline const std::vector<std::string> kDestinationOnly = {"c/TARNIX"};

// The hard disk after an installation, for comparing two installations byte for byte: paths,
// contents and, for plain copies, times.
inline TreeSnapshot InstalledDisk(const fs::path& c) {
  TreeSnapshot tree = Snapshot(c);
  for (auto& [path, entry] : tree) {
    // Expanded members and the files the installer writes itself carry the time they were
    // made; only plain copies take their source's time.
    bool plainCopy = false;
    for (const SourceFile& f : kPlainFiles)
      plainCopy = plainCopy || path == "TARNIX/" + std::string(f.name);
    if (!plainCopy) entry.mtime = 0;
  }
  return tree;
}

// What a complete installation from the fault CD leaves on a fresh machine's disk.
inline TreeSnapshot CleanInstallation() {
  FaultMachine clean;
  const e2e::RunResult r = clean.run({}, InstallInput());
  EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
  return InstalledDisk(clean.c());
}

}  // namespace faults
