/*
 * Runs the virtual DOS on temporary host directories and checks both what its calls return and
 * what is then on the host. A test lays out files through tree, may change config, and then calls
 * start(), which passes the config to init and installs the recording handler; the DOS calls come
 * after that. Those calls are free functions over state that outlives a test, so the fixture
 * resets it at the end. A failing call answers -1 or false and puts a code in the optional error
 * argument, while write protection and a drive that is not ready also go through the
 * critical-error handler into g_critical.
 */
#include "pc/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "machine/config.h"
#include "temp_tree.h"

namespace pc::dos {
namespace {

namespace fs = std::filesystem;

// The critical-error handler of the tests: records the errors and gives a set answer.
struct CriticalLog {
  std::vector<int> errors;
  // With 3 the failing call gives up after one report; with 1 it tries again and reports again, up
  // to a bound that AReadOnlyDriveRefusesEveryWrite checks.
  int answer = 3;
};
CriticalLog g_critical;
int recordCriticalError(int code) {
  g_critical.errors.push_back(code);
  return g_critical.answer;
}

// C is a writable drive and D a read-only one that stands for the CD. init is left to start(), so
// a test can first add files, drives or size limits; a test may call start() again to bring a
// changed config into force.
class DosTest : public ::testing::Test {
 protected:
  DosTest() {
    tree.dir("c");
    tree.dir("cd");
    config.drive('C').hostRoot = tree.path("c");
    config.drive('D').hostRoot = tree.path("cd");
    // The host directory itself stays writable, so what the tests see refused on D comes from this
    // flag and not from host permissions.
    config.drive('D').readOnly = true;
    config.cdDrive = 'D';
    // The log is global, so errors and a changed answer from an earlier test would otherwise still
    // be there.
    g_critical = CriticalLog{};
  }
  // This body runs before the members are destroyed, so the DOS state is gone before tree and
  // config are.
  ~DosTest() override { reset(); }

