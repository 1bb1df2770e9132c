/*
 * Tests the way from a DOS program request to a finished process: telling what kind of program a
 * file is, building the emulator's argument list, laying out the environment, and running the
 * result. Most cases put files in a temporary tree, map its directories or images as drives, and
 * pass a ProgramRequest on. dosEmulatorCommand only builds the words, so its results and refusals
 * can be compared without an emulator; startProgram runs something and returns its exit code, or
 * -1 with a reason. The configuration must be complete before the drive table is made from it. The
 * last tests use a real DOSBox and are skipped where there is none.
 */
#include "machine/program_start.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "cd_image_maker.h"
#include "machine/config.h"
#include "machine/dos_path.h"
#include "temp_tree.h"

namespace machine {
namespace {

namespace fs = std::filesystem;

// The file must exist already, since permissions() throws otherwise. The mode is replaced, not
// added to: the owner may do everything, group and others may only read.
void makeExecutable(const std::string& path) {
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Content, extension and mode each matter. "#!" and ELF files are host programs only with the
// execute bit, even when called INSTALL.EXE. An .EXE needs its MZ mark to be a DOS program, while
// TINY.COM and go.bat are known by extension. The execute bit alone makes nothing a program, as
// README.TXT shows.
TEST(ProgramKindTest, DecidedByContentExtensionAndMode) {
  testing_tree::TempTree tree;
  struct Case {
    const char* name;
    const char* content;
    bool executable;
    ProgramKind kind;
  };
  // "\x7f" and "ELF" are separate literals because E is a hexadecimal digit and would otherwise be
  // read as part of the escape.
  const Case cases[] = {
      {"run.sh", "#!/bin/sh\n", true, ProgramKind::kHost},
      {"INSTALL.EXE",
       "\x7f"
       "ELF....",
       true, ProgramKind::kHost},
      {"tool",
       "\x7f"
       "ELF....",
       true, ProgramKind::kHost},
      {"tool2",
       "\x7f"
       "ELF....",
       false, ProgramKind::kNotProgram},
      {"script2", "#!/bin/sh\n", false, ProgramKind::kNotProgram},
      {"SETUP.EXE", "MZ\x90\x00", false, ProgramKind::kDos},
      {"setup.exe", "MZ\x90\x00", true, ProgramKind::kDos},
      {"FAKE.EXE", "not a program", false, ProgramKind::kNotProgram},
      {"TINY.COM", "\xb4\x4c\xcd\x21", false, ProgramKind::kDos},
      {"go.bat", "@echo off\r\n", false, ProgramKind::kDos},
      {"README.TXT", "text", true, ProgramKind::kNotProgram},
      {"EMPTY.EXE", "", false, ProgramKind::kNotProgram},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree.file(c.name, c.content);
    if (c.executable) makeExecutable(tree.path(c.name));
    EXPECT_EQ(programKind(tree.path(c.name)), c.kind);
  }
  // A path that does not exist and a directory are both answered with a kind, not with an error.
  EXPECT_EQ(programKind(tree.path("missing")), ProgramKind::kNotProgram);
  EXPECT_EQ(programKind(tree.root()), ProgramKind::kNotProgram);
}

TEST(CommandLineTest, SplitsOnBlanksAndGroupsQuotes) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  // A run of blanks separates once, and blanks at either end make no word. Quotes are taken off
  // and keep blanks inside a word; an empty pair still counts, so a "" b gives three words.
  const Case cases[] = {
      {"dosbox", {"dosbox"}},
      {"  dosbox   -conf  x.conf ", {"dosbox", "-conf", "x.conf"}},
      {"\"/opt/my emu/dosbox\" -fullscreen", {"/opt/my emu/dosbox", "-fullscreen"}},
      {"a \"\" b", {"a", "", "b"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(splitCommandLine(c.text), c.words);
  }
}

TEST(EnvironmentTest, DosVariablesAreLaidOverTheHostsButPath) {
  const std::vector<std::string> host = {"PATH=/usr/bin", "HOME=/home/u", "dos4g=loud"};
  const std::vector<std::string> dos = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "DOS4G=QUIET",
                                        "WINDIR=C:\\WINDOWS", "BROKEN"};
  EXPECT_EQ(overlayEnvironment(host, dos),
            (std::vector<std::string>{"PATH=/usr/bin", "HOME=/home/u", "COMSPEC=C:\\COMMAND.COM",
                                      "DOS4G=QUIET", "WINDIR=C:\\WINDOWS"}));
}

// C: is a writable directory and D: a read-only one that serves as the CD. Tests alter config
// first and then ask for the drives.
class ProgramStartTest : public ::testing::Test {
 protected:
  ProgramStartTest() {
    tree.dir("c/TARNIX");
    // The mixed case is matched by requests that spell it D:\SETUP or D:\setup.
    tree.dir("cd/Setup");
    config.drive('C').hostRoot = tree.path("c");
    config.drive('D').hostRoot = tree.path("cd");
    config.drive('D').readOnly = true;
    config.cdDrive = 'D';
  }
  // A new table is made from config at each call, so a change a test makes to config beforehand is
  // seen.
  DriveTable drives() const { return DriveTable(config); }

  testing_tree::TempTree tree;
  MachineConfig config;
};

TEST_F(ProgramStartTest, EmulatorCommandMountsEveryDriveAndRunsInTheDirectory) {
  // The quoted path holds a blank and must arrive as one word: the command gives three words,
  // which stand first in the list below.
  config.dosEmulator = "dosbox -conf \"/etc/my dosbox.conf\"";
  ProgramRequest request;
  request.program = "D:\\SETUP\\SETUP.EXE";
  request.directory = "D:\\setup";
  // COMSPEC and PATH are not handed on, so only WINDIR and DOS4G appear as set commands below.
  request.environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "WINDIR=C:\\WINDOWS",
                         "DOS4G=QUIET"};
  // The empty argument adds nothing to the program's line, which ends at /s.
  request.arguments = {"/s", ""};
  auto argv = dosEmulatorCommand(config, drives(), request);
  ASSERT_TRUE(argv) << argv.error().message;
  // The order of the -c commands matters: a drive must be mounted before it can be made current,
  // the directory is entered before the program starts, and exit comes last so that the emulator
  // ends with the program. The directory keeps the request's spelling, here \setup.
  const std::vector<std::string> expected = {"dosbox",
                                             "-conf",
                                             "/etc/my dosbox.conf",
                                             "-noautoexec",
                                             "-c",
                                             "mount C \"" + tree.path("c") + "\"",
                                             "-c",
                                             "mount D \"" + tree.path("cd") + "\" -t cdrom",
                                             "-c",
                                             "set WINDIR=C:\\WINDOWS",
                                             "-c",
                                             "set DOS4G=QUIET",
                                             "-c",
                                             "D:",
                                             "-c",
                                             "cd \\setup",
                                             "-c",
                                             "D:\\SETUP\\SETUP.EXE /s",
                                             "-c",
                                             "exit"};
  EXPECT_EQ(*argv, expected);
}

// The mount lines for drives C:, D: (the CD) and E:, F: as each case sets them up.
TEST_F(ProgramStartTest, ReadOnlyDrivesAndSizeLimitsReachTheEmulatorsMounts) {
  tree.file("c/TARNIX/GAME.DAT", std::string(3000, 'g'));  // two clusters of 2 KB
  tree.dir("e");
  tree.dir("f");
  struct Case {
    const char* what;
    bool cReadOnly;
    std::optional<uint64_t> cLimit;
    bool eReadOnly;
    bool fReadOnly;
    std::string cMount;  // after "mount C \"dir\""
    std::string eMount;
    std::string fMount;
  };
  // The -size numbers are bytes in a sector, sectors in a cluster, clusters in all and clusters
  // free. For 1 MB a cluster is 512 * 4 = 2048 bytes, which makes 512 clusters; GAME.DAT takes
  // two, so 510 are free. At 4096 bytes there are two clusters and none free. For 300 MB a cluster
  // is 512 * 16 = 8192 bytes, which makes 38400, and GAME.DAT takes only one. Eight sectors would
  // give 76800, more than 16 bits hold. A read-only drive gets -t cdrom and its limit is left out.
  const Case cases[] = {
      {"plain", false, std::nullopt, false, false, "", "", ""},
      {"read-only C: beside the CD", true, std::nullopt, false, false, " -t cdrom", "", ""},
      {"read-only E: and F: after the CD", false, std::nullopt, true, true, "", " -t cdrom",
       " -t cdrom"},
      {"1 MB limit", false, 1024 * 1024, false, false, " -size 512,4,512,510", "", ""},
      {"limit already passed", false, 4096, false, false, " -size 512,4,2,0", "", ""},
      {"300 MB limit", false, 300ull << 20, false, false, " -size 512,16,38400,38399", "", ""},
      {"a read-only drive has no room", true, 1024 * 1024, false, false, " -t cdrom", "", ""},
  };
  // The same config serves every case, so each round sets all the values that an earlier one may
  // have changed, the absent limit included.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config.dosEmulator = "dosbox";
    config.drive('C').readOnly = c.cReadOnly;
    config.drive('C').sizeLimitBytes = c.cLimit;
    config.drive('E').hostRoot = tree.path("e");
    config.drive('E').readOnly = c.eReadOnly;
    config.drive('F').hostRoot = tree.path("f");
    config.drive('F').readOnly = c.fReadOnly;
    ProgramRequest request;
    request.program = "C:\\TARNIX\\GAME.EXE";
    request.directory = "C:\\TARNIX";
    auto argv = dosEmulatorCommand(config, drives(), request);
    ASSERT_TRUE(argv) << argv.error().message;
    ASSERT_GE(argv->size(), 9u);
    // With a one-word emulator command, word 0 is dosbox, word 1 is -noautoexec, and then each
    // command follows its own -c. The mounts thus stand at 3, 5, 7 and 9, in the order of their
    // letters.
    EXPECT_EQ((*argv)[3], "mount C \"" + tree.path("c") + "\"" + c.cMount);
    EXPECT_EQ((*argv)[5], "mount D \"" + tree.path("cd") + "\" -t cdrom");
    EXPECT_EQ((*argv)[7], "mount E \"" + tree.path("e") + "\"" + c.eMount);
    EXPECT_EQ((*argv)[9], "mount F \"" + tree.path("f") + "\"" + c.fMount);
  }
}

// DOSBox's CD-ROM drives must follow one another; a read-only drive it could not mount so is
// refused rather than mounted writable.
TEST_F(ProgramStartTest, AReadOnlyDriveApartFromTheCdIsRefused) {
  tree.dir("f");
  config.dosEmulator = "dosbox";
  // E: is not mapped, so the read-only letters D: and F: leave a gap between them.
  config.drive('F').hostRoot = tree.path("f");
  config.drive('F').readOnly = true;
  ProgramRequest request;
  request.program = "C:\\A.EXE";
  request.directory = "C:\\";
  auto argv = dosEmulatorCommand(config, drives(), request);
  // The refusal comes while the command is being built, before any process exists.
  ASSERT_FALSE(argv);
  EXPECT_EQ(argv.error().message,
            "drives D: and F: are read-only, and the DOS emulator mounts read-only drives only as "
            "CD-ROM drives, whose letters must follow one another (five at most)");
}

// A CD image as a drive: DOSBox's imgmount, of the ISO type for an ISO and of its CD-ROM type
// for a CUE sheet, and in the same run of CD-ROM letters as a directory mounted as one.
TEST_F(ProgramStartTest, ImageDrivesAreMountedAsImagesInTheRunOfCdromLetters) {
  tree.file("iso/INSTALL.SCR", "script");
  ASSERT_EQ(testsupport::makeIso(tree.path("iso"), tree.path("cd.iso")), "");
  // The ISO is the input here, so it has to be made first. The CUE case then mounts a disc with
  // the same files.
  testsupport::writeCueBin(tree.path("cd.iso"), tree.path("cd.cue"), "cd.bin",
                           testsupport::BinKind::kMode1Raw);
  tree.dir("e");
  tree.dir("g");
  struct Case {
    const char* what;
    const char* image;                // of D:, the CD
    const char* eImage;               // null: E: is the directory e/, writable
    bool gReadOnly;                   // G:, the directory g/
    std::vector<std::string> mounts;  // D: to G:; or the refusal
  };
  const std::string iso = tree.path("cd.iso");
  const std::string cue = tree.path("cd.cue");
  const std::string e = tree.path("e");
  const std::string g = tree.path("g");
  // F: is never mapped. That does no harm while G: is writable, but in the last case G: is
  // read-only too, and D: and G: do not follow one another. Two images at D: and E: do.
  const Case cases[] = {
      {"an ISO",
       "cd.iso",
       nullptr,
       false,
       {"imgmount D \"" + iso + "\" -t iso", "mount E \"" + e + "\"", "mount G \"" + g + "\""}},
      {"a CUE sheet",
       "cd.cue",
       nullptr,
       false,
       {"imgmount D \"" + cue + "\" -t cdrom", "mount E \"" + e + "\"", "mount G \"" + g + "\""}},
      {"two images one after the other",
       "cd.iso",
       "cd.cue",
       false,
       {"imgmount D \"" + iso + "\" -t iso", "imgmount E \"" + cue + "\" -t cdrom",
        "mount G \"" + g + "\""}},
      {"a read-only directory apart from the image",
       "cd.iso",
       nullptr,
       true,
       {"drives D: and G: are read-only, and the DOS emulator mounts read-only drives only as "
        "CD-ROM drives, whose letters must follow one another (five at most)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from an empty configuration keeps an image mapped at E: by one case from staying
    // there in the next.
    config = MachineConfig();
    config.dosEmulator = "dosbox";
    config.drive('C').hostRoot = tree.path("c");
    config.cdDrive = 'D';
    // Nothing here sets readOnly for D:. Mapping an image is enough, as the refusal in the last
    // case shows by counting D: among the read-only drives.
    ASSERT_TRUE(mapDrive(config.drive('D'), tree.path(c.image)));
    ASSERT_TRUE(mapDrive(config.drive('E'), c.eImage ? tree.path(c.eImage) : e));
    config.drive('G').hostRoot = g;
    config.drive('G').readOnly = c.gReadOnly;
    ProgramRequest request;
    request.program = "D:\\SETUP.EXE";
    request.directory = "D:\\";
    auto argv = dosEmulatorCommand(config, drives(), request);
    // One entry is the text of the refusal; three entries are the mount lines of D:, E: and G:.
    if (c.mounts.size() == 1) {
      ASSERT_FALSE(argv);
      EXPECT_EQ(argv.error().message, c.mounts[0]);
      continue;
    }
    ASSERT_TRUE(argv) << argv.error().message;
    ASSERT_GE(argv->size(), 10u);
    EXPECT_EQ((*argv)[3], "mount C \"" + tree.path("c") + "\"");
    // C: stands at 3, so the other three mapped drives follow at 5, 7 and 9; the unmapped F: takes
    // no place.
    EXPECT_EQ((std::vector<std::string>{(*argv)[5], (*argv)[7], (*argv)[9]}), c.mounts);
  }
}

TEST_F(ProgramStartTest, AnImageWhosePathTheEmulatorCannotCarryIsRefused) {
  tree.file("iso/INSTALL.SCR", "script");
  // The path is put between double quotes in the imgmount command, so a quote inside it would end
  // it early.
  const std::string image = tree.path("my \"cd\".iso");
  ASSERT_EQ(testsupport::makeIso(tree.path("iso"), image), "");
  config.dosEmulator = "dosbox";
  // Mapping such an image works. Only building the command fails, and it does so even though the
  // program itself is on C:.
  ASSERT_TRUE(mapDrive(config.drive('D'), image));
  ProgramRequest request;
  request.program = "C:\\A.EXE";
  request.directory = "C:\\";
  auto argv = dosEmulatorCommand(config, drives(), request);
  ASSERT_FALSE(argv);
  EXPECT_EQ(argv.error().message,
            "the image of drive D: (" + image + ") cannot be passed to the DOS emulator");
}

// A DOS program inside the image goes to the emulator, which runs beside the image since the
// image's directories are none of the host's; a host program inside it cannot run.
TEST_F(ProgramStartTest, ProgramsInsideAnImage) {
  tree.file("iso/SETUP/SETUP.EXE", "MZ");
  tree.file("iso/SETUP/INSTALL.EXE",
            "\x7f"
            "ELF");
  // MZ at the start is not enough without a DOS extension, so this file counts as no DOS program.
  tree.file("iso/SETUP/README.TXT", "MZ");
  tree.dir("images");
  ASSERT_EQ(testsupport::makeIso(tree.path("iso"), tree.path("images/cd.iso")), "");
  tree.file("bin/fake-dosbox", "#!/bin/sh\npwd > \"" + tree.path("emulator.out") +
                                   "\"\nfor a in \"$@\"; do echo \"$a\"; done >> \"" +
                                   tree.path("emulator.out") + "\"\n");
  makeExecutable(tree.path("bin/fake-dosbox"));
  config.dosEmulator = tree.path("bin/fake-dosbox");
  ASSERT_TRUE(mapDrive(config.drive('D'), tree.path("images/cd.iso")));
  ProgramRequest request;
  request.program = "D:\\SETUP\\SETUP.EXE";
  request.directory = "D:\\SETUP";
  std::string why;
  EXPECT_EQ(startProgram(config, drives(), request, &why), 0) << why;
  const std::string out = tree.read("emulator.out");
  // The first line is the directory that holds the image. It is compared in canonical form because
  // the way to the temporary tree may lead through symbolic links.
  EXPECT_EQ(out.rfind(fs::canonical(tree.path("images")).string() + "\n", 0), 0u) << out;
  EXPECT_NE(out.find("imgmount D \"" + tree.path("images/cd.iso") + "\" -t iso\n"),
            std::string::npos)
      << out;
  // This checks the end of the list as one piece: change drive, enter the directory, run the
  // program, exit. The leading -c ties it to whole words.
  EXPECT_NE(out.find("-c\nD:\n-c\ncd \\SETUP\n-c\nD:\\SETUP\\SETUP.EXE\n-c\nexit\n"),
            std::string::npos)
      << out;

  // An emulator is configured, yet neither file goes to it: one is an ELF program and the other
  // has no DOS extension. Both give the same reason.
  for (const char* name : {"D:\\SETUP\\INSTALL.EXE", "D:\\SETUP\\README.TXT"}) {
    SCOPED_TRACE(name);
    request.program = name;
    EXPECT_EQ(startProgram(config, drives(), request, &why), -1);
    EXPECT_EQ(why, std::string(name) + " is not a DOS program, and a program inside the CD image " +
                       tree.path("images/cd.iso") + " can run only in the DOS emulator");
  }
}

TEST_F(ProgramStartTest, BatchFilesAreCalledAndTheRootIsCurrent) {
  config.dosEmulator = "dosbox";
  ProgramRequest request;
  request.program = "C:\\GO.BAT";
  request.directory = "C:\\";
  auto argv = dosEmulatorCommand(config, drives(), request);
  ASSERT_TRUE(argv) << argv.error().message;
  ASSERT_GE(argv->size(), 5u);
  // Counted from the end, exit is last, the program is third from last and the directory fifth,
  // with a -c before each. For the root the command is a bare "cd \".
  EXPECT_EQ((*argv)[argv->size() - 5], "cd \\");
  // A batch file started without call would not hand control back to the commands after it, and
  // exit would not be reached.
  EXPECT_EQ((*argv)[argv->size() - 3], "call C:\\GO.BAT");
}

TEST_F(ProgramStartTest, WhatTheEmulatorCannotCarryIsRefused) {
  struct Case {
    const char* what;
    std::string emulator;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    const char* message;
  };
  // Program and arguments become one line for the emulator's shell, where > and | redirect and a
  // line break would begin a second command. A quote in a variable is refused as well, and the
  // message then names the variable without its value. Nothing is dropped or rewritten: the whole
  // command is refused.
  const Case cases[] = {
      {"no emulator", "", {}, {}, "no DOS emulator is configured"},
      {"redirection",
       "dosbox",
       {">C:\\AUTOEXEC.BAT"},
       {},
       "the argument '>C:\\AUTOEXEC.BAT' cannot be passed to the DOS emulator"},
      {"pipe", "dosbox", {"a|b"}, {}, "the argument 'a|b' cannot be passed to the DOS emulator"},
      {"line break",
       "dosbox",
       {"a\nformat c:"},
       {},
       "the argument 'a\nformat c:' cannot be passed to the DOS emulator"},
      {"variable",
       "dosbox",
       {},
       {"X=\"q"},
       "the DOS variable X cannot be passed to the DOS emulator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config.dosEmulator = c.emulator;
    ProgramRequest request;
    request.program = "C:\\A.EXE";
    request.directory = "C:\\";
    request.arguments = c.arguments;
    request.environment = c.environment;
    auto argv = dosEmulatorCommand(config, drives(), request);
    ASSERT_FALSE(argv);
    EXPECT_EQ(argv.error().message, c.message);
  }
}

TEST_F(ProgramStartTest, AHostScriptRunsInTheMappedDirectoryWithTheDosVariables) {
  // The script ends only after the idle callback has run while it waits.
  tree.file("c/TARNIX/record.sh",
            "#!/bin/sh\nwhile [ ! -e \"$0.go\" ]; do sleep 0.01; done\npwd > \"$0.out\"\n"
            "echo \"DOS4G=$DOS4G\" >> \"$0.out\"\necho \"args=$*\" >> \"$0.out\"\nexit 7\n");
  makeExecutable(tree.path("c/TARNIX/record.sh"));
  // The script waits for this file, whose name it forms from its own path in $0. Only the idle
  // callback creates it, so the script would never end if the callback were not run during the
  // wait.
  const std::string go = tree.path("c/TARNIX/record.sh.go");
  ProgramRequest request;
  // Case differs from the host's names in both parts, so the script starts only if the path is
  // resolved through the drive table.
  request.program = "C:\\tarnix\\RECORD.SH";
  request.directory = "C:\\TARNIX";
  request.arguments = {"one", "two"};
  // DOS4G must reach the script. PATH must not replace the host's, which the script needs to find
  // sleep.
  request.environment = {"DOS4G=QUIET", "PATH=C:\\"};
  // Calling this more than once does no harm, since the file is simply written again.
  request.idle = [&go] { std::ofstream(go) << "go"; };
  std::string why;
  // The script's own exit code comes back unchanged; 7 cannot be mistaken for success or for the
  // -1 of a failed start.
  EXPECT_EQ(startProgram(config, drives(), request, &why), 7) << why;
  EXPECT_EQ(tree.read("c/TARNIX/record.sh.out"),
            fs::canonical(tree.path("c/TARNIX")).string() + "\nDOS4G=QUIET\nargs=one two\n");
}

TEST_F(ProgramStartTest, ADosProgramGoesToTheConfiguredEmulator) {
  // A stand-in emulator that records the words it was given, one a line.
  tree.file("bin/fake-dosbox", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" +
                                   tree.path("emulator.out") + "\"\n");
  makeExecutable(tree.path("bin/fake-dosbox"));
  // The host's names are Setup and setup.exe, while the request spells both in capitals.
  tree.file("cd/Setup/setup.exe", "MZ");
  config.dosEmulator = tree.path("bin/fake-dosbox");
  ProgramRequest request;
  request.program = "D:\\SETUP\\SETUP.EXE";
  request.directory = "D:\\SETUP";
  std::string why;
  EXPECT_EQ(startProgram(config, drives(), request, &why), 0) << why;
  const std::string out = tree.read("emulator.out");
  EXPECT_NE(out.find("mount D \"" + tree.path("cd") + "\" -t cdrom\n"), std::string::npos) << out;
  // The emulator is given the DOS spelling of the request, \SETUP, not the host's Setup.
  EXPECT_NE(out.find("-c\nD:\n-c\ncd \\SETUP\n"), std::string::npos) << out;
  EXPECT_NE(out.find("-c\nD:\\SETUP\\SETUP.EXE\n-c\nexit\n"), std::string::npos) << out;
}

TEST_F(ProgramStartTest, WhatCannotBeStarted) {
  tree.file("c/TARNIX/README.TXT", "text");
  tree.file("c/TARNIX/SETUP.EXE", "MZ");
  tree.file("c/TARNIX/broken.sh", "#!/nonexistent/interpreter\n");
  makeExecutable(tree.path("c/TARNIX/broken.sh"));
  struct Case {
    const char* program;
    const char* directory;
    std::string emulator;
    const char* why;
  };
  // A directory named as the program and a drive that is not mapped both read as "does not exist".
  // An emulator that is not configured and one that is not installed give different reasons with
  // the same advice. The C:\NOWHERE case has no emulator either, yet the directory is what gets
  // reported, so that check comes first.
  const Case cases[] = {
      {"C:\\TARNIX\\MISSING.EXE", "C:\\TARNIX", "", "C:\\TARNIX\\MISSING.EXE does not exist"},
      {"C:\\TARNIX", "C:\\", "", "C:\\TARNIX does not exist"},
      {"C:\\TARNIX\\README.TXT", "C:\\TARNIX", "",
       "C:\\TARNIX\\README.TXT is neither a host program nor a DOS program"},
      {"C:\\TARNIX\\SETUP.EXE", "C:\\TARNIX", "",
       "C:\\TARNIX\\SETUP.EXE is a DOS program and no DOS emulator is configured. Install DOSBox "
       "(the dosbox package), or name an emulator with \"emulator = COMMAND\" under [dos] in "
       "/etc/tarnix-test.conf"},
      {"C:\\TARNIX\\SETUP.EXE", "C:\\TARNIX", "no-such-emulator-here",
       "C:\\TARNIX\\SETUP.EXE is a DOS program and the DOS emulator 'no-such-emulator-here' is "
       "not installed. Install DOSBox (the dosbox package), or name an emulator with "
       "\"emulator = COMMAND\" under [dos] in /etc/tarnix-test.conf"},
      {"C:\\TARNIX\\SETUP.EXE", "C:\\NOWHERE", "", "the directory C:\\NOWHERE does not exist"},
      {"F:\\X.EXE", "C:\\", "", "F:\\X.EXE does not exist"},
  };
  // This name only goes into the advice on where to set the emulator; the configuration here is
  // built by hand, not loaded from it.
  config.loadedFrom = "/etc/tarnix-test.conf";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    config.dosEmulator = c.emulator;
    ProgramRequest request;
    request.program = c.program;
    request.directory = c.directory;
    std::string why;
    EXPECT_EQ(startProgram(config, drives(), request, &why), -1);
    EXPECT_EQ(why, c.why);
  }
  // This script has "#!" and the execute bit, so it passes as a host program and fails only when
  // it is started. The error is about its interpreter, which does not exist, although the message
  // names the script. It must come back as -1 with a reason, not as the exit code of a child.
  ProgramRequest broken;
  broken.program = "C:\\TARNIX\\BROKEN.SH";
  broken.directory = "C:\\TARNIX";
  std::string why;
  EXPECT_EQ(startProgram(config, drives(), broken, &why), -1);
  EXPECT_EQ(why, "cannot start " + tree.path("c/TARNIX/broken.sh") + ": No such file or directory");
}

TEST(RunHostProcessTest, ExitCodesSignalsAndAMissingDirectory) {
  testing_tree::TempTree tree;
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  EXPECT_EQ(runHostProcess({"/bin/sh", "-c", "exit 3"}, tree.root(), env, nullptr), 3);
  // A process ended by a signal gives 128 plus the signal's number, as shells do: SIGTERM is 15,
  // so the result is 143.
  EXPECT_EQ(runHostProcess({"/bin/sh", "-c", "kill -TERM $$"}, tree.root(), env, nullptr),
            128 + 15);
  std::string why;
  // The command itself could run; entering the missing directory fails first and is reported as a
  // failed start.
  EXPECT_EQ(runHostProcess({"/bin/sh", "-c", "exit 0"}, tree.path("gone"), env, nullptr, &why), -1);
  EXPECT_EQ(why, "cannot enter the directory " + tree.path("gone") + ": No such file or directory");
  // An empty command has no program to start and is refused in the same way.
  EXPECT_EQ(runHostProcess({}, tree.root(), env, nullptr, &why), -1);
}

TEST(FindExecutableTest, LooksAlongThePath) {
  testing_tree::TempTree tree;
  tree.file("a/tool", "#!/bin/sh\n");
  tree.file("b/tool", "#!/bin/sh\n");
  tree.file("b/plain", "");
  makeExecutable(tree.path("a/tool"));
  makeExecutable(tree.path("b/tool"));
  // The first directory does not exist and is passed over. Both others hold a tool, so b wins
  // because it is named before a.
  const std::string path = tree.path("none") + ":" + tree.path("b") + ":" + tree.path("a");
  EXPECT_EQ(findExecutable("tool", path), tree.path("b/tool"));
  // The file is there, but without the execute bit it does not count.
  EXPECT_EQ(findExecutable("plain", path), "");
  // A name with a slash is taken as a path of its own and needs no search path.
  EXPECT_EQ(findExecutable(tree.path("a/tool"), ""), tree.path("a/tool"));
  EXPECT_EQ(findExecutable("", path), "");
}

TEST(FindHostInstallerTest, BesideTheProgramFirstThenThePath) {
  struct Case {
    const char* name;
    std::vector<const char*> executables;  // relative to the tree; all made executable
    std::vector<const char*> plainFiles;
    bool ownDirectoryOnPath;
    const char* expected;  // relative to the tree; "" for none
  };
  // Beside the program, tarnix-install is preferred to install. The plain name install counts only
  // there, and only while that directory is not on the path; otherwise the search goes on to the
  // path, where only tarnix-install is accepted. Files without the execute bit are passed over
  // everywhere.
  const Case cases[] = {
      {"tarnix-install beside",
       {"own/tarnix-install", "own/install", "bin/tarnix-install"},
       {},
       false,
       "own/tarnix-install"},
      {"install beside, under its build name",
       {"own/install", "bin/tarnix-install"},
       {},
       false,
       "own/install"},
      {"install beside, but that directory is on the path",
       {"own/install", "bin/tarnix-install"},
       {},
       true,
       "bin/tarnix-install"},
      {"nothing beside: the path", {"bin/tarnix-install"}, {}, false, "bin/tarnix-install"},
      {"never install from the path", {"bin/install"}, {}, false, ""},
      {"a file that cannot run is no installer",
       {},
       {"own/tarnix-install", "own/install"},
       false,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own tree, so an installer left by one cannot be found by the next.
    testing_tree::TempTree tree;
    tree.dir("own");
    tree.dir("bin");
    for (const char* file : c.executables) {
      tree.file(file, "#!/bin/sh\n");
      makeExecutable(tree.path(file));
    }
    for (const char* file : c.plainFiles) tree.file(file, "#!/bin/sh\n");
    std::string path = tree.path("none") + ":" + tree.path("bin");
    // The slash at the end makes the spelling differ from the directory passed to
    // findHostInstaller, which must still know the two as the same.
    if (c.ownDirectoryOnPath) path += ":" + tree.path("own") + "/";
    const std::string expected = *c.expected ? tree.path(c.expected) : "";
    EXPECT_EQ(findHostInstaller(tree.path("own"), path), expected);
  }
  EXPECT_EQ(findHostInstaller("", ""), "");
}

// The DOSBox on the PATH, or empty where there is none.
std::string installedDosbox() {
  const char* path = std::getenv("PATH");
  // getenv gives null for an unset variable, and a string must not be built from null.
  return findExecutable("dosbox", path == nullptr ? "" : path);
}

// Starts the request in the real emulator with HOME (where DOSBox keeps its settings) in the
// test's tree and SDL drawing and playing nowhere, then gives the test's environment back.
int startInEmulator(const MachineConfig& config, const ProgramRequest& request,
                    const std::string& home, std::string* why) {
  const char* oldHome = std::getenv("HOME");
  // The value is copied because the setenv below may overwrite or free the memory that getenv
  // pointed to. An unset HOME is kept apart from an empty one, so that it can be unset again
  // afterwards.
  const std::optional<std::string> savedHome =
      oldHome == nullptr ? std::nullopt : std::optional<std::string>(oldHome);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The host's variables are passed on to the child, so the changed ones must be in place during
  // this call, which returns only when the emulator has ended.
  const int code = startProgram(config, DriveTable(config), request, why);
  if (savedHome) {
    ::setenv("HOME", savedHome->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  ::unsetenv("SDL_VIDEODRIVER");
  ::unsetenv("SDL_AUDIODRIVER");
  return code;
}

// The real emulator with the CD an ISO image: a batch file inside it runs from the mounted
// image, reads a file of the image and writes to C:, and the image cannot be written.
TEST(DosboxTest, ABatchFileRunsFromAnIsoImage) {
  const std::string dosbox = installedDosbox();
  if (dosbox.empty()) GTEST_SKIP() << "dosbox is not installed";
  testing_tree::TempTree tree;
  tree.dir("c/GAME");
  tree.dir("home");
  tree.file("iso/DATA/HELLO.TXT", "from the image\r\n");
  // The lines run in this order: copy a file out of the image, record the current directory, try
  // to write to the image, and list the image last, so that a file written by the line before
  // would show.
  tree.file("iso/GO.BAT",
            "copy D:\\DATA\\HELLO.TXT C:\\GAME\\HELLO.TXT\r\ncd > C:\\GAME\\CWD.TXT\r\n"
            "echo new > D:\\NEW.TXT\r\ndir D:\\ > C:\\GAME\\DIR.TXT\r\n");
  ASSERT_EQ(testsupport::makeIso(tree.path("iso"), tree.path("cd.iso")), "");
  MachineConfig config;
  config.drive('C').hostRoot = tree.path("c");
  ASSERT_TRUE(mapDrive(config.drive('D'), tree.path("cd.iso")));
  config.cdDrive = 'D';
  // The command is split at blanks later on, so -conf and the path of the settings file reach the
  // emulator as two words.
  config.dosEmulator =
      dosbox + " -conf " TARNIX_TEST_SOURCE_DIR "/tests/journey/fixtures/dosbox.conf";
  ProgramRequest request;
  request.program = "D:\\GO.BAT";
  request.directory = "D:\\";
  std::string why;
  const int code = startInEmulator(config, request, tree.path("home"), &why);
  EXPECT_EQ(code, 0) << why;
  EXPECT_EQ(tree.read("c/GAME/HELLO.TXT"), "from the image\r\n");
  // The batch file starts in the root of the image's drive, and DOS ends the line with a carriage
  // return and a line feed.
  EXPECT_EQ(tree.read("c/GAME/CWD.TXT"), "D:\\\r\n");
  const std::string dir = tree.read("c/GAME/DIR.TXT");
  // DIR pads the name to eight columns and sets the extension apart by one more: GO, six blanks of
  // padding, one blank, BAT.
  EXPECT_NE(dir.find("GO       BAT"), std::string::npos) << dir;
  EXPECT_EQ(dir.find("NEW"), std::string::npos) << dir;
}

}  // namespace
}  // namespace machine

namespace machine {
namespace {

// The real emulator, when this machine has it: a batch file on the CD runs in C:\GAME with the
// DOS variables set. Its window goes to SDL's dummy driver and its settings file to a temporary
// home, so the run leaves nothing behind.
TEST(DosboxTest, ABatchFileRunsInTheEmulator) {
  const std::string dosbox = installedDosbox();
  if (dosbox.empty()) GTEST_SKIP() << "dosbox is not installed";
  testing_tree::TempTree tree;
  tree.dir("c/GAME");
  tree.dir("home");
  // %DOS4G% is expanded inside the emulator, so OUT.TXT proves that the set command ran before the
  // batch file.
  tree.file("cd/GO.BAT", "echo %DOS4G% > C:\\GAME\\OUT.TXT\r\ncd > C:\\GAME\\CWD.TXT\r\n");
  MachineConfig config;
  config.drive('C').hostRoot = tree.path("c");
  config.drive('D').hostRoot = tree.path("cd");
  config.drive('D').readOnly = true;
  config.cdDrive = 'D';
  config.dosEmulator = dosbox;
  ProgramRequest request;
  request.program = "D:\\GO.BAT";
  // The program is on D: but the current directory is on C:, so CWD.TXT shows which of the two the
  // emulator was told to enter.
  request.directory = "C:\\GAME";
  request.environment = {"DOS4G=QUIET", "COMSPEC=C:\\COMMAND.COM", "PATH=C:\\"};
  std::string why;
  const int code = startInEmulator(config, request, tree.path("home"), &why);
  EXPECT_EQ(code, 0) << why;
  EXPECT_EQ(tree.read("c/GAME/OUT.TXT"), "QUIET\r\n");
  EXPECT_EQ(tree.read("c/GAME/CWD.TXT"), "C:\\GAME\r\n");
}

// A read-only C: stays unwritten in the real emulator, and a drive with a size limit reports
// the room the limit leaves.
TEST(DosboxTest, AReadOnlyDriveStaysUnwrittenAndALimitShowsItsRoom) {
  const std::string dosbox = installedDosbox();
  if (dosbox.empty()) GTEST_SKIP() << "dosbox is not installed";
  testing_tree::TempTree tree;
  tree.file("c/OLD.TXT", "old\r\n");
  tree.dir("e");
  tree.dir("home");
  // C: is written to in three ways: a new file, an existing file and a new directory. The listing
  // of E: comes last and goes to E: itself, which is writable and so can carry the result out.
  tree.file("cd/GO.BAT",
            "echo new > C:\\NEW.TXT\r\necho new > C:\\OLD.TXT\r\nmd C:\\SUB\r\n"
            "dir E:\\ > E:\\DIR.TXT\r\n");
  MachineConfig config;
  config.drive('C').hostRoot = tree.path("c");
  // C: and the CD at D: are neighbours, so both can be mounted as CD-ROM drives.
  config.drive('C').readOnly = true;
  config.drive('D').hostRoot = tree.path("cd");
  config.drive('D').readOnly = true;
  config.drive('E').hostRoot = tree.path("e");
  config.drive('E').sizeLimitBytes = 1024 * 1024;
  config.cdDrive = 'D';
  config.dosEmulator =
      dosbox + " -conf " TARNIX_TEST_SOURCE_DIR "/tests/journey/fixtures/dosbox.conf";
  ProgramRequest request;
  request.program = "D:\\GO.BAT";
  request.directory = "D:\\";
  std::string why;
  const int code = startInEmulator(config, request, tree.path("home"), &why);
  // The refused writes do not end the batch file or change the exit code, so the files on the host
  // have to be checked one by one.
  EXPECT_EQ(code, 0) << why;
  EXPECT_FALSE(std::filesystem::exists(tree.path("c/NEW.TXT")));
  EXPECT_FALSE(std::filesystem::exists(tree.path("c/SUB")));
  EXPECT_EQ(tree.read("c/OLD.TXT"), "old\r\n");
  // The room is worked out before the emulator starts, while e/ is still empty: 512 clusters of 4
  // sectors of 512 bytes are all free, which makes 1,048,576 bytes.
  EXPECT_NE(tree.read("e/DIR.TXT").find("1,048,576 Bytes free"), std::string::npos)
      << tree.read("e/DIR.TXT");
}

}  // namespace
}  // namespace machine
