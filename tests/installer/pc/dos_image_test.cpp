// The virtual DOS on a drive whose CD is an image file: names, searches, attributes, times and
// bytes from the image, and every write refused as on a write-protected disk.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "cd_image_maker.h"
#include "machine/config.h"
#include "machine/dos_time.h"
#include "pc/dos.h"
#include "temp_tree.h"

namespace pc::dos {
namespace {

// Filled by failOnCriticalError and global, so entries would carry over from test to test; the
// fixture and the refusal loop clear it before they count.
std::vector<int> g_criticalErrors;
int failOnCriticalError(int code) {
  g_criticalErrors.push_back(code);
  // Answer 3 gives the call up at once, so a refused call leaves a single entry in the log; an
  // answer of 1 would have the handler asked again.
  return 3;
}

// 2001-02-03 04:05:06 UTC.
constexpr std::time_t kReadmeTime = 981173106;

class DosImageTest : public ::testing::Test {
 protected:
  // The steps depend on each other: the files and their times come first, then the image is made
  // from them, patched, mapped as D, and handed to init with the finished config.
  DosImageTest() {
    tree.dir("c");
    tree.file("cd/README.TXT", "read me\r\n");
    tree.file("cd/INSTALL.SCR", "script");
    tree.file("cd/NOEXT", "none");
    tree.file("cd/SECRET.DAT", "hidden");
    tree.file("cd/DATA/ABC.DAT", "abc");
    tree.file("cd/DATA/ABC", "abc without extension");
    tree.file("cd/DATA/AC.DAT", "ac");
    tree.dir("cd/DATA/MAPS");
    const timespec times[2] = {{kReadmeTime, 0}, {kReadmeTime, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, tree.path("cd/README.TXT").c_str(), times, 0), 0);
    EXPECT_EQ(testsupport::makeIso(tree.path("cd"), tree.path("cd.iso")), "");
    // The existence bit, which xorriso does not set: patched into the made image.
    std::string bytes = testsupport::fileBytes(tree.path("cd.iso"));
    const std::size_t record = testsupport::findRecord(bytes, "SECRET.DAT;1");
    EXPECT_NE(record, std::string::npos);
    // Byte 25 of an ISO 9660 directory record holds the file flags, and bit 0 marks the entry as
    // hidden; the OR leaves the other flags alone.
    bytes[record + 25] = static_cast<char>(bytes[record + 25] | 1);
    testsupport::writeBytes(tree.path("cd.iso"), bytes);

    config.drive('C').hostRoot = tree.path("c");
    EXPECT_TRUE(machine::mapDrive(config.drive('D'), tree.path("cd.iso")));
    config.cdDrive = 'D';
    g_criticalErrors.clear();
    init(config);
    setCriticalErrorHandler(failOnCriticalError);
  }
  // A destructor's body runs before the members are destroyed, so the DOS state is dropped while
  // tree and config still exist.
  ~DosImageTest() override { reset(); }

  std::vector<std::string> names(const std::string& pattern, uint8_t attributes = 0) {
    std::vector<std::string> out;
    FindState state;
    FindData data;
    for (bool more = findFirst(pattern, attributes, state, data); more;
         more = findNext(state, data)) {
      out.emplace_back(data.name);
    }
    return out;
  }

