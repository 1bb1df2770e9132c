// The game's files on the sample CD: the file lists and what they name, the sizes of the install
// types, the data archive, the PIFs, the DOS programs and the demo videos, each read with a
// reader of its own rather than with the code that made it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "cd_support.h"
#include "engine/pif.h"
#include "fonttool/font.h"
#include "launcher/pif.h"
#include "tool_run.h"

namespace {

using namespace cdtest;

std::vector<uint8_t> bytesOf(const fs::path& p) {
  const std::string s = tooltest::slurp(p);
  return std::vector<uint8_t>(s.begin(), s.end());
}

struct InstallType {
  std::string name, title, list;
  int megabytes = 0;
};

// "#type " name, then three fields each after blanks and one introducer character.
std::vector<InstallType> installTypes() {
  std::vector<InstallType> types;
  for (const std::string& l : scriptLines()) {
    if (!startsWithNoCase(l, "#type ")) continue;
    std::istringstream f(l.substr(6));
    InstallType t;
    std::string title, list, size;
    // Blanks separate the fields, so a title or list name cannot contain one. The first character
    // of the last three is dropped below whatever it is: a size field of "=12" gives 12.
    f >> t.name >> title >> list >> size;
    EXPECT_GT(size.size(), 1u) << l;
    // Checking the last field covers the others: if a word is missing, size is the one left empty.
    // The substr(1) calls below would throw on an empty title or list.
    if (size.size() < 2) continue;
    t.title = title.substr(1);
    t.list = list.substr(1);
    t.megabytes = std::atoi(size.c_str() + 1);
    types.push_back(t);
  }
  return types;
}

struct Member {
  std::string directory, name;
  uint32_t size = 0;
};

// The archive's entry and directory tables, read straight from the file.
std::vector<Member> archiveMembers(const fs::path& path) {
  const std::vector<uint8_t> a = bytesOf(path);
  std::vector<Member> out;
  if (a.size() < 8) {
    ADD_FAILURE() << path << " is too short";
    return out;
  }
  // The file opens with two little-endian offsets: the entry table, then the directory table,
  // which follows it directly. The entries thus fill the space between, at 25 bytes each; offsets
  // of 1000 and 1050 mean two entries.
  const uint32_t e = base::readLe32(a.data()), d = base::readLe32(a.data() + 4);
  // The order matters: d < e is ruled out first, as the unsigned difference would otherwise wrap
  // to a huge number.
  if (d < e || d > a.size() || (d - e) % 25 != 0) {
    ADD_FAILURE() << path << ": tables at " << e << " and " << d;
    return out;
  }
  std::vector<std::pair<uint32_t, Member>> entries;
  // The number of directories is not read but counted: one for directory 0, plus one at each
  // change of directory number. Entries numbered 0, 0, 1, 1, 2 give 3. This holds only if the
  // entries are grouped by directory.
  uint32_t previous = 0, names = 1;
  for (uint32_t at = e; at < d; at += 25) {
    Member m;
    m.size = base::readLe32(a.data() + at);
    const uint32_t dir = base::readLe32(a.data() + at + 4);
    // Copying the 13 bytes first and then cutting at the first zero keeps a name that fills its
    // whole field from running into the next one.
    m.name = std::string(reinterpret_cast<const char*>(a.data() + at + 8), 13).c_str();
    if (dir != previous) ++names;
    previous = dir;
    entries.push_back({dir, m});
  }
  // Checked before any directory record is read. Each takes 60 bytes, and the loop below relies on
  // all `names` of them lying inside the file.
  if (d + names * 60 > a.size()) {
    ADD_FAILURE() << path << ": the directory table runs past the end";
    return out;
  }
  for (auto& [dir, m] : entries) {
    // Keeps the read within the table just checked. Entries numbered 0 and 2 count as two
    // directories, so number 2 is reported and left out while the other members are still
    // returned.
    if (dir >= names) {
      ADD_FAILURE() << m.name << " names directory " << dir << " of " << names;
      continue;
    }
    m.directory = std::string(reinterpret_cast<const char*>(a.data() + d + dir * 60), 60).c_str();
    out.push_back(m);
  }
  return out;
}

std::vector<std::string> listLines(const InstallType& t) {
  // The script gives the folder of the lists once, under "datafiles=", and each type only the file
  // name. A missing list is reported here and comes back as no lines, which the caller's own check
  // then stops on.
  const auto path = findOnCd(value(scriptLines(), "datafiles=") + t.list);
  EXPECT_TRUE(path.has_value()) << t.list;
  return path ? crlfLines(tooltest::slurp(*path)) : std::vector<std::string>{};
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(CdFiles, FileListsUseEveryKindOfLineAndNameWhatIsOnTheCd) {
  const auto types = installTypes();
  ASSERT_GE(types.size(), 2u);
  std::set<char> kinds;
  for (const InstallType& t : types) {
    SCOPED_TRACE("list " + t.list);
    const auto lines = listLines(t);
    ASSERT_FALSE(lines.empty());
    std::set<std::string> excluded, copied;
    for (const std::string& l : lines) {
      ASSERT_FALSE(l.empty()) << "an empty line is skipped, so it only hides mistakes";
      // Any other first character makes a plain copy line, recorded as 'p'. The set is gathered
      // over all types, so a single list need not use each kind.
      kinds.insert(l[0] == '~' || l[0] == '!' || l[0] == '#' ? l[0] : 'p');
      const auto w = words(l);
      if (l[0] == '!') {
        // Only noted here and compared after the loop, because an exclusion may stand before the
        // line that copies the file. Names are lowered on both sides.
        excluded.insert(lower(l.substr(1)));
      } else if (l[0] == '#') {
        ASSERT_GE(w.size(), 2u) << l;
        const auto archive = findOnCd(w[0].substr(1));
        ASSERT_TRUE(archive.has_value()) << l;
        const auto slash = w[1].find('\\');
        // The part before the backslash is the archive directory; a selection without one means
        // the root, which the archive calls ".". For example "MAPS\*.*" selects from MAPS.
        const std::string dir = slash == std::string::npos ? "." : w[1].substr(0, slash);
        int selected = 0;
        for (const Member& m : archiveMembers(*archive))
          selected += lower(m.directory) == lower(dir) ? 1 : 0;
        EXPECT_GT(selected, 0) << l << " selects no member";
      } else if (l[0] != '~') {
        const auto found = matchOnCd(w[0]);
        EXPECT_FALSE(found.empty()) << l << " matches nothing on the CD";
        // Only the file name is kept, without its folder, to match the bare names on the exclusion
        // lines.
        for (const auto& f : found) copied.insert(lower(f.filename().string()));
      }
    }
    for (const std::string& name : excluded)
      EXPECT_TRUE(copied.count(name)) << "!" << name << " keeps out a file no line copies";
  }
  EXPECT_EQ(kinds, (std::set<char>{'~', '!', '#', 'p'}));
}

TEST(CdFiles, TypeSizesCoverWhatTheirListsMeasure) {
#ifndef INSTALL_PATH
  GTEST_SKIP() << "install is not part of this build";
#else
  tooltest::ScratchDir dir("cd-measure");
  const fs::path config = dir.path() / "machine.conf";
  {
    // The stream lives in a block of its own so that the file is flushed and closed before the
    // installer reads it. Drive C is an empty scratch folder and drive D the CD image.
    std::ofstream out(config);
    out << "[drives]\nC = " << (dir.path() / "c").string() << "\nD = " << imageRoot().string()
        << "\ncd = D\n[windows]\ndirectory =\n";
  }
  fs::create_directories(dir.path() / "c");
  std::set<int> sizes;
  for (const InstallType& t : installTypes()) {
    SCOPED_TRACE(t.name);
    const auto r = tooltest::run("env",
                                 {"TARNIX_PC=headless", "TARNIX_CONFIG=" + config.string(),
                                  INSTALL_PATH, value(scriptLines(), "datafiles=") + t.list},
                                 dir.path());
    // Exit code 1 is the expected end of a run that is given only a list. The size is taken from
    // its output, so that is shown when the check fails.
    ASSERT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::string lead = "Size of this install (allocation size 24575) -> ";
    const auto at = r.out.find(lead);
    ASSERT_NE(at, std::string::npos) << r.out;
    // atoi() stops at the first character that is not a digit. A reading of 41 can stand for
    // anything up to just under 42, so the type has to promise at least 42.
    const int measured = std::atoi(r.out.c_str() + at + lead.size());
    // The measure is cut to whole megabytes: the type must hold the next one up.
    EXPECT_GE(t.megabytes, measured + 1) << r.out;
    EXPECT_GT(t.megabytes, 0);
    sizes.insert(t.megabytes);
  }
  // Equal sizes collapse in the set, so two types of the same size make it smaller than the list
  // of types.
  EXPECT_EQ(sizes.size(), installTypes().size()) << "the types differ in size";
#endif
}

TEST(CdFiles, TheArchiveVerifiesAndHasMembersInTheRootAndInADirectory) {
  const auto archive = findOnCd("DATA\\TARNIX.ARC");
  ASSERT_TRUE(archive.has_value());
  tooltest::ScratchDir dir("cd-archive");
  // The tool checks the archive with its own reader, while archiveMembers() below reads the tables
  // independently of it.
  const auto r = tooltest::run(ARCTOOL_PATH, {"verify", archive->string()}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const auto members = archiveMembers(*archive);
  std::set<std::string> dirs;
  bool whole_chunk = false;
  for (const Member& m : members) {
    dirs.insert(m.directory);
    whole_chunk = whole_chunk || m.size == 262144;
  }
  EXPECT_TRUE(dirs.count(".")) << "members for the destination's root";
  EXPECT_GE(dirs.size(), 2u) << "members of a directory of their own";
  EXPECT_TRUE(whole_chunk) << "a member of exactly one chunk, which ends with an empty chunk";
}

TEST(CdFiles, PlainDataFilesOfSeveralSizes) {
  std::vector<uintmax_t> sizes;
  for (const fs::path& f : matchOnCd("DATA\\*.DAT")) sizes.push_back(fs::file_size(f));
  // Has to stop the test here, since min_element() on an empty list gives an iterator that must
  // not be dereferenced.
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(*std::min_element(sizes.begin(), sizes.end()), 0u);
  EXPECT_GT(*std::max_element(sizes.begin(), sizes.end()), 262144u) << "more than one block";
}

TEST(CdFiles, PifsStartTheirProgramsAndKeepTheInstallersTemplate) {
  struct Case {
    const char* file;
    const char* program;
    const char* directory;
    const char* icon;
  };
  const Case cases[] = {
      {"INSTALL.PIF", "D:\\INSTALL.EXE", "D:\\", "D:\\TARNIX.ICO"},
      {"GAME\\INSTALL.PIF", "D:\\INSTALL.EXE", "D:\\", "D:\\TARNIX.ICO"},
      {"GAME\\SETUP.PIF", "C:\\TARNIX\\SETUP.EXE", "C:\\TARNIX", "C:\\TARNIX\\tarnix.ico"},
  };
  const PifImage& reference = pifTemplate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto path = findOnCd(c.file);
    ASSERT_TRUE(path.has_value());
    const auto bytes = bytesOf(*path);
    // The fixed size comes first because the icon path and the byte-by-byte comparison below index
    // straight into the file.
    ASSERT_EQ(bytes.size(), kPifBytes);
    const auto pif = launcher::readPif(bytes, c.file);
    ASSERT_TRUE(pif.ok()) << pif.error().message;
    EXPECT_EQ(pif->program, c.program);
    EXPECT_EQ(pif->startupDirectory, c.directory);
    EXPECT_EQ(pif->parameters, "");
    // The icon path is taken from its field directly, up to the first zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[kPifIconOffset])), c.icon);
    // Apart from the three paths every byte is the one the installer writes for the game.
    auto inField = [](std::size_t at) {
      return (at >= kPifProgramOffset && at < kPifProgramOffset + kPifProgramField) ||
             (at >= kPifStartDirectoryOffset &&
              at < kPifStartDirectoryOffset + kPifStartDirectoryField) ||
             (at >= kPifIconOffset && at < kPifIconOffset + kPifIconField);
    };
    // The three path fields are skipped whole, so what follows a path's closing zero within its
    // field is not compared either. The first byte that differs ends the test.
    for (std::size_t at = 0; at < kPifBytes; ++at) {
      if (!inField(at)) {
        ASSERT_EQ(bytes[at], reference[at]) << "byte " << at;
      }
    }
  }
  const auto the_game = findOnCd("GAME\\TARNIX.EXE");
  EXPECT_TRUE(the_game.has_value()) << "TARNIX.PIF, which the installer writes, starts tarnix.exe";
}

struct MzHeader {
  uint32_t file_bytes = 0, header_bytes = 0, ip = 0, cs = 0, sp = 0, ss = 0, relocations = 0;
};

TEST(CdFiles, TheGameAndTheSoundSetUpAreRealDosExecutables) {
  for (const char* name : {"GAME\\TARNIX.EXE", "GAME\\SETUP.EXE"}) {
    SCOPED_TRACE(name);
    const auto path = findOnCd(name);
    ASSERT_TRUE(path.has_value());
    const auto b = bytesOf(*path);
    // The header words used below reach up to byte 23.
    ASSERT_GE(b.size(), 32u);
    ASSERT_EQ(b[0], 'M');
    ASSERT_EQ(b[1], 'Z');
    const uint32_t last = base::readLe16(&b[2]), pages = base::readLe16(&b[4]);
    MzHeader h;
    // The size is given as 512-byte pages and the bytes used in the last one, where 0 means that
    // page is full. With 3 pages, 100 bytes in the last give 2 * 512 + 100 = 1124, and 0 gives
    // 1536.
    h.file_bytes = last == 0 ? pages * 512 : (pages - 1) * 512 + last;
    h.relocations = base::readLe16(&b[6]);
    // Counted in paragraphs of 16 bytes, as are the segment values and the extra memory below.
    h.header_bytes = base::readLe16(&b[8]) * 16u;
    h.ss = base::readLe16(&b[14]);
    h.sp = base::readLe16(&b[16]);
    h.ip = base::readLe16(&b[20]);
    h.cs = base::readLe16(&b[22]);
    EXPECT_EQ(h.file_bytes, b.size()) << "the loader reads the size from the header";
    EXPECT_EQ(h.relocations, 0u);
    ASSERT_LT(h.header_bytes, b.size());
    // What is loaded: the file without its header. Code and stack addresses are relative to its
    // start. An image of 1000 bytes rounds up to 63 paragraphs, and with 10 extra ones the program
    // has 73 * 16 = 1168 bytes, which must reach the top of the stack.
    const uint32_t image = h.file_bytes - h.header_bytes;
    EXPECT_LT(h.cs * 16 + h.ip, image) << "the entry point lies in the program";
    EXPECT_GT(h.ss * 16 + h.sp, image) << "the stack lies above the program";
    // DOS gives the program its image in whole paragraphs and the extra paragraphs asked for.
    EXPECT_GE(((image + 15) / 16 + base::readLe16(&b[10])) * 16u, h.ss * 16 + h.sp)
        << "the memory asked for holds the stack";
  }
}

// With DOSBox installed the programs really run: each prints its line, writes its file and
// ends once a key comes (here from a redirected input).
TEST(CdFiles, TheDosProgramsRunInDosBox) {
  const std::string dosbox = "/usr/bin/dosbox";
  if (!fs::exists(dosbox)) GTEST_SKIP() << "DOSBox is not installed";
  struct Case {
    const char* program;
    const char* says;
    const char* file;
    const char* holds;
  };
  const Case cases[] = {
      {"TARNIX.EXE", "TARNIX - the sample game", "LASTRUN.TXT", "Tarnix ran here.\r\n"},
      {"SETUP.EXE", "TARNIX sound set-up", "SOUND.CFG", "card=none\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    tooltest::ScratchDir dir(std::string("cd-dosbox-") + c.program);
    // Each program runs from a scratch copy, so the files it writes land there and not in the CD
    // image.
    fs::copy_file(*findOnCd(std::string("GAME\\") + c.program), dir.path() / c.program);
    // The temporary stream closes at the end of this statement, so the key is on disk before
    // DOSBox starts.
    std::ofstream(dir.path() / "KEY.TXT") << "x";
    // The dummy SDL drivers let DOSBox run without a display or sound card. A program that waits
    // for good is ended by `timeout` after 60 seconds, which gives a non-zero exit code and fails
    // the check below. The -c commands run in order: mount, change drive, run, exit.
    const auto r =
        tooltest::run("env",
                      {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "timeout", "60", dosbox,
                       "-noautoexec", "-c", "mount c \"" + dir.path().string() + "\"", "-c",
                       "c:", "-c", std::string(c.program) + " < KEY.TXT > SAID.TXT", "-c", "exit"},
                      dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(tooltest::slurp(dir.path() / "SAID.TXT").find(c.says), std::string::npos);
    EXPECT_EQ(tooltest::slurp(dir.path() / c.file), c.holds);
  }
}

uint32_t fourcc(const std::vector<uint8_t>& b, std::size_t at) {
  // Too close to the end of the file it gives 0, which matches none of the tags compared here,
  // instead of reading past the end.
  return at + 4 <= b.size() ? base::readLe32(&b[at]) : 0;
}
uint32_t code(const char* c) {
  // Tags from the file and from literals go through the same little-endian read, so they compare
  // as plain numbers on any host. The literal needs at least four characters.
  return base::readLe32(reinterpret_cast<const uint8_t*>(c));
}

TEST(CdFiles, DemoVideosAreUncompressedAvisThatHoldWhatTheirHeadersSay) {
  for (const char* name : {"DEMOS\\BRINDL.AVI", "DEMOS\\TARNIX.AVI", "DEMOS\\QORN.AVI"}) {
    SCOPED_TRACE(name);
    const auto path = findOnCd(name);
    ASSERT_TRUE(path.has_value());
    const auto b = bytesOf(*path);
    ASSERT_GE(b.size(), 12u);
    ASSERT_EQ(fourcc(b, 0), code("RIFF"));
    // The size in the RIFF header leaves out the 8 bytes of the tag and the size field themselves.
    EXPECT_EQ(base::readLe32(&b[4]) + 8, b.size());
    ASSERT_EQ(fourcc(b, 8), code("AVI "));
    // Walk the chunks of the RIFF form, descending into lists.
    uint32_t width = 0, height = 0, frames = 0, bits = 0, compression = 1, frame_chunks = 0,
             index_entries = 0, stream_type = 0;
    // Lists are read in file order, so that the header list is known before the frames.
    std::deque<std::pair<std::size_t, std::size_t>> todo = {{12, b.size()}};
    while (!todo.empty()) {
      auto [at, end] = todo.front();
      todo.pop_front();
      while (at + 8 <= end) {
        const uint32_t id = fourcc(b, at), size = base::readLe32(&b[at + 4]);
        // Must hold before the body is read or skipped: it keeps each chunk inside its list, and
        // so inside the file.
        ASSERT_LE(at + 8 + size, end) << "a chunk runs past its list";
        const std::size_t body = at + 8;
        if (id == code("LIST")) {
          // The 4 bytes skipped are the list's type. New lists go to the back of the queue, so a
          // stream list nested in the header list waits until after the frames. The frame check
          // still works because avih lies directly in the header list, which is walked first.
          todo.push_back({body + 4, body + size});
        } else if (id == code("avih")) {
          frames = base::readLe32(&b[body + 16]);
          width = base::readLe32(&b[body + 32]);
          height = base::readLe32(&b[body + 36]);
        } else if (id == code("strh")) {
          stream_type = fourcc(b, body);
        } else if (id == code("strf")) {
          EXPECT_EQ(base::readLe32(&b[body + 4]), width);
          EXPECT_EQ(base::readLe32(&b[body + 8]), height);
          bits = base::readLe16(&b[body + 14]);
          compression = base::readLe32(&b[body + 16]);
          EXPECT_EQ(size, 40u + 256u * 4u) << "a header and a palette of 256 colours";
        } else if (id == code("00db")) {
          ++frame_chunks;
          // At 8 bits a frame takes one byte per pixel, and equality leaves no room for padding at
          // the row ends.
          EXPECT_EQ(size, width * height);
        } else if (id == code("idx1")) {
          // Each index entry takes 16 bytes, so the index should have one entry for each frame
          // chunk.
          index_entries = size / 16;
        }
        // RIFF pads a chunk of odd size with one byte that its size does not count. A body of 5
        // bytes moves `at` on by 8 + 5 + 1 = 14; without the pad the next tag would be read one
        // byte off.
        at = body + size + (size % 2);
      }
    }
    EXPECT_EQ(stream_type, code("vids"));
    EXPECT_EQ(bits, 8u);
    // The variable starts at 1, so a video without a strf chunk fails here too.
    EXPECT_EQ(compression, 0u);
    EXPECT_GT(width, 0u);
    EXPECT_GT(height, 0u);
    EXPECT_GE(frames, 2u) << "a moving picture";
    EXPECT_EQ(frame_chunks, frames);
    EXPECT_EQ(index_entries, frames);
  }
}

TEST(CdFiles, TheNotesAreLongerAndWiderThanTheViewersBox) {
  const auto lines = scriptLines();
  std::string file;
  for (const Section& s : sections(lines)) {
    for (const std::string& item : s.kind == "#menu" ? s.body : std::vector<std::string>{}) {
      // The command follows the first colon. Without a colon find() gives npos, and adding 1 wraps
      // to 0, so the whole item is split. If several items say VIEW, the last one counts.
      const auto w = words(item.substr(item.find(':') + 1));
      if (w.size() >= 2 && w[0] == "VIEW") file = w[1];
    }
  }
  ASSERT_FALSE(file.empty()) << "no VIEW item";
  const auto path = findOnCd(file);
  ASSERT_TRUE(path.has_value()) << file;
  const std::string bytes = tooltest::slurp(*path);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << "text after the last line end is lost";
  const auto text = crlfLines(bytes);
  char font_name[16];
  // The font number is padded to four digits: 7 becomes font0007.fnt, which with its closing zero
  // takes 13 of the 16 bytes.
  std::snprintf(font_name, sizeof font_name, "font%04d.fnt", numeric(lines, "Font     ="));
  auto font =
      fonttool::loadFnt(findOnCd(value(lines, "datafiles=") + font_name).value_or("").string());
  ASSERT_TRUE(font.ok());
  const int box_width = numeric(lines, "BoxXEnd  =") - numeric(lines, "BoxXStart=");
  // Whole rows only: a box 100 pixels high with a font 16 high shows 6, and the notes then need at
  // least 7 lines. The font has to be loaded before this, as its height is the divisor.
  const int rows = (numeric(lines, "BoxYEnd  =") - numeric(lines, "BoxYStart=")) / font->height;
  EXPECT_GT(static_cast<int>(text.size()), rows) << "so that it scrolls";
  int wide = 0;
  for (const std::string& l : text) {
    EXPECT_LE(l.size(), 158u) << l;
    EXPECT_EQ(l.find('\n'), std::string::npos) << "a bare line feed: " << l;
    // The line is measured together with its line feed, and one exactly as wide as the box already
    // counts as too wide.
    if (fonttool::textWidth(*font, l + "\n") >= box_width) ++wide;
  }
  EXPECT_GE(wide, 1) << "a line wider than the box, which the viewer cuts";
}

}  // namespace
