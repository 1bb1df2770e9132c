// Whole installations with the real install on fixture CDs: the sample CD's art with a script,
// file lists, plain files and a data archive of its own.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../installer/engine/pif_table.h"
#include "e2e_harness.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kScript = R"(datafiles=INSTALL\
palette  =TARNIX.PAL
bitmap   =TARNIX.IMG
Font     =1
midx     =160
midy     =100
SpacingY =4
Active   =2
Install1 =5
Install2 =6
Passive  =3
Warning  =4
Text     =1
Color    =6
StartX   =59
StartY   =128
Length   =195
Hight    =6
NamePos  =149
outp_file=TARNIX.CFG
Seperator=61
AddToInstallPath=
AddToCDROMPath=\
#set installpath=C:\TARNIX
#set installtype=full
#set sourcepath=
#type full :Full :FULL.LST :3
#type small :Small :SMALL.LST :1
#text StartText
72
10
TARNIX
#endtext
#menu main MainTopic
Install^:BEGIN installtype installpath nosound done x x
Quit at once^:QUIT_NOW
#endmenu
#text MainTopic
62
3
Main menu
#endtext
#text InstallText
40
1
Installing Tarnix, page one
<NEXT>
40
1
Installing Tarnix, page two
<NEXT>
40
1
Installing Tarnix, page three
#endtext
#text DOSText
Thank you for installing Tarnix.
Type TARNIX to play.
#endtext
#dialog quit
92
#C 001 Do you really want to quit?
#B Yes 1
#B No 0
#enddialog
#dialog error
84
#C 004 The game directory could not be created.
#B OK 1
#enddialog
#dialog NotEnoughRoom_Txt
84
#C 004 There is not enough room on the drive.
#B OK 1
#enddialog
#dialog scanningDialog1
84
#C 001 Look for Cold Meridian?
#B No 0
#B Yes 1
#enddialog
#dialog done
84
#C 001 Tarnix is installed.
#B OK 1
#enddialog
)";

struct PlainFile {
  const char* name;  // on the CD
  std::size_t size;
};
const PlainFile kPlainFiles[] = {
    {"README.TXT", 1500},       {"DATA/EMPTY.DAT", 0},      {"DATA/SOUND.DAT", 40000},
    {"DATA/LARGE.DAT", 600000}, {"DATA/BLOCK.DAT", 262144}, {"DATA/SECRET.DAT", 10},
};

std::string Bytes(std::size_t size, uint32_t seed) {
  std::string out(size, '\0');
  uint32_t s = seed * 2654435761u + 7;
  for (std::size_t i = 0; i < size; ++i) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    out[i] = static_cast<char>((s % 4 == 0) ? 'a' + (i / 64) % 26 : s >> 16);
  }
  return out;
}

int RunTool(const std::vector<std::string>& args) {
  std::vector<std::string> store = args;
  std::vector<char*> argv;
  for (auto& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class InstallE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    m_.useSampleCd();
    m_.writeScript(kScript);
    for (std::size_t i = 0; i < std::size(kPlainFiles); ++i) {
      m_.writeFile(m_.cd() / kPlainFiles[i].name, Bytes(kPlainFiles[i].size, uint32_t(i + 1)));
    }
    m_.writeFile(m_.cd() / "INSTALL" / "FULL.LST",
                 "~SAVE\r\n!SECRET.DAT\r\nREADME.TXT\r\nDATA\\*.DAT DATA\\\r\n"
                 "#GAME.ARC *.* x\r\n#GAME.ARC MAPS\\*.*\r\n");
    m_.writeFile(m_.cd() / "INSTALL" / "SMALL.LST", "README.TXT\r\n");
    // The archive's tree: the root becomes directory ".", MAPS its own directory.
    const fs::path tree = m_.root() / "tree";
    members_ = {{"INTRO.TXT", Bytes(3000, 11)},
                {"EXACT.BIN", Bytes(262144, 12)},
                {"MAPS/LEVEL1.MAP", Bytes(300000, 13)},
                {"MAPS/LEVEL2.MAP", Bytes(0, 14)}};
    for (const auto& [name, bytes] : members_) m_.writeFile(tree / name, bytes);
    const fs::path arctool = e2e::binaryDir() / "tools" / "arctool" / "arctool";
    ASSERT_TRUE(fs::exists(arctool)) << arctool;
    ASSERT_EQ(RunTool({arctool.string(), "create", tree.string(), (m_.cd() / "GAME.ARC").string()}),
              0);
    fs::create_directories(m_.c() / "WINDOWS" / "DESKTOP");
    m_.setConfigExtra("[windows]\ndirectory = C:\\WINDOWS\n");
  }

  fs::path Installed(const std::string& name) const { return m_.c() / "TARNIX" / name; }

  // Enter on the menu's first item, No to the search, then Enter now and then for the closing
  // dialog; `during` goes in right after the search question.
  static std::string Input(const std::string& during = "") {
    std::string input = "wait 400\npress Enter\nwait 20\npress Enter\n" + during;
    for (int i = 0; i < 60; ++i) input += "wait 25\npress Enter\n";
    return input;
  }

  e2e::FixtureMachine m_;
  std::vector<std::pair<std::string, std::string>> members_;
};