  testing_tree::TempTree tree;
  machine::MachineConfig config;
};

TEST_F(DosImageTest, SearchesFollowTheDosWildcardAndAttributeRules) {
  using Names = std::vector<std::string>;
  // Attribute 0 leaves out the hidden SECRET.DAT and the directory DATA, but no file for being
  // read-only, and *.* also takes NOEXT, which has no extension.
  EXPECT_EQ(names("D:\\*.*"), (Names{"INSTALL.SCR", "NOEXT", "README.TXT"}));
  EXPECT_EQ(names("D:\\*.*", kAttrHidden | kAttrDirectory),
            (Names{"DATA", "INSTALL.SCR", "NOEXT", "README.TXT", "SECRET.DAT"}));
  // The ? between two letters must stand for a character, so ABC matches and AC.DAT does not.
  EXPECT_EQ(names("d:\\data\\a?c.*"), (Names{"ABC", "ABC.DAT"}));
  // A pattern without a dot asks for an empty extension, so ABC.DAT and AC.DAT stay out.
  EXPECT_EQ(names("D:\\DATA\\*"), (Names{"ABC"}));
  EXPECT_EQ(names("D:\\DATA\\*.*", kAttrDirectory),
            (Names{".", "..", "ABC", "ABC.DAT", "AC.DAT", "MAPS"}));
  EXPECT_EQ(names("D:\\NOPE\\*.*"), Names{});

  FindState state;
  FindData data;
  ASSERT_TRUE(findFirst("D:\\README.TXT", 0, state, data));
  EXPECT_EQ(data.size, 9u);
  EXPECT_EQ(data.attributes, kAttrReadOnly | kAttrArchive);
  // The expected words come from the same conversion of the host time, so the check does not hang
  // on the machine's time zone.
  const machine::DosDateTime words = machine::dosDateTimeFromHost(kReadmeTime);
  EXPECT_EQ(data.time, words.time);
  EXPECT_EQ(data.date, words.date);
  ASSERT_TRUE(findFirst("D:\\SECRET.DAT", kAttrHidden, state, data));
  EXPECT_EQ(data.attributes, kAttrReadOnly | kAttrArchive | kAttrHidden);
  EXPECT_EQ(attributes("D:\\secret.dat"), kAttrReadOnly | kAttrArchive | kAttrHidden);
  EXPECT_EQ(attributes("D:\\DATA"), kAttrDirectory);
  EXPECT_EQ(attributes("D:\\DATA\\NONE"), -1);
}

TEST_F(DosImageTest, FilesOpenReadSeekAndGiveTheirTimes) {
  const int h = open("d:\\readme.txt", OpenMode::kRead);
  ASSERT_GE(h, 0);
  char buf[16] = {};
  EXPECT_EQ(read(h, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "read");
  // Nine bytes less two is 7, and the read that follows gets the two bytes left although sixteen
  // were asked for.
  EXPECT_EQ(seek(h, -2, SeekFrom::kEnd), 7);
  EXPECT_EQ(read(h, buf, sizeof buf), 2);
  EXPECT_EQ(std::string(buf, 2), "\r\n");
  EXPECT_EQ(read(h, buf, sizeof buf), 0);
  EXPECT_EQ(seek(h, 5, SeekFrom::kStart), 5);
  EXPECT_EQ(seek(h, -1, SeekFrom::kCurrent), 4);
  EXPECT_EQ(seek(h, -10, SeekFrom::kCurrent), -1);
  uint16_t time = 0, date = 0;
  ASSERT_TRUE(getFileTime(h, time, date));
  EXPECT_EQ(machine::DosDateTime({time, date}), machine::dosDateTimeFromHost(kReadmeTime));
  EXPECT_TRUE(close(h));
  EXPECT_FALSE(close(h));

  int error = 0;
  EXPECT_EQ(open("D:\\MISSING.TXT", OpenMode::kRead, &error), -1);
  EXPECT_EQ(error, kErrFileNotFound);
  EXPECT_EQ(open("D:\\NOPE\\X.TXT", OpenMode::kRead, &error), -1);
  EXPECT_EQ(error, kErrPathNotFound);
  EXPECT_EQ(open("D:\\DATA", OpenMode::kRead, &error), -1);
  EXPECT_EQ(error, kErrAccessDenied);

  EXPECT_TRUE(changeDirectory("D:\\data\\maps"));
  EXPECT_EQ(currentDirectory(4), "DATA\\MAPS");
  // D:.. is taken from D's own current directory, so DATA\MAPS becomes DATA, and D:ABC.DAT below
  // means DATA\ABC.DAT.
  EXPECT_TRUE(changeDirectory("D:.."));
  const int relative = open("D:ABC.DAT", OpenMode::kRead);
  ASSERT_GE(relative, 0);
  EXPECT_EQ(read(relative, buf, sizeof buf), 3);
  close(relative);
  EXPECT_FALSE(changeDirectory("D:\\README.TXT"));
}

TEST_F(DosImageTest, CopyBlockTakesAFileOutOfTheImage) {
  const int source = open("D:\\DATA\\ABC", OpenMode::kRead);
  const int target = create("C:\\ABC", kAttrArchive);
  ASSERT_GT(source, 0);
  ASSERT_GT(target, 0);
  char buffer[64];
  const CopyCount n = copyBlock(source, target, buffer, sizeof buffer);
  // The file's 21 bytes fit in the 64-byte buffer, so one call takes them all and the next finds
  // the end.
  EXPECT_EQ(n.read, 21);
  EXPECT_EQ(n.written, 21);
  EXPECT_EQ(copyBlock(source, target, buffer, sizeof buffer).read, 0);
  EXPECT_TRUE(close(target));
  EXPECT_TRUE(close(source));
  EXPECT_EQ(testsupport::fileBytes(tree.path("c/ABC")), "abc without extension");
}

TEST_F(DosImageTest, TheDriveIsACdWithoutFreeSpaceAndRefusesEveryWrite) {
  // Drive numbers count from A as 1, so 4 is D and 3 is C.
  const DiskFree free = diskFree(4);
  EXPECT_EQ(free.availableClusters, 0);
  EXPECT_GT(free.totalClusters, 0);
  EXPECT_EQ(free.bytesPerSector, 512);
  EXPECT_EQ(deviceAttributes(4), 0x1000);
  EXPECT_EQ(deviceAttributes(3), 0x0800);

  struct Case {
    const char* what;
    std::function<bool(int*)> call;
  };
  const Case cases[] = {
      {"create new", [](int* e) { return create("D:\\NEW.TXT", 0, e) >= 0; }},
      {"create over", [](int* e) { return create("D:\\README.TXT", 0, e) >= 0; }},
      {"remove", [](int* e) { return remove("D:\\README.TXT", e); }},
      {"rename", [](int* e) { return rename("D:\\README.TXT", "D:\\OTHER.TXT", e); }},
      {"mkdir", [](int* e) { return makeDirectory("D:\\NEWDIR", e); }},
      {"rmdir", [](int* e) { return removeDirectory("D:\\DATA\\MAPS", e); }},
      {"write",
       [](int* e) {
         const int h = open("D:\\README.TXT", OpenMode::kReadWrite, e);
         // Opening for writing is expected to work, with the refusal coming from write; a failed
         // open returns true so that the case fails instead of passing for the wrong reason.
         if (h < 0) return true;
         const bool wrote = write(h, "x", 1, e) >= 0;
         close(h);
         return wrote;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_criticalErrors.clear();
    int error = 0;
    EXPECT_FALSE(c.call(&error));
    EXPECT_EQ(error, kErrWriteProtected);
    EXPECT_EQ(g_criticalErrors, std::vector<int>{kErrWriteProtected});
  }
  EXPECT_NE(createProblem().find("write-protected"), std::string::npos) << createProblem();
  EXPECT_FALSE(setAttributes("D:\\README.TXT", 0));
  const int h = open("D:\\README.TXT", OpenMode::kRead);
  // 0x21 is 1 January 1980 (month 1 shifted left by 5, plus day 1), a valid date, so the refusal
  // does not come from the date.
  EXPECT_FALSE(setFileTime(h, 0, 0x21));
  close(h);
  // The image is as it was: its file still reads the same.
  char buf[16] = {};
  const int again = open("D:\\README.TXT", OpenMode::kRead);
  EXPECT_EQ(read(again, buf, sizeof buf), 9);
  close(again);
  // kAttrDirectory widens the search, so a stray NEWDIR would show up as well as a NEW.TXT.
  EXPECT_EQ(names("D:\\NEW*.*", kAttrDirectory), std::vector<std::string>{});
}

}  // namespace
}  // namespace pc::dos
