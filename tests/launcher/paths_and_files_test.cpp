// The small readers and path rules under the launcher's logic: the launcher's own current
// directory, the location file and the PIF.

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "launcher/dos_current.h"
#include "launcher/location_file.h"
#include "launcher/pif.h"
#include "machine/pif_format.h"

namespace launcher {
namespace {

// Checks path handling from both ends: plain rules on strings and bytes, and changes of state made
// against a fake platform. Most tests walk a table of inputs with the result each must give and
// stream the input into the failure text, so a failing row can be told from its neighbours. The
// directory tests keep one object through a run of calls, so their order matters: refused changes
// come first and must leave the state as it was. The PIF tests build their bytes with the shared
// helper and then overwrite or resize them.
TEST(DosCurrent, ResolvesAgainstTheCurrentDriveAndDirectory) {
  const DosCurrent at("E:\\AUTORUN");
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"INSTALL.PIF", "E:\\AUTORUN\\INSTALL.PIF"},
      {"\\DEMOS\\QORN.AVI", "E:\\DEMOS\\QORN.AVI"},
      {"/DEMOS/QORN.AVI", "E:\\DEMOS\\QORN.AVI"},
      {"C:\\TARNIX\\TARNIX.PIF", "C:\\TARNIX\\TARNIX.PIF"},
      {"C:TARNIX.PIF", "C:\\TARNIX.PIF"},  // C:'s own current directory, its root
      {"..\\..\\..\\X", "E:\\X"},          // clamped at the root
      {"C:\\TARNIX\\.\\MAPS\\..\\", "C:\\TARNIX"},
      {"d:\\", "D:\\"},
      {"", "E:\\AUTORUN"},
  };
  for (const Case& c : cases) EXPECT_EQ(at.resolve(c.path), c.expected) << c.path;
  EXPECT_EQ(at.current(), "E:\\AUTORUN");
  // Drives count from 1 for A:, so E: is 5.
  EXPECT_EQ(at.drive(), 5);
}

TEST(DosCurrent, ChangesOnlyToWhatExists) {
  testing::FakePlatform p;
  p.addDirectory("C:\\TARNIX");
  DosCurrent at("D:\\");

  EXPECT_FALSE(at.changeDrive(p, 17));  // Q: is not mapped
  // Zero lies just below A:, which is 1.
  EXPECT_FALSE(at.changeDrive(p, 0));
  // 3 - 64 is -61, whose low six bits are again 3, the number of C:. A change that masked the
  // number instead of checking its range would switch to C: here.
  EXPECT_FALSE(at.changeDrive(p, 3 - 64));
  EXPECT_EQ(at.current(), "D:\\");

  EXPECT_FALSE(at.changeDirectory(p, "C:\\GONE"));
  // An empty path is refused here, although resolve() turns it into the current directory.
  EXPECT_FALSE(at.changeDirectory(p, ""));
  EXPECT_EQ(at.current(), "D:\\");

  // With a drive letter the drive becomes current as well, as the run-time library does it.
  EXPECT_TRUE(at.changeDirectory(p, "c:\\tarnix"));
  EXPECT_EQ(at.current(), "C:\\TARNIX");
  // 4 is D:, whose own directory is still the root it was constructed with.
  EXPECT_TRUE(at.changeDrive(p, 4));
  EXPECT_EQ(at.current(), "D:\\");
  EXPECT_EQ(at.resolve("C:X"), "C:\\TARNIX\\X");  // C: remembers its directory
}

TEST(DosPaths, DriveRootsAreALetterAndAColon) {
  struct Case {
    const char* path;
    bool root;
  };
  // One trailing backslash may follow the colon, not two, and the drive must be a letter, so "1:\"
  // fails. Length alone does not decide: "CC" is as long as "C:".
  const Case cases[] = {{"C:", true},          {"C:\\", true},  {"z:\\", true},
                        {"C:\\TARNIX", false}, {"", false},     {"\\", false},
                        {"C:\\\\", false},     {"1:\\", false}, {"CC", false}};
  for (const Case& c : cases) EXPECT_EQ(namesDriveRoot(c.path), c.root) << c.path;
}