  void start() {
    init(config);
    setCriticalErrorHandler(recordCriticalError);
  }
  // The names a search reports, in order.
  std::vector<std::string> names(const std::string& pattern, uint8_t attributes = 0) {
    std::vector<std::string> out;
    FindState state;
    FindData data;
    // findFirst sets up state and findNext goes on from it. A first search that fails gives an
    // empty list, whether nothing matches or the directory is missing.
    for (bool more = findFirst(pattern, attributes, state, data); more;
         more = findNext(state, data)) {
      out.emplace_back(data.name);
    }
    return out;
  }
  // Reads through a handle in pieces of seven bytes, so a longer file also shows that the position
  // moves on between reads. A file that cannot be opened gives a marker text, to be told from an
  // empty file; a read error ends the loop as the end of the file does.
  std::string readAll(const std::string& path) {
    const int h = open(path, OpenMode::kRead);
    if (h < 0) return "<cannot open>";
    std::string out;
    char buf[7];
    int32_t n;
    while ((n = read(h, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    close(h);
    return out;
  }

  testing_tree::TempTree tree;
  machine::MachineConfig config;
};

TEST_F(DosTest, HandlesReadSeekWriteAndClose) {
  // The host name has mixed case and the DOS path is in capitals, so the open also shows that
  // names are matched without regard to case.
  tree.file("cd/Setup/ReadMe.txt", "0123456789");
  start();
  const int h = open("D:\\SETUP\\README.TXT", OpenMode::kRead);
  // Handles for files start at 5; the lower numbers tried below (0, 1 and 4) are refused as bad
  // handles.
  ASSERT_GE(h, 5);
  char buf[16] = {};
  EXPECT_EQ(read(h, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  EXPECT_EQ(seek(h, 0, SeekFrom::kEnd), 10);
  EXPECT_EQ(read(h, buf, 4), 0);
  // From the end, 10 - 3 is 7, and one step on is 8; the read of 16 then gets the two bytes left,
  // "89", and stands at 10.
  EXPECT_EQ(seek(h, -3, SeekFrom::kEnd), 7);
  EXPECT_EQ(seek(h, 1, SeekFrom::kCurrent), 8);
  EXPECT_EQ(read(h, buf, 16), 2);
  EXPECT_EQ(std::string(buf, 2), "89");
  // 10 - 20 lies before the start of the file, so the seek fails.
  EXPECT_EQ(seek(h, -20, SeekFrom::kCurrent), -1);
  int error = 0;
  EXPECT_EQ(write(h, "x", 1, &error), -1);  // opened for reading
  EXPECT_EQ(error, kErrAccessDenied);
  EXPECT_TRUE(close(h));

  // A closed handle and handles that never were are bad handles.
  const int bad[] = {h, 0, 1, 4, 99, -1, 1000};
  // h is in the list because it was just closed; 99 is one past the highest handle given out, and
  // -1 and 1000 check that numbers outside the table are turned away too.
  for (int handle : bad) {
    SCOPED_TRACE(handle);
    error = 0;
    EXPECT_EQ(read(handle, buf, 1, &error), -1);
    EXPECT_EQ(error, kErrInvalidHandle);
    // Cleared again so that the code left by the read cannot pass for the one write must set.
    error = 0;
    EXPECT_EQ(write(handle, buf, 1, &error), -1);
    EXPECT_EQ(error, kErrInvalidHandle);
    EXPECT_EQ(seek(handle, 0, SeekFrom::kStart), -1);
    EXPECT_FALSE(close(handle));
    uint16_t t, d;
    EXPECT_FALSE(getFileTime(handle, t, d));
  }
}

TEST_F(DosTest, OpenAndCreateErrors) {
  tree.file("c/GAME/FILE.TXT", "x");
  tree.file("c/GAME/LOCKED.TXT", "x");
  // Host permissions carry over: a file its owner may only read cannot be created over or opened
  // for writing, and one without permissions cannot be opened at all.
  fs::permissions(tree.path("c/GAME/LOCKED.TXT"), fs::perms::owner_read);
  tree.file("c/GAME/SEALED.TXT", "x");
  fs::permissions(tree.path("c/GAME/SEALED.TXT"), fs::perms::none);
  start();
  struct Case {
    const char* path;
    bool create;
    int error;
  };
  // A missing last name gives "file not found", while a fault earlier in the path gives "path not
  // found": in FILE.TXT\X a file stands where a directory is needed. A name with a space counts as
  // a bad path. An existing directory, the root included, is refused with "access denied".
  const Case cases[] = {
      {"C:\\GAME\\MISSING.TXT", false, kErrFileNotFound},
      {"C:\\NOWHERE\\FILE.TXT", false, kErrPathNotFound},
      {"C:\\GAME\\FILE.TXT\\X", false, kErrPathNotFound},
      {"C:\\GAME", false, kErrAccessDenied},
      {"Q:\\FILE.TXT", false, kErrInvalidDrive},
      {"C:\\BAD NAME.TXT", false, kErrPathNotFound},
      {"C:\\GAME\\SEALED.TXT", false, kErrAccessDenied},
      {"C:\\NOWHERE\\FILE.TXT", true, kErrPathNotFound},
      {"C:\\GAME", true, kErrAccessDenied},
      {"C:\\GAME\\LOCKED.TXT", true, kErrAccessDenied},
      {"C:\\", true, kErrAccessDenied},
      {"D:\\NEW.TXT", true, kErrWriteProtected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int error = 0;
    const int h =
        c.create ? create(c.path, kAttrArchive, &error) : open(c.path, OpenMode::kRead, &error);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(error, c.error);
  }
  // A read-only file opens for reading and not for writing.
  int error = 0;
  EXPECT_EQ(open("C:\\GAME\\LOCKED.TXT", OpenMode::kReadWrite, &error), -1);
  EXPECT_EQ(error, kErrAccessDenied);
  EXPECT_GE(open("C:\\GAME\\LOCKED.TXT", OpenMode::kRead), 5);
}

// The directory is found whatever the case of its name, and a new file takes the case it was
// given, so C:\game\NewFile.Dat lands in c/Game/NewFile.Dat on the host.
TEST_F(DosTest, CreateWritesWithTheCaseGivenAndTruncates) {
  tree.dir("c/Game");
  start();
  const int h = create("C:\\game\\NewFile.Dat", kAttrArchive);
  ASSERT_GE(h, 5);
  EXPECT_EQ(write(h, "hello world", 11), 11);
  EXPECT_EQ(seek(h, 5, SeekFrom::kStart), 5);
  EXPECT_EQ(write(h, "", 0), 0);  // a write of nothing ends the file here
  EXPECT_TRUE(close(h));
  EXPECT_EQ(tree.read("c/Game/NewFile.Dat"), "hello");
  // Other capitals still mean the same file: it is emptied and keeps its host name, with no second
  // file made beside it.
  const int again = create("C:\\GAME\\NEWFILE.DAT", 0);
  EXPECT_TRUE(close(again));
  EXPECT_EQ(tree.read("c/Game/NewFile.Dat"), "");
  // A read-only attribute on creation leaves the handle writable and the file read-only.
  const int ro = create("C:\\GAME\\RO.TXT", kAttrReadOnly);
  EXPECT_EQ(write(ro, "abc", 3), 3);
  EXPECT_TRUE(close(ro));
  // The archive bit is reported although the creation asked for read-only alone.
  EXPECT_EQ(attributes("C:\\GAME\\RO.TXT"), kAttrReadOnly | kAttrArchive);
  int error = 0;
  EXPECT_FALSE(remove("C:\\GAME\\RO.TXT", &error));
  EXPECT_EQ(error, kErrAccessDenied);
  // A read-only file cannot be removed, so the attribute has to be cleared first; the same remove
  // then succeeds.
  EXPECT_TRUE(setAttributes("C:\\GAME\\RO.TXT", kAttrArchive));
  EXPECT_TRUE(remove("C:\\GAME\\RO.TXT"));
  EXPECT_FALSE(tree.exists("c/Game/RO.TXT"));
}

TEST_F(DosTest, RenameStaysOnItsDriveAndReplacesNothing) {
  tree.file("c/Game/New.Tmp", "new");
  tree.file("c/Game/Old.Dat", "old");
  tree.file("cd/FILE.TXT", "cd");
  start();
  struct Case {
    const char* from;
    const char* to;
    int error;
  };
  // In order: a target that exists, a missing source, a missing target directory, a target on
  // another drive, and a directory as the source. The first matters most, since a host rename
  // would silently replace OLD.DAT.
  const Case refused[] = {
      {"C:\\GAME\\NEW.TMP", "C:\\GAME\\OLD.DAT", kErrAccessDenied},
      {"C:\\GAME\\NOSUCH.TMP", "C:\\GAME\\X.DAT", kErrFileNotFound},
      {"C:\\GAME\\NEW.TMP", "C:\\NOSUCH\\X.DAT", kErrPathNotFound},
      {"C:\\GAME\\NEW.TMP", "D:\\X.DAT", kErrNotSameDevice},
      {"C:\\GAME", "C:\\GAME2", kErrAccessDenied},
  };
  for (const Case& c : refused) {
    int error = 0;
    EXPECT_FALSE(rename(c.from, c.to, &error)) << c.from << " " << c.to;
    EXPECT_EQ(error, c.error) << c.from << " " << c.to;
  }
  EXPECT_EQ(tree.read("c/Game/Old.Dat"), "old");
  // To replace a file the caller removes the old one first; after that the same pair of names is
  // accepted.
  EXPECT_TRUE(remove("C:\\GAME\\OLD.DAT"));
  EXPECT_TRUE(rename("C:\\game\\new.tmp", "C:\\GAME\\OLD.DAT"));
  EXPECT_FALSE(tree.exists("c/Game/New.Tmp"));
  FindState state;
  FindData found;
  // The search must already show the new name, and it alone, right after the rename.
  ASSERT_TRUE(findFirst("C:\\GAME\\*.*", 0, state, found));
  EXPECT_STREQ(found.name, "OLD.DAT");
  EXPECT_FALSE(findNext(state, found));
  const int h = open("C:\\GAME\\OLD.DAT", OpenMode::kRead);
  // Four zero bytes for a read of three, so the last one ends the string for the comparison below.
  char bytes[4] = {};
  EXPECT_EQ(read(h, bytes, 3), 3);
  EXPECT_STREQ(bytes, "new");
  close(h);
}

TEST_F(DosTest, TooManyOpenFiles) {
  tree.file("c/A.TXT");
  start();
  std::vector<int> handles;
  int error = 0;
  // Opens the same file until a call fails; the failing result ends the loop and is not stored, so
  // error holds the reason for the first refusal.
  for (int h; (h = open("C:\\A.TXT", OpenMode::kRead, &error)) >= 0;) handles.push_back(h);
  EXPECT_EQ(error, kErrTooManyOpenFiles);
  EXPECT_EQ(handles.size(), 94u);  // 5 to 98
  EXPECT_EQ(*std::max_element(handles.begin(), handles.end()), 98);
  EXPECT_TRUE(close(handles[10]));
  // One slot is free at this point, so the open must give back the very number that was closed.
  EXPECT_EQ(open("C:\\A.TXT", OpenMode::kRead), handles[10]);
}

TEST_F(DosTest, WildcardSearches) {
  // The last two names do not fit the DOS form of eight characters, one dot and three more, and no
  // search below reports them.
  for (const char* name : {"readme.txt", "Notes.TXT", "abc.exe", "ABC", "axc.dat", "ac.dat",
                           "data.t", "noext", "long-name-file.txt", "two.dots.txt"}) {
    tree.file(std::string("c/dir/") + name, "x");
  }
  tree.dir("c/dir/sub");
  start();
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"C:\\DIR\\*.TXT", {"NOTES.TXT", "README.TXT"}},
      {"C:\\dir\\A?C.*", {"ABC", "ABC.EXE", "AXC.DAT"}},
      {"C:\\DIR\\*.*",
       {"ABC", "NOTES.TXT", "ABC.EXE", "AC.DAT", "AXC.DAT", "DATA.T", "NOEXT", "README.TXT"}},
      {"C:\\DIR\\*", {"ABC", "NOEXT"}},
      {"C:\\DIR\\?????.*", {"ABC", "NOTES.TXT", "ABC.EXE", "AC.DAT", "AXC.DAT", "DATA.T", "NOEXT"}},
      {"C:\\DIR\\README.TXT", {"README.TXT"}},
      {"C:\\DIR\\*.T", {"DATA.T"}},
      {"C:\\DIR\\Z*.*", {}},
      {"C:\\NOWHERE\\*.*", {}},
      {"C:\\DIR\\SUB\\*.*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(names(c.pattern), c.names);
  }
}

TEST_F(DosTest, SearchAttributesAndEntryData) {
  tree.file("c/dir/plain.txt", "12345");
  // A host name that starts with a dot is shown without the dot and with the hidden attribute, so
  // .hidden.txt becomes HIDDEN.TXT and .git becomes GIT.
  tree.file("c/dir/.hidden.txt", "h");
  tree.dir("c/dir/sub");
  tree.dir("c/dir/.git");
  tree.file("c/dir/locked.txt", "l");
  fs::permissions(tree.path("c/dir/locked.txt"), fs::perms::owner_read);
  start();
  struct Case {
    uint8_t attributes;
    std::vector<std::string> names;
  };
  // The attributes widen a search and do not filter it: plain files are in each list, and asking
  // for read-only and archive changes nothing. An entry with both extra attributes, such as GIT,
  // needs both to be asked for.
  const Case cases[] = {
      {0, {"LOCKED.TXT", "PLAIN.TXT"}},
      {kAttrReadOnly | kAttrArchive, {"LOCKED.TXT", "PLAIN.TXT"}},
      {kAttrHidden, {"HIDDEN.TXT", "LOCKED.TXT", "PLAIN.TXT"}},
      {kAttrDirectory, {".", "..", "LOCKED.TXT", "PLAIN.TXT", "SUB"}},
      {kAttrDirectory | kAttrHidden,
       {".", "..", "GIT", "HIDDEN.TXT", "LOCKED.TXT", "PLAIN.TXT", "SUB"}},
  };
  for (const Case& c : cases) {
    // Without the cast the uint8_t would be printed as a character and not as a number.
    SCOPED_TRACE(static_cast<int>(c.attributes));
    EXPECT_EQ(names("C:\\DIR\\*.*", c.attributes), c.names);
  }
  // The root has no "." and "..".
  EXPECT_EQ(names("C:\\*.*", kAttrDirectory), (std::vector<std::string>{"DIR"}));

  FindState state;
  FindData data;
  ASSERT_TRUE(findFirst("C:\\DIR\\PLAIN.TXT", 0, state, data));
  EXPECT_EQ(data.attributes, kAttrArchive);
  EXPECT_EQ(data.size, 5u);
  EXPECT_FALSE(findNext(state, data));
  ASSERT_TRUE(findFirst("C:\\DIR\\SUB", kAttrDirectory, state, data));
  EXPECT_EQ(data.attributes, kAttrDirectory);
  ASSERT_TRUE(findFirst("C:\\DIR\\HIDDEN.TXT", kAttrHidden, state, data));
  EXPECT_EQ(data.attributes, kAttrHidden | kAttrArchive);
  ASSERT_TRUE(findFirst("C:\\DIR\\LOCKED.TXT", 0, state, data));
  EXPECT_EQ(data.attributes, kAttrReadOnly | kAttrArchive);

  EXPECT_EQ(attributes("C:\\DIR"), kAttrDirectory);
  EXPECT_EQ(attributes("C:\\DIR\\.GIT"), -1);  // no DOS name holds a dot at its start
  EXPECT_EQ(attributes("C:\\DIR\\GIT"), kAttrDirectory | kAttrHidden);
  EXPECT_EQ(attributes("C:\\DIR\\NONE"), -1);
  // The root of the read-only drive is a plain directory, without the read-only attribute that
  // files on that drive get.
  EXPECT_EQ(attributes("D:\\"), kAttrDirectory);
}

TEST_F(DosTest, PathsStayInTheirDrive) {
  tree.file("outside/secret.txt", "secret");
  // Two links lead out of the drive, one to a directory and one to a file, so both ways out are
  // tried.
  tree.link(tree.path("outside"), "c/escape");
  tree.link(tree.path("outside/secret.txt"), "c/secret.txt");
  tree.file("c/etc/passwd", "mine");
  start();
  // A .. at the root stays at the root, so this path is C:\etc\passwd, and "mine" shows that the
  // file inside the drive was read and not the host's own.
  EXPECT_EQ(readAll("C:\\..\\..\\etc\\passwd"), "mine");
  EXPECT_EQ(hostPath("C:\\..\\..\\etc"), tree.path("c/etc"));
  EXPECT_TRUE(changeDirectory("C:\\..\\.."));
  EXPECT_EQ(currentDirectory(3), "");
  int error = 0;
  // A link that leads out is treated as if it were not there: as the last name it gives "file not
  // found", and as a directory on the way "path not found".
  EXPECT_EQ(open("C:\\SECRET.TXT", OpenMode::kRead, &error), -1);
  EXPECT_EQ(error, kErrFileNotFound);
  EXPECT_EQ(open("C:\\ESCAPE\\SECRET.TXT", OpenMode::kRead, &error), -1);
  EXPECT_EQ(error, kErrPathNotFound);
  EXPECT_FALSE(changeDirectory("C:\\ESCAPE"));
  // Creating under the link's name makes a file inside the drive; when the host name is
  // exactly the link's, the creation is refused. Nothing outside is touched.
  EXPECT_EQ(create("C:\\secret.txt", 0, &error), -1);
  EXPECT_EQ(error, kErrAccessDenied);
  const int h = create("C:\\SECRET.TXT", 0);
  EXPECT_GE(h, 5);
  close(h);
  EXPECT_TRUE(tree.exists("c/SECRET.TXT"));
  EXPECT_FALSE(makeDirectory("C:\\escape", &error));
  EXPECT_EQ(error, kErrAccessDenied);
  EXPECT_EQ(tree.read("outside/secret.txt"), "secret");
}

TEST_F(DosTest, FileTimesRoundTripInTwoSecondSteps) {
  start();
  // A DOS time holds the hour from bit 11, the minutes from bit 5 and the seconds halved in the
  // low five bits, so 21 stands for 42 seconds; an odd second could not be kept.
  const uint16_t time = static_cast<uint16_t>(14 << 11 | 30 << 5 | 21);  // 14:30:42
  // The year counts from 1980 in the bits from 9 up, then come month and day: 16, 7 and 14 for 14
  // July 1996.
  const uint16_t date = static_cast<uint16_t>((1996 - 1980) << 9 | 7 << 5 | 14);
  const int h = create("C:\\STAMP.DAT", kAttrArchive);
  ASSERT_GE(h, 5);
  // Stamped before the write on purpose: the time set must survive both the write and the close,
  // though the host would move it.
  EXPECT_TRUE(setFileTime(h, time, date));
  EXPECT_EQ(write(h, "after", 5), 5);  // a later write does not move the stamp
  EXPECT_TRUE(close(h));
  const int again = open("C:\\STAMP.DAT", OpenMode::kRead);
  uint16_t t = 0, d = 0;
  ASSERT_TRUE(getFileTime(again, t, d));
  EXPECT_EQ(t, time);
  EXPECT_EQ(d, date);
  EXPECT_FALSE(setFileTime(again, time, 0));  // month 0 is no date
  close(again);
  FindState state;
  FindData data;
  ASSERT_TRUE(findFirst("C:\\STAMP.DAT", 0, state, data));
  EXPECT_EQ(data.time, time);
  EXPECT_EQ(data.date, date);
}

TEST_F(DosTest, ASizeLimitGivesShortWritesAndAFullDisk) {
  config.drive('C').sizeLimitBytes = 16 * 1024;    // eight clusters of 2 KB
  tree.file("c/OLD.DAT", std::string(3000, 'o'));  // two clusters
  start();
  DiskFree free = diskFree(3);
  EXPECT_EQ(free.bytesPerSector, 512);
  EXPECT_EQ(free.sectorsPerCluster, 4);
  EXPECT_EQ(free.totalClusters, 8);
  // The 3000 bytes of OLD.DAT take two clusters of 2048, which leaves 8 - 2 = 6.
  EXPECT_EQ(free.availableClusters, 6);

  const int h = create("C:\\NEW.DAT", kAttrArchive);
  const std::string data(20000, 'n');
  int error = 0;
  EXPECT_EQ(write(h, data.data(), 100, &error), 100);
  // A hundred bytes use up a whole cluster.
  EXPECT_EQ(diskFree(3).availableClusters, 5);
  // What fits: the rest of this cluster and the five free ones.
  EXPECT_EQ(write(h, data.data(), 20000, &error), 6 * 2048 - 100);
  EXPECT_EQ(diskFree(3).availableClusters, 0);
  // A write that partly fits returns the shorter count, but one for which nothing fits fails with
  // -1 and "disk full".
  EXPECT_EQ(write(h, data.data(), 1, &error), -1);
  EXPECT_EQ(error, kErrDiskFull);
  // Cutting the file gives clusters back.
  EXPECT_EQ(seek(h, 2048, SeekFrom::kStart), 2048);
  // The write of nothing cuts the file from six clusters to one at position 2048, so five come
  // back.
  EXPECT_EQ(write(h, data.data(), 0), 0);
  EXPECT_EQ(diskFree(3).availableClusters, 5);
  EXPECT_TRUE(close(h));
  EXPECT_EQ(fs::file_size(tree.path("c/NEW.DAT")), 2048u);
  EXPECT_TRUE(remove("C:\\OLD.DAT"));
  // Without OLD.DAT, NEW.DAT's one cluster is the only one in use.
  EXPECT_EQ(diskFree(3).availableClusters, 7);
  // Recreating a file over an old one frees the old one's clusters first.
  const int over = create("C:\\NEW.DAT", 0);
  EXPECT_EQ(diskFree(3).availableClusters, 8);
  close(over);
}

// A copy's block goes from handle to handle, by the host where it can and through the buffer
// where the target drive must see the bytes (write protection, a size limit).
TEST_F(DosTest, CopyBlockMovesBytesOnAndKeepsTheTargetDrivesRules) {
  std::string bytes(300000, '\0');
  // i * 7 alone would repeat every 256 bytes; i / 251 shifts the pattern as it goes, so a block
  // copied from the wrong place is likely to show in the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  tree.file("cd/BIG.DAT", bytes);
  config.drive('E').hostRoot = tree.path("e");
  config.drive('E').sizeLimitBytes = 16 * 1024;
  tree.dir("e");
  start();
  std::vector<uint8_t> buffer(1 << 20);

  const int source = open("D:\\BIG.DAT", OpenMode::kRead);
  char first[10];
  // Ten bytes are read first so that source and target stand at different positions; a copy that
  // mixed them up would fail the two seeks below.
  ASSERT_EQ(read(source, first, sizeof first), 10);
  const int target = create("C:\\BIG.DAT", kAttrArchive);
  CopyCount n = copyBlock(source, target, buffer.data(), 100000);
  EXPECT_EQ(n.read, 100000);
  EXPECT_EQ(n.written, 100000);
  EXPECT_EQ(seek(source, 0, SeekFrom::kCurrent), 100010);
  EXPECT_EQ(seek(target, 0, SeekFrom::kCurrent), 100000);
  // The buffer's size, 1048576, is far more than is left, so the copy stops at the end of the
  // file: 300000 - 100010 = 199990.
  n = copyBlock(source, target, buffer.data(), static_cast<uint32_t>(buffer.size()));
  EXPECT_EQ(n.read, 199990);
  EXPECT_EQ(n.written, 199990);
  n = copyBlock(source, target, buffer.data(), static_cast<uint32_t>(buffer.size()));
  EXPECT_EQ(n.read, 0);
  EXPECT_EQ(n.written, 0);
  EXPECT_TRUE(close(target));
  EXPECT_EQ(readAll("C:\\BIG.DAT"), bytes.substr(10));

  // A size limit: what fits is written, the rest of the block is left in the buffer.
  EXPECT_EQ(seek(source, 0, SeekFrom::kStart), 0);
  const int limited = create("E:\\BIG.DAT", kAttrArchive);
  // The limit of 16 KB lets 16384 of the 20000 bytes through, and the two counts tell the caller
  // that the block was not written whole.
  n = copyBlock(source, limited, buffer.data(), 20000);
  EXPECT_EQ(n.read, 20000);
  EXPECT_EQ(n.written, 16 * 1024);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 20000),
            bytes.substr(0, 20000));
  EXPECT_TRUE(close(limited));
  EXPECT_EQ(readAll("E:\\BIG.DAT"), bytes.substr(0, 16 * 1024));

  // Write protection: nothing reaches the CD, and the critical-error handler hears of it.
  const int onCd = open("D:\\BIG.DAT", OpenMode::kReadWrite);
  ASSERT_GT(onCd, 0);
  n = copyBlock(source, onCd, buffer.data(), 1000);
  // The source has been read even though nothing could be written, so read and written must be
  // checked separately.
  EXPECT_EQ(n.read, 1000);
  EXPECT_EQ(n.written, 0);
  EXPECT_EQ(g_critical.errors, std::vector<int>({kErrWriteProtected}));
  EXPECT_TRUE(close(onCd));
  EXPECT_EQ(readAll("D:\\BIG.DAT"), bytes);

  int error = 0;
  // A read count of -1 means failure, as against 0 at the end of the file; 99 is never a valid
  // handle.
  EXPECT_EQ(copyBlock(99, target, buffer.data(), 10, &error).read, -1);
  EXPECT_EQ(error, kErrInvalidHandle);
  EXPECT_TRUE(close(source));
}

// Every handle has a position of its own, moved only by its own reads, writes, copies and seeks,
// while the bytes are the file's: what one handle writes the other reads at its own position.
TEST_F(DosTest, EachHandleKeepsItsOwnPosition) {
  tree.file("c/SHARED.DAT", "0123456789");
  start();
  const int reader = open("C:\\SHARED.DAT", OpenMode::kRead);
  const int writer = open("C:\\SHARED.DAT", OpenMode::kReadWrite);
  const int writeOnly = open("C:\\SHARED.DAT", OpenMode::kWrite);
  ASSERT_GT(reader, 0);
  ASSERT_GT(writer, 0);
  ASSERT_GT(writeOnly, 0);
  char buf[32] = {};
  EXPECT_EQ(read(reader, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "012");
  EXPECT_EQ(seek(writer, 0, SeekFrom::kCurrent), 0);
  EXPECT_EQ(seek(writer, 4, SeekFrom::kStart), 4);
  EXPECT_EQ(write(writer, "ab", 2), 2);
  // The write at 4 and 5 has turned the file into 0123ab6789 without moving the reader from 3, so
  // its next four bytes are 3ab6.
  EXPECT_EQ(seek(reader, 0, SeekFrom::kCurrent), 3);
  EXPECT_EQ(read(reader, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "3ab6");

  // A seek that would go before the start fails and leaves the position where it was, as does
  // a read that fails (this handle is opened for writing only).
  EXPECT_EQ(seek(reader, -8, SeekFrom::kCurrent), -1);
  EXPECT_EQ(seek(reader, -11, SeekFrom::kEnd), -1);
  EXPECT_EQ(seek(reader, 0, SeekFrom::kCurrent), 7);
  EXPECT_EQ(seek(writeOnly, 2, SeekFrom::kStart), 2);
  int error = 0;
  EXPECT_EQ(read(writeOnly, buf, 4, &error), -1);
  EXPECT_EQ(error, kErrAccessDenied);
  EXPECT_EQ(seek(writeOnly, 0, SeekFrom::kCurrent), 2);
  // Goes in at 2, where the failed read left this handle, and makes the file 01C3ab6789.
  EXPECT_EQ(write(writeOnly, "C", 1), 1);
  EXPECT_EQ(seek(writeOnly, 0, SeekFrom::kCurrent), 3);

  // Past the end a read gets nothing and a write leaves a gap of zero bytes before it.
  EXPECT_EQ(seek(reader, 12, SeekFrom::kStart), 12);
  EXPECT_EQ(read(reader, buf, 4), 0);
  EXPECT_EQ(seek(reader, 0, SeekFrom::kCurrent), 12);
  // Three past the end of ten bytes is 13; the byte written there makes the file 14 long, with
  // zeros at 10, 11 and 12.
  EXPECT_EQ(seek(writer, 3, SeekFrom::kEnd), 13);
  EXPECT_EQ(write(writer, "z", 1), 1);
  EXPECT_EQ(seek(writer, -2, SeekFrom::kCurrent), 12);
  EXPECT_EQ(seek(writer, 0, SeekFrom::kEnd), 14);
  EXPECT_EQ(tree.read("c/SHARED.DAT"), std::string("01C3ab6789") + std::string(3, '\0') + "z");

  // A copy starts at each handle's position and moves both on.
  const int copy = create("C:\\COPY.DAT", kAttrArchive);
  ASSERT_GT(copy, 0);
  EXPECT_EQ(write(copy, "head", 4), 4);
  EXPECT_EQ(seek(copy, 2, SeekFrom::kStart), 2);
  EXPECT_EQ(seek(reader, 5, SeekFrom::kStart), 5);
  // Bytes 5 to 7 of the shared file are b67. They go in at 2 over the "ad" of "head" and one byte
  // beyond, which gives heb67 and leaves the handles at 8 and 5.
  const CopyCount n = copyBlock(reader, copy, buf, 3);
  EXPECT_EQ(n.read, 3);
  EXPECT_EQ(n.written, 3);
  EXPECT_EQ(seek(reader, 0, SeekFrom::kCurrent), 8);
  EXPECT_EQ(seek(copy, 0, SeekFrom::kCurrent), 5);
  EXPECT_EQ(read(reader, buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_TRUE(close(copy));
  EXPECT_EQ(tree.read("c/COPY.DAT"), "heb67");
  EXPECT_TRUE(close(reader));
  EXPECT_TRUE(close(writer));
  EXPECT_TRUE(close(writeOnly));
}

TEST_F(DosTest, ClusterSizesFollowTheCapacityAndCountsStayInRange) {
  struct Case {
    uint64_t limit;
    uint16_t sectorsPerCluster;
    uint16_t totalClusters;
  };
  constexpr uint64_t kMB = 1024 * 1024;
  // Clusters grow with the capacity so that the count fits 16 bits: 200 MB in clusters of 8 * 512
  // bytes makes 51200. Where the division gives more than 65535, the count stops there, as for 128
  // MB in 2 KB clusters (65536) or 4096 MB in 32 KB ones (131072). A limit of 0 is a disk without
  // room, not a disk without a limit.
  const Case cases[] = {
      {1 * kMB, 4, 512},
      {128 * kMB, 4, 65535},
      {200 * kMB, 8, 51200},
      {512 * kMB, 16, 65535},
      {1024 * kMB, 32, 65535},
      {4096 * kMB, 64, 65535},
      {0, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    config.drive('C').sizeLimitBytes = c.limit;
    // init has to run again for each case to bring the new limit into force.
    start();
    const DiskFree free = diskFree(3);
    EXPECT_EQ(free.sectorsPerCluster, c.sectorsPerCluster);
    EXPECT_EQ(free.totalClusters, c.totalClusters);
    EXPECT_EQ(free.availableClusters, c.totalClusters);
  }
  // Without a limit the host's disk shows, within what a DOS of the time reports.
  config.drive('C').sizeLimitBytes.reset();
  start();
  const DiskFree host = diskFree(3);
  EXPECT_NE(host.sectorsPerCluster, 0xFFFF);
  EXPECT_LE(host.sectorsPerCluster, 64);
  // The shift applies to the whole product and turns bytes into KB. Even 65535 clusters of 64
  // sectors of 512 bytes stay below 2^32, so the product does not overflow.
  const uint32_t freeKB = static_cast<uint32_t>(host.availableClusters) * host.sectorsPerCluster *
                              host.bytesPerSector >>
                          10;
  EXPECT_LE(freeKB, 65535u * 32u);
  // 7 is G, which is not mapped; 0xFFFF sectors per cluster marks a bad drive.
  EXPECT_EQ(diskFree(7).sectorsPerCluster, 0xFFFF);
}

TEST_F(DosTest, AReadOnlyDriveRefusesEveryWrite) {
  tree.file("cd/FILE.TXT", "cd");
  tree.dir("cd/DIR");
  start();
  struct Case {
    const char* what;
    std::function<bool(int*)> call;
  };
  const Case cases[] = {
      {"create", [](int* e) { return create("D:\\NEW.TXT", 0, e) >= 0; }},
      {"remove", [](int* e) { return remove("D:\\FILE.TXT", e); }},
      {"rename", [](int* e) { return rename("D:\\FILE.TXT", "D:\\OTHER.TXT", e); }},
      {"mkdir", [](int* e) { return makeDirectory("D:\\NEWDIR", e); }},
      {"rmdir", [](int* e) { return removeDirectory("D:\\DIR", e); }},
      {"write",
       [](int* e) {
         const int h = open("D:\\FILE.TXT", OpenMode::kReadWrite, e);
         // A failed open returns true, which fails the case: the refusal is meant to come from
         // write.
         if (h < 0) return true;
         const bool wrote = write(h, "x", 1, e) >= 0;
         close(h);
         return wrote;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_critical = CriticalLog{};
    int error = 0;
    EXPECT_FALSE(c.call(&error));
    EXPECT_EQ(error, kErrWriteProtected);
    EXPECT_EQ(g_critical.errors, std::vector<int>{kErrWriteProtected});
  }
  EXPECT_FALSE(setAttributes("D:\\FILE.TXT", kAttrReadOnly));
  // Setting the attribute failed, and yet read-only is reported: files on a read-only drive show
  // it whatever the host says.
  EXPECT_EQ(attributes("D:\\FILE.TXT"), kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(tree.read("cd/FILE.TXT"), "cd");
  EXPECT_TRUE(tree.exists("cd/DIR"));
  // A handler that keeps answering "retry" is asked a bounded number of times.
  g_critical = CriticalLog{};
  g_critical.answer = 1;
  int error = 0;
  EXPECT_EQ(create("D:\\NEW.TXT", 0, &error), -1);
  EXPECT_EQ(error, kErrWriteProtected);
  // Four reports for one create, where the answer 3 in the cases above gave one. Without a bound
  // this handler would keep the call going for ever.
  EXPECT_EQ(g_critical.errors.size(), 4u);
}

TEST_F(DosTest, AMissingCdIsNotReady) {
  // The drive is mapped to a directory that does not exist, which stands for an empty CD drive.
  config.drive('E').hostRoot = tree.path("no-disc");
  start();
  int error = 0;
  EXPECT_FALSE(changeDirectory("E:\\", &error));
  EXPECT_EQ(error, kErrNotReady);
  EXPECT_EQ(g_critical.errors, std::vector<int>{kErrNotReady});
  // Inserting the disc between two tries lets the next one succeed.
  tree.dir("no-disc");
  // No start() comes between, so the drive must be looked at afresh on each call and not once in
  // init.
  EXPECT_TRUE(changeDirectory("E:\\"));
}

TEST_F(DosTest, DirectoriesAndTheCurrentDirectoryPerDrive) {
  tree.file("cd/SETUP/SETUP.EXE", "MZ");
  start();
  // The session starts on D, the drive that config.cdDrive names here.
  EXPECT_EQ(currentDrive(), 4);
  EXPECT_EQ(currentDirectory(), "");
  EXPECT_TRUE(makeDirectory("C:\\Tarnix"));
  // The parent is found in other capitals, while the new directory keeps the case it was given.
  EXPECT_TRUE(makeDirectory("C:\\TARNIX\\Maps"));
  EXPECT_TRUE(tree.exists("c/Tarnix/Maps"));
  int error = 0;
  EXPECT_FALSE(makeDirectory("C:\\TARNIX", &error));
  EXPECT_EQ(error, kErrAccessDenied);
  EXPECT_FALSE(makeDirectory("C:\\NONE\\SUB", &error));
  EXPECT_EQ(error, kErrPathNotFound);

  EXPECT_TRUE(changeDirectory("c:\\tarnix\\maps"));
  EXPECT_EQ(currentDirectory(3), "TARNIX\\MAPS");
  EXPECT_EQ(currentDrive(), 4);  // changing a directory does not change the drive
  // A path without a drive is taken from the current one, which is still D, so this enters
  // D:\SETUP although C was changed just before.
  EXPECT_TRUE(changeDirectory("SETUP"));
  EXPECT_EQ(currentDirectory(), "SETUP");
  EXPECT_GE(open("SETUP.EXE", OpenMode::kRead), 5);

  setCurrentDrive(3);
  EXPECT_EQ(currentDrive(), 3);
  // Each drive keeps its own current directory, so switching to C brings back the one set earlier,
  // and D still has SETUP.
  EXPECT_EQ(currentDirectory(), "TARNIX\\MAPS");
  EXPECT_EQ(currentDirectory(4), "SETUP");
  const int h = create("LEVEL.MAP", 0);
  EXPECT_GE(h, 5);
  close(h);
  EXPECT_TRUE(tree.exists("c/Tarnix/Maps/LEVEL.MAP"));
  EXPECT_TRUE(changeDirectory(".."));
  EXPECT_EQ(currentDirectory(), "TARNIX");
  EXPECT_FALSE(changeDirectory("NOWHERE", &error));
  EXPECT_EQ(error, kErrPathNotFound);
  // A failed change leaves the current directory as it was.
  EXPECT_EQ(currentDirectory(), "TARNIX");

  setCurrentDrive(26);  // not mapped: stays
  EXPECT_EQ(currentDrive(), 3);
  // 0 is no drive to switch to, although deviceAttributes and diskFree take it as the current
  // drive.
  setCurrentDrive(0);
  EXPECT_EQ(currentDrive(), 3);
  EXPECT_EQ(currentDirectory(26), "");

  EXPECT_FALSE(removeDirectory("C:\\TARNIX", &error));  // current directory of C:
  EXPECT_EQ(error, kErrCurrentDirectory);
  // A lone backslash is the root of the current drive. TARNIX stops being the current directory,
  // so the next refusal has its contents as the reason.
  EXPECT_TRUE(changeDirectory("\\"));
  EXPECT_FALSE(removeDirectory("C:\\TARNIX", &error));  // not empty
  EXPECT_EQ(error, kErrAccessDenied);
  EXPECT_TRUE(remove("C:\\TARNIX\\MAPS\\LEVEL.MAP"));
  EXPECT_TRUE(removeDirectory("C:\\TARNIX\\MAPS"));
  // A directory that is gone gives "path not found", not "file not found".
  EXPECT_FALSE(removeDirectory("C:\\TARNIX\\MAPS", &error));
  EXPECT_EQ(error, kErrPathNotFound);
  EXPECT_FALSE(tree.exists("c/Tarnix/Maps"));
}

TEST_F(DosTest, DrivesLocalDiskAndDeviceAttributes) {
  start();
  EXPECT_EQ(deviceAttributes(3), 0x0800);
  EXPECT_EQ(deviceAttributes(4) & 0x1000, 0x1000);
  EXPECT_EQ(deviceAttributes(4) & 0x0800, 0);
  // 0 stands for the current drive, which is D after start().
  EXPECT_EQ(deviceAttributes(0), deviceAttributes(4));
  // 5 is a letter that is not mapped, and 27 lies beyond Z; both give -1.
  EXPECT_EQ(deviceAttributes(5), -1);
  EXPECT_EQ(deviceAttributes(27), -1);
  EXPECT_EQ(diskFree(5).sectorsPerCluster, 0xFFFF);
  EXPECT_EQ(diskFree(0).bytesPerSector, 512);
  // The CD reports its size but no free space, even when its host directory has room.
  EXPECT_EQ(diskFree(4).availableClusters, 0);
  EXPECT_GT(diskFree(4).totalClusters, 0);
}

TEST_F(DosTest, TheEnvironment) {
  start();
  EXPECT_EQ(environment(), (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\",
                                                     "WINDIR=C:\\WINDOWS"}));
  EXPECT_EQ(getEnv("windir"), "C:\\WINDOWS");
  putEnv("DOS4G=QUIET");
  EXPECT_EQ(getEnv("DOS4G"), "QUIET");
  // Names are compared without regard to case, so this replaces the value set as DOS4G and adds no
  // second variable.
  putEnv("dos4g=LOUD");
  EXPECT_EQ(getEnv("DOS4G"), "LOUD");
  putEnv("DOS4G=");
  EXPECT_EQ(getEnv("DOS4G"), "");
  putEnv("NOEQUALS");
  // Back to the three variables of the start: "DOS4G=" removed its variable, and a text without an
  // equals sign was ignored.
  EXPECT_EQ(environment().size(), 3u);
  // init builds the environment anew from the config, and an empty Windows directory leaves WINDIR
  // out, so COMSPEC and PATH remain.
  config.windowsDirectory.clear();
  start();
  EXPECT_EQ(getEnv("WINDIR"), "");
  EXPECT_EQ(environment().size(), 2u);
}

TEST_F(DosTest, AHostProgramRunsInTheMappedDirectoryWithTheDosEnvironment) {
  // The script records its directory and three of its variables, makes a file and ends with 5, so
  // one run shows the working directory, the environment, the exit code and the files a child
  // leaves behind.
  tree.file("c/GAME/record.sh", "#!/bin/sh\npwd > " + tree.path("record.out") +
                                    "\nenv | grep -E '^(DOS4G|WINDIR|COMSPEC)=' | sort >> " +
                                    tree.path("record.out") + "\necho made > made.txt\nexit 5\n");
  fs::permissions(tree.path("c/GAME/record.sh"), fs::perms::owner_all);
  start();
  putEnv("DOS4G=QUIET");
  ASSERT_TRUE(changeDirectory("C:\\GAME"));
  // changeDirectory does not switch drives, so both calls are needed before RECORD.SH can be found
  // by its bare name.
  setCurrentDrive(3);
  EXPECT_EQ(execute("RECORD.SH", {}), 5) << executeProblem();
  EXPECT_EQ(executeProblem(), "");
  // canonical resolves links in the path of the temporary directory, so that the text agrees with
  // the child's pwd.
  EXPECT_EQ(tree.read("record.out"), fs::canonical(tree.path("c/GAME")).string() +
                                         "\nCOMSPEC=C:\\COMMAND.COM\nDOS4G=QUIET\n"
                                         "WINDIR=C:\\WINDOWS\n");
  // What the child made is there at once, even in a directory looked at just before.
  EXPECT_EQ(readAll("MADE.TXT"), "made\n");
  // -1 means that no program ran, which sets it apart from the child's exit code; executeProblem
  // then gives the reason.
  EXPECT_EQ(execute("C:\\GAME\\NONE.EXE", {}), -1);
  EXPECT_EQ(executeProblem(), "C:\\GAME\\NONE.EXE does not exist");
}

// Of the programs that do not start, a DOS program that no emulator can run is told apart,
// and each start forgets what the one before it was.
// The way to an emulator, after the reason.
#define kAdvice                                                                             \
  ". Install DOSBox (the dosbox package), or name an emulator with \"emulator = COMMAND\" " \
  "under [dos] in machine.conf"

TEST_F(DosTest, ADosProgramThatNoEmulatorCanRunIsToldApartFromOtherFailedStarts) {
  // The content tells the two .EXE files apart: this one begins with MZ, the mark of a DOS
  // executable, and BROKEN.EXE does not.
  tree.file("c/GAME/SETUP.EXE", "MZ and a DOS program");
  tree.file("c/GAME/BROKEN.EXE", "no program");
  tree.file("c/GAME/host.sh", "#!/bin/sh\nexit 0\n");
  fs::permissions(tree.path("c/GAME/host.sh"), fs::perms::owner_all);
  struct Case {
    const char* emulator;
    const char* program;
    int code;
    bool lackedEmulator;
    const char* problem;
  };
  // SETUP.EXE comes back between the other programs, so a flag or message left over from the start
  // before would show up in the next row.
  const Case cases[] = {
      {"", "C:\\GAME\\SETUP.EXE", -1, true,
       "C:\\GAME\\SETUP.EXE is a DOS program and no DOS emulator is configured" kAdvice},
      {"", "C:\\GAME\\BROKEN.EXE", -1, false,
       "C:\\GAME\\BROKEN.EXE is neither a host program nor a DOS program"},
      {"", "C:\\GAME\\SETUP.EXE", -1, true,
       "C:\\GAME\\SETUP.EXE is a DOS program and no DOS emulator is configured" kAdvice},
      {"", "C:\\GAME\\NONE.EXE", -1, false, "C:\\GAME\\NONE.EXE does not exist"},
      {"", "C:\\GAME\\SETUP.EXE", -1, true,
       "C:\\GAME\\SETUP.EXE is a DOS program and no DOS emulator is configured" kAdvice},
      {"", "C:\\GAME\\HOST.SH", 0, false, ""},
      {"no-such-dos-emulator", "C:\\GAME\\SETUP.EXE", -1, true,
       "C:\\GAME\\SETUP.EXE is a DOS program and the DOS emulator 'no-such-dos-emulator' is not "
       "installed" kAdvice},
  };
  config.dosEmulator.clear();
  config.loadedFrom = "machine.conf";
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.emulator) + " " + c.program);
    // A restart happens only when the emulator changes. The rows with no emulator thus run in one
    // session, where execute itself must clear what the last start left.
    if (config.dosEmulator != c.emulator) {
      config.dosEmulator = c.emulator;
      start();
    }
    EXPECT_EQ(execute(c.program, {}), c.code);
    EXPECT_EQ(executeLackedEmulator(), c.lackedEmulator);
    EXPECT_EQ(executeProblem(), c.problem);
  }
}

// A create that fails says why; a link that leads out of the drive is named as the cause.
TEST_F(DosTest, AFailedCreateSaysWhy) {
  tree.dir("c/GAME");
  tree.dir("outside");
  tree.file("outside/KEPT.EXE", "kept");
  // This link's target does not exist, and the next one's does: the first could make a file
  // outside the drive, the second could empty one.
  fs::create_symlink(tree.path("outside/NEW.EXE"), tree.path("c/GAME/NEW.EXE"));
  fs::create_symlink(tree.path("outside/KEPT.EXE"), tree.path("c/GAME/KEPT.EXE"));
  start();
  struct Case {
    const char* path;
    const char* problem;
  };
  const Case cases[] = {
      {"C:\\GAME\\NEW.EXE",
       "C:\\GAME\\NEW.EXE is a symbolic link that leads out of drive C:, and no file is created "
       "through one"},
      {"C:\\GAME\\KEPT.EXE",
       "C:\\GAME\\KEPT.EXE is a symbolic link that leads out of drive C:, and no file is created "
       "through one"},
      {"C:\\NONE\\A.TXT", "C:\\NONE\\A.TXT cannot be created: its directory does not exist"},
      {"D:\\A.TXT", "D:\\A.TXT cannot be created: the drive is write-protected"},
      {"C:\\GAME",
       "C:\\GAME cannot be created: access is denied (a directory or a read-only file "
       "of that name)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_LT(create(c.path, 0), 0);
    EXPECT_EQ(createProblem(), c.problem);
  }
  EXPECT_FALSE(fs::exists(tree.path("outside/NEW.EXE")));
  EXPECT_EQ(tree.read("outside/KEPT.EXE"), "kept");
  const int h = create("C:\\GAME\\OK.TXT", 0);
  EXPECT_GT(h, 0);
  // A create that succeeds clears the reason left by the failures before it.
  EXPECT_EQ(createProblem(), "");
  close(h);
}

TEST(PrintableNameTest, BytesOutsidePrintableAsciiAreEscaped) {
  struct Case {
    std::string name;
    std::string shown;
  };
  // Escapes are \x and two capital hex digits, and a backslash in the name passes unchanged. The
  // fourth name is built with its length, 4, because a plain literal would end at the zero byte.
  const Case cases[] = {
      {"C:\\TARNIX\\A.EXE", "C:\\TARNIX\\A.EXE"},
      {"6\xef\xbf\xbdl5", "6\\xEF\\xBF\\xBDl5"},
      {"\x1b[2J\r\n", "\\x1B[2J\\x0D\\x0A"},
      {std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(printableName(c.name), c.shown);
}

TEST_F(DosTest, DiskWorkIsCounted) {
  tree.file("c/A.TXT", "abc");
  start();
  const uint64_t before = diskWorkCount();
  const int h = open("C:\\A.TXT", OpenMode::kRead);
  char buf[3];
  read(h, buf, 3);
  close(h);
  // Checks that the count grows and not by how much, so the amount counted for each call is left
  // open.
  EXPECT_GT(diskWorkCount(), before);
}

}  // namespace
}  // namespace pc::dos
