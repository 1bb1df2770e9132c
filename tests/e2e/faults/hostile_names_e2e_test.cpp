// Names from the CD and from the disk that try to leave the directory they belong to or name a
// drive root: archive members, archive directories, file-list lines and settings-file values.
// Each is refused with a message that names it, and nothing outside the destination changes.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "fault_fixture.h"

namespace {

using faults::FaultMachine;
namespace fs = std::filesystem;

// The step from one member entry to the next. The name field starts 8 bytes into an entry and
// takes 13, so bytes 8 to 20 are the ones rewritten here and the rest of the entry stays as it
// was.
constexpr std::size_t kEntryBytes = 25;
// Both the step between directory names and the size of the field, so a new name may overwrite its
// whole slot without touching the next one.
constexpr std::size_t kDirectoryNameBytes = 60;

// Reads four bytes starting at `at` with no bounds check, so the caller must keep `at + 4` within
// the string.
uint32_t Word(const std::string& bytes, std::size_t at) {
  return base::readLe32(reinterpret_cast<const uint8_t*>(bytes.data() + at));
}

// Puts `name` with its terminating zero into a fixed field of the archive.
void PutName(std::string& bytes, std::size_t at, std::size_t fieldBytes, const std::string& name) {
  // Clearing the whole field first removes the tail of a longer old name and supplies the
  // terminating zero. The name must therefore be at least one byte shorter than the field:
  // `..\EVIL.EXE` has 11 characters and fits the 13 of a member. Nothing is inserted, so the
  // offsets stored in the archive stay valid.
  std::memset(bytes.data() + at, 0, fieldBytes);
  std::memcpy(bytes.data() + at, name.data(), name.size());
}

// The entry of a member and the directory name of an index in GAME.ARC.
std::size_t EntryOf(const std::string& bytes, const std::string& member) {
  // The word at 0 is the offset of the first entry and the word at 4 that of the directory names,
  // which also ends the entry table.
  for (std::size_t at = Word(bytes, 0); at < Word(bytes, 4); at += kEntryBytes) {
    // `c_str()` makes the comparison stop at the zero inside the field, so the whole stored name
    // has to match, not just its beginning.
    if (std::string(bytes.c_str() + at + 8) == member) return at;
  }
  // This marks the test as failed but does not leave the function, so an offset still has to be
  // returned; the first entry's serves, and the case runs on although it has already failed.
  ADD_FAILURE() << "no member " << member;
  return Word(bytes, 0);
}
// The names lie back to back, so index 1 is 60 bytes after the offset held in the word at 4.
std::size_t DirectoryName(const std::string& bytes, std::size_t index) {
  return Word(bytes, 4) + index * kDirectoryNameBytes;
}

// One spoiled input and the refusal expected for it. `spoil` runs on a machine made for that case
// alone, and `message` has to appear somewhere in the console text, line ends included.
struct Case {
  const char* what;
  std::function<void(FaultMachine&)> spoil;
  int exitCode;
  std::string message;
  // Whether the name is refused while the installation is measured, before any write.
  bool beforeAnyWrite;
};

void RunRefused(const Case& c) {
  SCOPED_TRACE(c.what);
  FaultMachine m;
  c.spoil(m);
  // Comes after `spoil`, which may have rewritten files on the CD, so that it works on their final
  // state.
  m.stampCd();
  std::vector<std::string> outside;
  // The third argument lists the paths that may change. With an empty list a change inside the
  // destination counts as outside too, which is how a refusal before any write is checked.
  const auto r = m.runWatched(
      {}, faults::InstallInput(),
      c.beforeAnyWrite ? std::vector<std::string>{} : faults::kDestinationOnly, outside);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.console << r.errors;
  EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
  EXPECT_EQ(outside, std::vector<std::string>{});
}

// Returns the change instead of making it, since the machine does not exist until `RunRefused`
// creates it. The name is captured by copy because the parameter is gone by then; `member` is
// captured as a pointer, so it has to outlive the call, as a string literal does.
std::function<void(FaultMachine&)> Member(const char* member, std::string name) {
  return [=](FaultMachine& m) {
    std::string bytes = e2e::readFile(m.archive());
    PutName(bytes, EntryOf(bytes, member) + 8, 13, name);
    m.writeFile(m.archive(), bytes);
  };
}
// Directory 1 of GAME.ARC is MAPS.
std::function<void(FaultMachine&)> MapsDirectory(std::string name) {
  return [=](FaultMachine& m) {
    std::string bytes = e2e::readFile(m.archive());
    PutName(bytes, DirectoryName(bytes, 1), kDirectoryNameBytes, name);
    m.writeFile(m.archive(), bytes);
  };
}

// Two kinds of refusal meet here: names found while measuring end with code 1 and an `ARCHIVE:`
// line closed by CR LF, while the three dots get through that stage and end with 255 and an
// `ERROR:` line closed by LF alone.
TEST(HostileNamesE2e, ArchiveMembersAndDirectories) {
  const Case cases[] = {
      {"a member that climbs out", Member("INTRO.TXT", "..\\EVIL.EXE"), 1,
       "ARCHIVE: GAME.ARC: member name \"..\\EVIL.EXE\" would leave the target directory\r\n",
       true},
      {"a member on a drive", Member("INTRO.TXT", "C:EVIL.EXE"), 1,
       "ARCHIVE: GAME.ARC: member name \"C:EVIL.EXE\" would leave the target directory\r\n", true},
      {"a member at the root", Member("INTRO.TXT", "\\EVIL.EXE"), 1,
       "ARCHIVE: GAME.ARC: member name \"\\EVIL.EXE\" would leave the target directory\r\n", true},
      {"a directory that climbs out", MapsDirectory(".."), 1,
       "ARCHIVE: GAME.ARC: directory name \"..\" would leave the target directory\r\n", true},
      {"a directory naming a drive root", MapsDirectory("C:\\"), 1,
       "ARCHIVE: GAME.ARC: directory name \"C:\\\" would leave the target directory\r\n", true},
      {"a directory naming the Windows directory", MapsDirectory("\\WINDOWS"), 1,
       "ARCHIVE: GAME.ARC: directory name \"\\WINDOWS\" would leave the target directory\r\n",
       true},
      // Windows 95 reads three dots as two levels up; such a member is refused as the
      // installer comes to it.
      {"a member of three dots", Member("INTRO.TXT", "..."), 255,
       "\n\aERROR: The archive GAME.ARC names \"...\", which lies outside the destination "
       "C:\\TARNIX.\n",
       false},
  };
  for (const Case& c : cases) RunRefused(c);
}

// The spoiled line is added after the regular list, so earlier lines may already have been carried
// out when it is refused. Changes within the destination are therefore allowed.
TEST(HostileNamesE2e, FileListLines) {
  auto line = [](std::string text) {
    return [=](FaultMachine& m) {
      m.writeFile(m.cd() / "INSTALL" / "FULL.LST", faults::kFullList + text + "\r\n");
    };
  };
  const std::string list = "INSTALL\\FULL.LST";
  // The messages quote the target without the list's own syntax: `~..\OUTSIDE` is reported as
  // `..\OUTSIDE`, and `..\*.*` on an archive line as `..`.
  const Case cases[] = {
      {"a directory line that climbs out", line("~..\\OUTSIDE"), 255,
       "\n\aERROR: The directory line of " + list +
           " names \"..\\OUTSIDE\", which lies outside the destination C:\\TARNIX.\n",
       false},
      {"a directory line naming a drive root", line("~C:\\"), 255,
       "\n\aERROR: The directory line of " + list +
           " names \"C:\\\", which lies outside the destination C:\\TARNIX.\n",
       false},
      {"a plain line into a parent", line("README.TXT ..\\..\\"), 255,
       "\n\aERROR: The file-list line for README.TXT names \"..\\..\\\", which lies outside the "
       "destination C:\\TARNIX.\n",
       false},
      {"a plain line into a drive root", line("README.TXT C:\\"), 255,
       "\n\aERROR: The file-list line for README.TXT names \"C:\\\", which lies outside the "
       "destination C:\\TARNIX.\n",
       false},
      {"an archive line into a parent", line("#GAME.ARC ..\\*.*"), 255,
       "\n\aERROR: The archive line for GAME.ARC names \"..\", which lies outside the "
       "destination C:\\TARNIX.\n",
       false},
      {"an archive line into three dots", line("#GAME.ARC ...\\*.*"), 255,
       "\n\aERROR: The archive line for GAME.ARC names \"...\", which lies outside the "
       "destination C:\\TARNIX.\n",
       false},
  };
  for (const Case& c : cases) RunRefused(c);
}

// Values from the settings file are refused before any write, so here even the destination must
// stay unchanged.
TEST(HostileNamesE2e, SettingsFileValues) {
  auto settings = [](std::string line) {
    return [=](FaultMachine& m) {
      // The tested line follows a valid `sourcepath`. In the last case the key thus appears twice,
      // and the expected message quotes the second value.
      m.writeFile(m.cd() / "TARNIX.CFG",
                  "\r\n[tarnix]\r\nsourcepath=d:\\\r\n" + line + "\r\ninstalltype=full\r\n");
    };
  };
  const Case cases[] = {
      {"an install path that climbs out", settings("installpath=C:\\TARNIX\\..\\WINDOWS"), 255,
       "\n\aERROR: The settings file TARNIX.CFG gives installpath the value "
       "C:\\TARNIX\\..\\WINDOWS, which leads out of the directory it names.\n",
       true},
      {"an install path naming a drive root", settings("installpath=C:\\"), 255,
       "\n\aERROR: The settings file TARNIX.CFG gives installpath the value C:\\, which is the "
       "root of a drive.\n",
       true},
      {"a source that climbs out", settings("sourcepath=d:\\..\\..\\"), 255,
       "\n\aERROR: The settings file TARNIX.CFG gives sourcepath the value d:\\..\\..\\, which "
       "leads out of the directory it names.\n",
       true},
  };
  for (const Case& c : cases) RunRefused(c);
}

// The names the script gives the files the installer writes into the game directory.
TEST(HostileNamesE2e, TheSettingsFileNameInTheScript) {
  auto named = [](std::string name) {
    return [=](FaultMachine& m) {
      std::string script = faults::kSettings;
      const std::string setting = "outp_file=TARNIX.CFG";
      // The setting must occur in the script exactly as spelled above; otherwise `find` gives
      // `npos` and `replace` throws.
      script.replace(script.find(setting), setting.size(), "outp_file=" + name);
      m.writeScript(script);
    };
  };
  // Both names point to the same place, once by climbing out of `C:\TARNIX` and once by a full
  // path, so a check for `..` alone would not pass both cases.
  const Case cases[] = {
      {"a parent directory", named("..\\OTHER\\NOTES.TXT"), 255,
       "\n\aERROR: The setting outp_file= names \"..\\OTHER\\NOTES.TXT\", which lies outside the "
       "destination C:\\TARNIX.\n",
       false},
      {"a drive", named("C:\\OTHER\\NOTES.TXT"), 255,
       "\n\aERROR: The setting outp_file= names \"C:\\OTHER\\NOTES.TXT\", which lies outside the "
       "destination C:\\TARNIX.\n",
       false},
  };
  for (const Case& c : cases) RunRefused(c);
}

}  // namespace