TEST(LocationFile, FirstLineUpperCasedAndBounded) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // A CR, an LF after it or a NUL ends the text, so a file that starts with a line break gives an
  // empty path. The limit is 260 characters: "C:\" takes 3 and leaves 257, so 300 letters are cut
  // to 257 while exactly 257 stay whole. The explicit length 10 keeps the NUL and the "rnix"
  // behind it in the input.
  const Case cases[] = {
      {"c:\\tarnix\r\n", "C:\\TARNIX"},
      {"C:\\TARNIX", "C:\\TARNIX"},
      {"c:\\games\\tarnix\rrest\r\n", "C:\\GAMES\\TARNIX"},
      {"\r\nc:\\tarnix", ""},
      {std::string("c:\\ta\0rnix", 10), "C:\\TA"},
      {"", ""},
      {"C:\\" + std::string(300, 'a'), "C:\\" + std::string(257, 'A')},
      {"C:\\" + std::string(257, 'a') + "\r\n", "C:\\" + std::string(257, 'A')},
  };
  for (const Case& c : cases) {
    // Copied by iterators, not as a C string, so the bytes behind an embedded NUL reach the
    // parser.
    const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(parseLocationFile(bytes).view(), c.expected) << c.bytes.substr(0, 20);
  }
}

TEST(Pif, ReadsTheThreeFieldsOfTheBasicSection) {
  const auto pif = readPif(testing::MakePif("C:\\GAME\\tarnix.exe", "C:\\GAME", "/nosound"),
                           "C:\\GAME\\TARNIX.PIF");
  ASSERT_TRUE(pif.ok()) << pif.error().message;
  // The program keeps its lower case; unlike the location file, a PIF field is not upper-cased.
  EXPECT_EQ(pif->program, "C:\\GAME\\tarnix.exe");
  EXPECT_EQ(pif->startupDirectory, "C:\\GAME");
  EXPECT_EQ(pif->parameters, "/nosound");
}

TEST(Pif, FieldsFilledToTheirEndStopThere) {
  // No terminator in any field: each ends at its own size, never in the next field.
  std::vector<uint8_t> bytes = testing::MakePif("", "");
  for (std::size_t i = 0; i < machine::pif::kProgram.bytes; ++i)
    bytes[machine::pif::kProgram.offset + i] = 'P';
  for (std::size_t i = 0; i < machine::pif::kStartDirectory.bytes; ++i)
    bytes[machine::pif::kStartDirectory.offset + i] = 'D';
  for (std::size_t i = 0; i < machine::pif::kParameters.bytes; ++i)
    bytes[machine::pif::kParameters.offset + i] = 'A';
  const auto pif = readPif(bytes, "X.PIF");
  ASSERT_TRUE(pif.ok());
  // Comparing with exactly as many letters as the field has bytes catches a reader that drops the
  // last byte as well as one that runs on into the next field.
  EXPECT_EQ(pif->program, std::string(machine::pif::kProgram.bytes, 'P'));
  EXPECT_EQ(pif->startupDirectory, std::string(machine::pif::kStartDirectory.bytes, 'D'));
  EXPECT_EQ(pif->parameters, std::string(machine::pif::kParameters.bytes, 'A'));
}

TEST(Pif, RefusesWhatIsNoPif) {
  struct Case {
    std::size_t size;
    const char* program;
    const char* expectedPart;  // null: accepted
  };
  // The basic section of 369 bytes is the least that is accepted, and bytes beyond the full file
  // size do no harm. A program of nothing but blanks counts as none, even in a file of full size.
  const Case cases[] = {
      {0, "A.EXE", "0 bytes, fewer than the 369"},
      {machine::pif::kBasicSectionBytes - 1, "A.EXE", "368 bytes"},
      {machine::pif::kBasicSectionBytes, "A.EXE", nullptr},
      {machine::pif::kFileBytes, "   ", "names no program"},
      {machine::pif::kFileBytes + 100, "A.EXE", nullptr},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = testing::MakePif(c.program, "C:\\");
    // Resizing after the PIF is built cuts its end or pads it with zeros, so the fields at the
    // front stay as they were made.
    bytes.resize(c.size);
    const auto pif = readPif(bytes, "D:\\INSTALL.PIF");
    if (!c.expectedPart) {
      EXPECT_TRUE(pif.ok()) << c.size;
      continue;
    }
    ASSERT_FALSE(pif.ok()) << c.size;
    // The message must carry the path given to readPif, since the bytes alone do not tell which
    // file was bad.
    EXPECT_NE(pif.error().message.find("D:\\INSTALL.PIF"), std::string::npos);
    EXPECT_NE(pif.error().message.find(c.expectedPart), std::string::npos) << pif.error().message;
  }
}

TEST(Pif, CommandTailSplitsAtBlanksOnly) {
  struct Case {
    const char* tail;
    std::vector<std::string> words;
  };
  // A run of blanks or tabs separates once and yields no empty words. Quotes have no meaning: they
  // stay in the text and do not hold "two words" together.
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"/u", {"/u"}},
      {"  -a\t-b   c ", {"-a", "-b", "c"}},
      {"\"two words\"", {"\"two", "words\""}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitCommandTail(c.tail), c.words) << c.tail;
}

}  // namespace
}  // namespace launcher