TEST_F(InstallE2e, ACompleteInstallation) {
  const auto r = m_.run({}, Input("wait 2\nsnap progress\n"));
  ASSERT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_NE(r.console.find("Thank you for installing Tarnix.\nType TARNIX to play.\n"),
            std::string::npos)
      << r.console;

  for (std::size_t i = 0; i < std::size(kPlainFiles); ++i) {
    const std::string name = kPlainFiles[i].name;
    const fs::path target = m_.c() / "TARNIX" / name;
    if (name == "DATA/SECRET.DAT") {
      EXPECT_FALSE(fs::exists(target));
      continue;
    }
    EXPECT_EQ(e2e::readFile(target), e2e::readFile(m_.cd() / name)) << name;
    // DOS keeps times in two-second steps; the copy has the source's.
    const auto source = fs::last_write_time(m_.cd() / name);
    const auto copy = fs::last_write_time(target);
    EXPECT_LE(std::chrono::abs(source - copy), std::chrono::seconds(2)) << name;
  }
  for (const auto& [name, bytes] : members_) {
    EXPECT_EQ(e2e::readFile(Installed(name)), bytes) << name;
  }
  EXPECT_TRUE(fs::is_directory(Installed("SAVE")));

  EXPECT_EQ(e2e::readFile(Installed("TARNIX.CFG")),
            "\r\n[tarnix]\r\ninstallpath=C:\\TARNIX\r\ninstalltype=full\r\nsourcepath=d:\\\r\n");
  for (const fs::path& pif :
       {m_.c() / "WINDOWS" / "DESKTOP" / "TARNIX.PIF", Installed("TARNIX.PIF")}) {
    const std::string bytes = e2e::readFile(pif);
    EXPECT_EQ(pif_table::Check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                               "C:\\TARNIX\\tarnix.exe", "C:\\TARNIX", "C:\\TARNIX\\tarnix.ico"),
              std::vector<std::string>{})
        << pif;
  }
  EXPECT_EQ(e2e::readFile(m_.c() / "WINDOWS" / "tarnix.dat"), "C:\\TARNIX");
  EXPECT_EQ(e2e::compareWithGolden(m_.captures() / "progress.png", "engine_progress"), "");
}

TEST_F(InstallE2e, ASecondRunCopiesNoPlainFileButExpandsTheMembersAgain) {
  ASSERT_EQ(m_.run({}, Input()).exitCode, 0);
  const std::string marker(1500, 'M');
  // Same size and time as the source: only a copy would bring the source's bytes back.
  const auto time = fs::last_write_time(Installed("README.TXT"));
  m_.writeFile(Installed("README.TXT"), marker);
  fs::last_write_time(Installed("README.TXT"), time);
  m_.writeFile(Installed("INTRO.TXT"), "changed");
  const auto r = m_.run({}, Input("wait 2\nsnap scanning\n"));
  ASSERT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_EQ(e2e::readFile(Installed("README.TXT")), marker);
  EXPECT_EQ(e2e::readFile(Installed("INTRO.TXT")), members_[0].second);
  EXPECT_EQ(e2e::compareWithGolden(m_.captures() / "scanning.png", "engine_scanning"), "");
}

