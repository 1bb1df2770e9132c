#pragma once

// The fixture CD of the engine's end-to-end runs: the sample CD's art with a script, file lists,
// plain files and a data archive of its own, and the helpers that build them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "e2e_harness.h"

namespace engine_e2e {

namespace fs = std::filesystem;

inline constexpr const char* kScript = R"(datafiles=INSTALL\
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
#dialog scanningDialog2
84
#C 001 All local disks will be searched.
#B OK 1
#enddialog
#dialog scanningDialog3
84
#C 001 Cold Meridian was found.
#B OK 1
#enddialog
#dialog scanningDialog4
84
#C 001 Cold Meridian was not found.
#B OK 1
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
inline constexpr PlainFile kPlainFiles[] = {
    {"README.TXT", 1500},       {"DATA/EMPTY.DAT", 0},      {"DATA/SOUND.DAT", 40000},
    {"DATA/LARGE.DAT", 600000}, {"DATA/BLOCK.DAT", 262144}, {"DATA/SECRET.DAT", 10},
};

// The size of the installer's copy blocks and of an archive member's chunks.
inline constexpr std::size_t kBlockBytes = 262144;

inline std::string Bytes(std::size_t size, uint32_t seed) {
  return e2e::gameBytes(size, seed);
}

// Runs a tool of the build (args[0]) and gives its exit code, -1 when it did not start or did
// not end by itself. What the tool prints goes on to the test's own output, for its log.
inline int RunTool(const std::vector<std::string>& args) {
  testsupport::ChildRun child;
  child.program = args.at(0);
  child.args.assign(args.begin() + 1, args.end());
  const testsupport::ChildResult ran = testsupport::runChild(child);
  std::cout << ran.out << std::flush;
  std::cerr << ran.err << ran.startError << std::flush;
  return ran.exited ? ran.exitCode : -1;
}

// The script with one text replaced; the test fails when the text is not in it.
inline std::string ScriptWith(const std::string& from, const std::string& to) {
  std::string script = kScript;
  const std::size_t at = script.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) script.replace(at, from.size(), to);
  return script;
}

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_.useSampleCd();
    // Only the art of the sample CD: its own game data would join the fixture's "DATA\*.DAT".
    fs::remove_all(m_.cd() / "DATA");
    m_.writeScript(kScript);
    for (std::size_t i = 0; i < std::size(kPlainFiles); ++i) {
      m_.writeFile(m_.cd() / kPlainFiles[i].name, Bytes(kPlainFiles[i].size, uint32_t(i + 1)));
    }
    m_.writeFile(m_.cd() / "INSTALL" / "FULL.LST",
                 "~SAVE\r\n!SECRET.DAT\r\nREADME.TXT\r\nDATA\\*.DAT DATA\\\r\n"
                 "#GAME.ARC *.* x\r\n#GAME.ARC MAPS\\*.*\r\n");
    m_.writeFile(m_.cd() / "INSTALL" / "SMALL.LST", "README.TXT\r\n");
    // The archive's tree: the root becomes directory ".", MAPS its own directory.
    members_ = {{"INTRO.TXT", Bytes(3000, 11)},
                {"EXACT.BIN", Bytes(262144, 12)},
                {"MAPS/LEVEL1.MAP", Bytes(300000, 13)},
                {"MAPS/LEVEL2.MAP", Bytes(0, 14)}};
    MakeArchive("GAME.ARC", members_);
    fs::create_directories(m_.c() / "WINDOWS" / "DESKTOP");
    m_.setConfigExtra("[windows]\ndirectory = C:\\WINDOWS\n");
  }

  // Builds the archive NAME on the CD from the members, through the publisher's tool.
  void MakeArchive(const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& members) {
    const fs::path tree = m_.root() / ("tree-" + name);
    for (const auto& [member, bytes] : members) m_.writeFile(tree / member, bytes);
    const fs::path arctool = e2e::binaryDir() / "tools" / "arctool" / "arctool";
    ASSERT_TRUE(fs::exists(arctool)) << arctool;
    ASSERT_EQ(RunTool({arctool.string(), "create", tree.string(), (m_.cd() / name).string()}), 0);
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

}  // namespace engine_e2e