TEST_F(InstallE2e, NotEnoughRoomShowsItsDialogAndUpdateModeStartsAnyway) {
  m_.setConfigExtra("[windows]\ndirectory = C:\\WINDOWS\n[drives]\nC.size = 400000\n");
  const std::string leave = "wait 30\npress Enter\nwait 30\ndown Ctrl\ndown Alt\npress Backspace\n";
  auto r = m_.run({}, "wait 400\npress Enter\nwait 5\nsnap room\n" + leave);
  EXPECT_EQ(r.exitCode, 0) << r.console << r.errors;
  EXPECT_NE(r.console.find("Pressed the magic combination."), std::string::npos);
  EXPECT_FALSE(fs::exists(m_.c() / "TARNIX"));
  EXPECT_EQ(e2e::compareWithGolden(m_.captures() / "room.png", "engine_not_enough_room"), "");

  // In update mode there is no check: the run starts and fills the disk.
  r = m_.run({"/u"}, "press Space\n" + Input());
  EXPECT_EQ(r.exitCode, 255) << r.console << r.errors;
  EXPECT_NE(r.console.find("FATAL ERROR: You ran out of free diskspace.\n\n"
                           "SOLUTION   : Free up some room and run installer again.\n\n"),
            std::string::npos)
      << r.console;
  EXPECT_EQ(e2e::readFile(Installed("README.TXT")), e2e::readFile(m_.cd() / "README.TXT"));
}

TEST_F(InstallE2e, DestinationsOnTheRootAndOnesThatCannotBeMade) {
  struct Case {
    const char* what;
    const char* extra;
    const char* path;
    bool installs;
  };
  const Case cases[] = {
      {"writable root", "", "C:\\", true},
      {"read-only root", "[drives]\nC.readonly = yes\n", "C:\\", false},
      {"under a file", "", "C:\\BLOCKED\\GAME", false},
  };
  for (const Case& c : cases) {
    e2e::FixtureMachine m;
    m.useSampleCd();
    std::string script = kScript;
    script.replace(script.find("installpath=C:\\TARNIX"), 21, std::string("installpath=") + c.path);
    m.writeScript(script);
    m.writeFile(m.cd() / "README.TXT", "readme");
    m.writeFile(m.cd() / "INSTALL" / "FULL.LST", "README.TXT\r\n");
    m.writeFile(m.c() / "BLOCKED", "a file, not a directory");
    m.setConfigExtra(std::string("[windows]\ndirectory =\n") + c.extra);
    // A failed run shows the error dialog at once, with no search question before it.
    const std::string failing =
        "wait 400\npress Enter\nwait 10\nsnap after\npress Enter\nwait 30\n"
        "down Ctrl\ndown Alt\npress Backspace\n";
    const auto r = m.run({}, c.installs ? Input() : failing);
    if (c.installs) {
      EXPECT_EQ(r.exitCode, 0) << c.what << r.console << r.errors;
      EXPECT_EQ(e2e::readFile(m.c() / "README.TXT"), "readme") << c.what;
      EXPECT_FALSE(fs::exists(m.c() / "16061973.cpr")) << c.what;
    } else {
      EXPECT_EQ(r.exitCode, 0) << c.what << r.console << r.errors;
      EXPECT_NE(r.console.find("Pressed the magic combination."), std::string::npos) << c.what;
      EXPECT_EQ(e2e::compareWithGolden(m.captures() / "after.png", "engine_cannot_create"), "")
          << c.what;
    }
  }
}

TEST_F(InstallE2e, MeasuringModePrintsTheSizeAndEndsWithOne) {
  m_.writeFile(m_.cd() / "BIG.LST", "DATA\\LARGE.DAT\r\n#GAME.ARC MAPS\\*.*\r\n");
  m_.writeFile(m_.cd() / "DATA" / "LARGE.DAT", std::string(3 * 1024 * 1024, 'x'));
  const auto r = m_.run({"BIG.LST"}, "");
  EXPECT_EQ(r.exitCode, 1) << r.errors;
  // 3 MiB | 24575 plus 300,000 member bytes: 3,445,727 bytes, 3 MB.
  EXPECT_EQ(r.console, "Size of this install (allocation size 24575) -> 3MEGS\n");
}

}  // namespace
