/*
 * Exercises the file, disk, critical-error, digit and working-memory calls against drives whose
 * files the tests place with putFile and read back with getFile. Many cases compare
 * pc::dos::diskWorkCount before and after a call, which pins how many reads or writes it makes.
 * Calls that end the program run inside EXPECT_EXIT, in a child process, so what they change there
 * does not reach the lines after them. The load directory and the critical-error answer are state
 * kept between calls, so tests set them before the call that depends on them.
 */
#include "pc/dos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos_fixture.h"

namespace screenlib_test {
namespace {

using DosLoadTest = DosTest;

// Content that can be rebuilt from its length alone. 13 is odd, so 256 bytes in a row are all
// different, and i / 256 shifts each following run by one: byte 0 is 0 and byte 256 is 1. Data
// moved by a whole run therefore shows.
std::vector<uint8_t> bytes(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 13 + i / 256);
  return v;
}

TEST_F(DosLoadTest, PathJoinsDirectoryAndNameWithOneBackslash) {
  struct Case {
    const char* directory;
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"C:\\GAME", "font0001.fnt", "C:\\GAME\\font0001.fnt"},
      {"C:\\GAME\\", "font0001.fnt", "C:\\GAME\\font0001.fnt"},
      {"", "pointer.img", "pointer.img"},
      // Directory and name together are cut to 80 characters.
      {"C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\HHHHHHHH",
       "font0001.fnt",
       "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\HHHHHHHH\\font0"},
  };
  putFile("C:\\GAME\\FONT0001.FNT", bytes(10));
  putFile("C:\\POINTER.IMG", bytes(10));
  // Drive 3 is C, so with an empty directory the bare name pointer.img is looked for there.
  pc::dos::setCurrentDrive(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    dosSetLoadDirectory(c.directory);
    // A path that reaches the capacity has lost its end and names no existing file. The long
    // directory has 74 characters; a backslash and "font0" bring it to 80, and the load stops the
    // program with the cut name.
    if (std::strlen(c.path) < dosLoadPath.kCapacity) {
      dosFreeBlock(dosLoadFile(c.name, nullptr));
      EXPECT_STREQ(dosLoadPath.c_str(), c.path);
    } else {
      std::string pattern = std::string("File not found: ") + c.path + "\r\n";
      // The expected text is used as a regular expression, so each backslash is doubled. Stepping
      // by 2 passes both the inserted one and the original, otherwise the loop would find the same
      // one for ever.
      for (size_t at = 0; (at = pattern.find('\\', at)) != std::string::npos; at += 2) {
        pattern.insert(at, 1, '\\');
      }
      EXPECT_EXIT(dosLoadFile(c.name, nullptr), testing::ExitedWithCode(1), pattern);
    }
  }
}

TEST_F(DosLoadTest, LoadReadsInPiecesUntilAShortRead) {
  struct Case {
    size_t size;
    uint64_t reads;
  };
  // A piece is 65535 bytes and a read that returns fewer ends the loop. A file of exactly 65535
  // therefore needs a second, empty read, and 200000 takes three full pieces and one of 3395.
  const Case cases[] = {{0, 1}, {1, 1}, {65534, 1}, {65535, 2}, {65536, 2}, {200000, 4}};
  dosSetLoadDirectory("C:\\GAME");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const auto content = bytes(c.size);
    putFile("C:\\GAME\\DATA.BIN", content);
    const uint64_t before = pc::dos::diskWorkCount();
    uint8_t* block = dosLoadFile("data.bin", nullptr);
    EXPECT_EQ(pc::dos::diskWorkCount() - before, c.reads);
    EXPECT_EQ(dosLoadedBytes, c.size);
    EXPECT_EQ(std::vector<uint8_t>(block, block + c.size), content);
    dosFreeBlock(block);
  }
}

TEST_F(DosLoadTest, LoadIntoAGivenBlock) {
  putFile("C:\\GAME\\DATA.BIN", bytes(300));
  dosSetLoadDirectory("C:\\GAME");
  std::vector<uint8_t> dest(300);
  // Given a destination, the load returns that same pointer and the caller still owns the memory,
  // so there is no dosFreeBlock here.
  EXPECT_EQ(dosLoadFile("data.bin", dest.data()), dest.data());
  EXPECT_EQ(dest, bytes(300));
}

TEST_F(DosLoadTest, FatalCallsNameTheFile) {
  dosSetLoadDirectory("C:\\GAME");
  // Four backslashes stand for one in the message: the C++ literal halves them and the regular
  // expression halves them again.
  EXPECT_EXIT(dosLoadFile("none.img", nullptr), testing::ExitedWithCode(1),
              "DOS: File not found: C:\\\\GAME\\\\none\\.img\r\n");
  EXPECT_EXIT(dosOpenFile("C:\\NONE.TXT"), testing::ExitedWithCode(1),
              "DOS: File not found: C:\\\\NONE\\.TXT\r\n");
  EXPECT_EXIT(dosFileSize("NONE.TXT"), testing::ExitedWithCode(1),
              "DOS: File not found: NONE\\.TXT\r\n");
  EXPECT_EXIT(dosCreateFile("D:\\READONLY.TXT"), testing::ExitedWithCode(1),
              "DOS: Error creating file: D:\\\\READONLY\\.TXT\r\nD:\\\\READONLY\\.TXT cannot be "
              "created: the drive is write-protected\\.\r\n");
  // A name read from a binary file comes out escaped, not as raw bytes on the terminal.
  EXPECT_EXIT(dosFileSize("6\xef\xbf\xbdl5\x1b"), testing::ExitedWithCode(1),
              "DOS: File not found: 6\\\\xEF\\\\xBF\\\\xBDl5\\\\x1B\r\n");
}

TEST_F(DosLoadTest, FileStopsRestoreTheTextScreenAndKeyboardFirst) {
  // Installed first so that "keyboard BIOS" in the trace shows the keyboard being handed back
  // before the message is printed.
  kbdInstall();
  fake->traceStateOnConsole = true;
  EXPECT_EXIT(dosOpenFile("C:\\NONE.TXT"), testing::ExitedWithCode(1),
              "\\[mode 3, keyboard BIOS\\]\\[[^]]*\\]DOS: File not found");
}

TEST_F(DosLoadTest, OpenCreateSizeAndMissing) {
  putFile("C:\\A.TXT", bytes(1234));
  EXPECT_EQ(dosFileSize("C:\\A.TXT"), 1234u);
  EXPECT_EQ(dosFileMissing("C:\\A.TXT"), 0);
  EXPECT_EQ(dosFileMissing("C:\\B.TXT"), 1);
  putFile("C:\\DIR\\X.TXT", bytes(1));
  EXPECT_EQ(dosFileMissing("C:\\DIR"), 1) << "there, but not a file that opens for reading";
  // dosOpen and dosCreate report failure as handle 0 and return, while dosOpenFile and
  // dosCreateFile end the program.
  EXPECT_EQ(dosOpen("C:\\B.TXT"), 0);
  EXPECT_EQ(dosCreate("D:\\B.TXT"), 0) << "the CD is read-only";

  const int32_t h = dosOpenFile("C:\\A.TXT");
  std::vector<uint8_t> buf(2000);
  // Both reads continue from the handle's position: 1000 bytes, then the remaining 234 of the 1000
  // asked for. Mind the arguments: dosReadFile takes the handle last, dosRead takes it first.
  EXPECT_EQ(dosReadFile(buf.data(), 1000, h), 1000u);
  EXPECT_EQ(dosRead(h, buf.data() + 1000, 1000), 234u);
  dosCloseFile(h);
  buf.resize(1234);
  EXPECT_EQ(buf, bytes(1234));

  const int32_t c = dosCreateFile("C:\\NEW.TXT");
  EXPECT_GT(c, 0);
  dosCloseFile(c);
  EXPECT_EQ(dosFileSize("C:\\NEW.TXT"), 0u);
  EXPECT_EQ(dosDelete("C:\\NEW.TXT"), 1);
  EXPECT_EQ(dosDelete("C:\\NEW.TXT"), 0);
  EXPECT_EQ(dosFileMissing("C:\\NEW.TXT"), 1);
}

TEST_F(DosLoadTest, WriteFileGoesInPiecesOf32K) {
  struct Case {
    size_t size;
    uint64_t writes;
  };
  // Pieces are 32768 bytes: 70000 is two full ones and 4464. Unlike loading, an exact multiple
  // needs no extra call, but an empty write still makes one.
  const Case cases[] = {{70000, 3}, {65536, 2}, {32768, 1}, {1, 1}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // The same name is created again for each size, so the shorter content matches only if
    // creating empties the old file.
    const int32_t h = dosCreateFile("C:\\OUT.BIN");
    const auto content = bytes(c.size);
    const uint64_t before = pc::dos::diskWorkCount();
    EXPECT_EQ(dosWriteFile(content.data(), static_cast<uint32_t>(c.size), h), 0);
    EXPECT_EQ(pc::dos::diskWorkCount() - before, c.writes);
    dosCloseFile(h);
    EXPECT_EQ(getFile("C:\\OUT.BIN"), content);
  }
}

TEST_F(DosLoadTest, WriteFileReportsAFullDisk) {
  // The limit is set before remount(). It has room for the first piece of 32768 bytes but not for
  // a second full one.
  cLimitBytes = 40000;
  remount();
  const int32_t h = dosCreateFile("C:\\OUT.BIN");
  const auto content = bytes(70000);
  // The second piece goes out short: the file is not what was asked for.
  EXPECT_EQ(dosWriteFile(content.data(), 70000, h), 1);
  dosCloseFile(h);
  EXPECT_LE(getFile("C:\\OUT.BIN").size(), 40000u);
}

TEST_F(DosLoadTest, WriteTriesThreeTimesAndReturnsTheCountDone) {
  cLimitBytes = 8192;
  remount();
  const pc::dos::DiskFree df = pc::dos::diskFree(3);
  const uint32_t room = uint32_t{df.availableClusters} * df.sectorsPerCluster * df.bytesPerSector;
  // The room has to lie between 1 and 19999 bytes, or the write below would be empty or complete
  // instead of cut short.
  ASSERT_GT(room, 0u);
  ASSERT_LT(room, 20000u);
  const int32_t h = dosCreate("C:\\OUT.BIN");
  ASSERT_GT(h, 0);
  const auto content = bytes(20000);
  const uint64_t before = pc::dos::diskWorkCount();
  EXPECT_EQ(dosWrite(h, content.data(), 20000), room);
  // The shortfall is tried again, but only up to three calls, so a full disk cannot keep the loop
  // going.
  EXPECT_EQ(pc::dos::diskWorkCount() - before, 3u);
  EXPECT_EQ(dosWrite(h, content.data(), 0), 0u);
  dosClose(h);

  const int32_t full = dosCreate("C:\\SMALL.BIN");
  EXPECT_EQ(dosWrite(full, content.data(), 10), 0u) << "the disk is full";
  dosClose(full);
}

TEST_F(DosLoadTest, WriteOfAWholeBufferIsOneCall) {
  const int32_t h = dosCreate("C:\\OUT.BIN");
  const auto content = bytes(100000);
  const uint64_t before = pc::dos::diskWorkCount();
  EXPECT_EQ(dosWrite(h, content.data(), 100000), 100000u);
  // dosWriteFile would need four pieces for this size; dosWrite hands the whole buffer over at
  // once.
  EXPECT_EQ(pc::dos::diskWorkCount() - before, 1u);
  dosClose(h);
  EXPECT_EQ(getFile("C:\\OUT.BIN"), content);
}

TEST_F(DosLoadTest, FileTimesRoundTrip) {
  const int32_t h = dosCreateFile("C:\\T.TXT");
  // Two different values, so time and date coming back swapped would show.
  dosSetFileTime(h, 0x6543, 0x2A21);
  uint32_t time = 0;
  uint32_t date = 0;
  dosGetFileTime(h, &time, &date);
  EXPECT_EQ(time, 0x6543u);
  EXPECT_EQ(date, 0x2A21u);
  dosCloseFile(h);
}

TEST_F(DosLoadTest, AFailingReadStopsAfterShowingTheCode) {
  // A font for the code: every digit a solid 4 x 4 block.
  std::vector<uint8_t> font = {4, 0, 4, 0};
  for (int c = 33; c <= '9'; ++c) {
    // The 25 codes from 33 to '9' take 4 table bytes each, so the one glyph they all share starts
    // at 4 + 100 = 104.
    const int offset = 4 + 4 * ('9' - 33 + 1);
    font.insert(font.end(),
                {static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8), 4, 0});
  }
  // Four rows of one word each, low byte first: 0xF000 sets the four leftmost pixels.
  font.insert(font.end(), {0, 0xF0, 0, 0xF0, 0, 0xF0, 0, 0xF0});
  auto* block = new uint8_t[font.size()];
  std::copy(font.begin(), font.end(), block);
  ASSERT_TRUE(fontLoadBlock(1, block, static_cast<uint32_t>(font.size())));
  // The code is drawn with the current font, so one must be set before the read fails.
  fontSet(1);
  kbdInstall();
  fake->traceStateOnConsole = true;
  putFile("C:\\A.TXT", bytes(10));
  const int h = pc::dos::open("C:\\A.TXT", pc::dos::OpenMode::kWrite);
  ASSERT_GT(h, 0);
  uint8_t buf[10];
  // A handle open for writing cannot be read: DOS answers 5, access denied.
  // Three digits of 16 pixels in colour 245 were shown, then the screen and keyboard given back.
  EXPECT_EXIT(
      dosRead(h, buf, 10), testing::ExitedWithCode(0),
      "\\[mode 3, keyboard BIOS\\]\\[presents 1, pixels of 245 shown 48\\]DOS: Read error 005");
}

TEST_F(DosLoadTest, DiskQueries) {
  const pc::dos::DiskFree c = pc::dos::diskFree(3);
  // 0xFFFF sectors per cluster is how DOS marks an invalid drive; the sums below would mean
  // nothing then.
  ASSERT_NE(c.sectorsPerCluster, 0xFFFF);
  EXPECT_EQ(dosDiskFreeKB(3),
            (uint32_t{c.availableClusters} * c.sectorsPerCluster * c.bytesPerSector) >> 10);
  // The mask is the cluster size less one: 8 sectors of 512 bytes would give 4095.
  EXPECT_EQ(dosClusterMask(3), uint32_t{c.sectorsPerCluster} * c.bytesPerSector - 1);
  EXPECT_EQ(dosIsLocalDisk(3), 1);
  EXPECT_EQ(dosIsLocalDisk(4), 0) << "the CD";
  EXPECT_EQ(dosIsLocalDisk(20), 0) << "not mapped";
}

TEST_F(DosLoadTest, DiskFreeOfAnInvalidDriveIsZeroAndLeavesTheAnswerAtRetry) {
  for (int drive : {20, 26, 27}) {
    SCOPED_TRACE(drive);
    // Set to something other than retry, so the check below shows that dosDiskFreeKB itself
    // changes the stored answer. A caller that relies on another answer has to set it again
    // afterwards.
    critSetAnswer(kCritFail);
    EXPECT_EQ(dosDiskFreeKB(drive), 0u);
    EXPECT_EQ(critGetAnswer(), kCritRetry);
    EXPECT_EQ(dosClusterMask(drive), 0u);
  }
}

TEST_F(DosLoadTest, CriticalErrorHandlerInstallsOnce) {
  EXPECT_FALSE(critInstalled());
  EXPECT_EQ(critGetAnswer(), kCritIgnore);
  critInstall();
  // Installing or removing a second time must do no harm.
  critInstall();
  EXPECT_TRUE(critInstalled());
  critSetAnswer(kCritFail);
  EXPECT_EQ(critGetAnswer(), kCritFail);
  critRemove();
  critRemove();
  EXPECT_FALSE(critInstalled());
}

TEST_F(DosLoadTest, TheHandlerAnswersDosWithTheStoredAnswer) {
  critInstall();
  // Writing to the read-only CD is a critical error: "fail" lets the call fail...
  critSetAnswer(kCritFail);
  EXPECT_EQ(dosCreate("D:\\NEW.TXT"), 0);
  // ...and "end the program" ends it.
  critSetAnswer(kCritEndProgram);
  EXPECT_EXIT(dosCreate("D:\\NEW.TXT"), testing::ExitedWithCode(1), "Critical error");
  critRemove();
  // Were the handler still installed, this answer would end the test program instead of letting
  // the create fail.
  critSetAnswer(kCritEndProgram);
  EXPECT_EQ(dosCreate("D:\\NEW.TXT"), 0) << "without the handler DOS fails the call";
}

TEST(NumToDigits, WritesExactlyNDigits) {
  struct Case {
    int32_t value;
    int n;
    const char* expected;
  };
  // The count n leaves out the minus sign, so -5 with 3 digits fills four characters. The lowest
  // int32_t has no positive counterpart in 32 bits, so simply negating it would not work.
  const Case cases[] = {
      {7, 3, "007"},
      {-5, 3, "-005"},
      {0, 2, "00"},
      {99, 2, "99"},
      {123456789, 10, "0123456789"},
      {2147483647, 10, "2147483647"},
      {-2147483647 - 1, 10, "-2147483648"},
  };
  for (const Case& c : cases) {
    char buf[16];
    // The filler shows whether anything is written past the last digit; ending the string is left
    // to the caller.
    std::memset(buf, 'x', sizeof buf);
    numToDigits(c.value, buf, c.n);
    const size_t len = std::strlen(c.expected);
    EXPECT_EQ(std::string(buf, len), c.expected);
    EXPECT_EQ(buf[len], 'x') << "no terminator";
  }
}

class WorkMemTest : public ScreenTest {};

TEST_F(WorkMemTest, AllocationIsAlignedAndBuildsTheTables) {
  // Small requests, 0 included, must still give at least 65536 - 32 = 65504 usable bytes from the
  // aligned start.
  for (uint32_t size : {0u, 100u, 65536u, 200000u}) {
    workMemAlloc(size);
    ASSERT_NE(workMem, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(workMem) % 32, 0u);
    // The whole promised area is usable.
    std::memset(workMem, 0xA5, std::max<uint32_t>(size, 65536 - 32));
  }
  EXPECT_EQ(replicatedColour[0], 0u);
  // The colour byte is repeated in all four bytes of the word.
  EXPECT_EQ(replicatedColour[0xAB], 0xABABABABu);
  // The entries checked match 65535 / n rounded down: 10 gives 6553 and 1022 gives 64. Entry 0 has
  // no quotient and holds the same 65535 as entry 1.
  EXPECT_EQ(reciprocalTable[0], 65535u);
  EXPECT_EQ(reciprocalTable[1], 65535u);
  EXPECT_EQ(reciprocalTable[10], 6553u);
  EXPECT_EQ(reciprocalTable[1022], 64u);
  workMemFree();
  EXPECT_EQ(workMem, nullptr);
}

TEST_F(WorkMemTest, LocksSucceedAndAFailedLockOfAHandlerStops) {
  // Here 0 means success and 1 failure. The object's own address merely serves as some valid
  // memory.
  EXPECT_EQ(lockRegion(this, 0), 0);
  EXPECT_EQ(lockRegion(this, 16), 0);
  EXPECT_EQ(unlockRegion(this, 16), 0);
  // From here on locks of a nonzero length fail. lockRegion reports that to its caller, whereas
  // kbdInstall and critInstall end the program, with exit code 0.
  workMemFailLocksForTest(true);
  EXPECT_EQ(lockRegion(this, 0), 0) << "a length of 0 does nothing";
  EXPECT_EQ(lockRegion(this, 16), 1);
  EXPECT_NE(fake->console.find("Uh oh.\n"), std::string::npos);
  EXPECT_EXIT(kbdInstall(), testing::ExitedWithCode(0), "SYSTEM: Unable to Lock Memory Region\\.");
  EXPECT_EXIT(critInstall(), testing::ExitedWithCode(0), "SYSTEM: Unable to Lock Memory Region\\.");
}

}  // namespace
}  // namespace screenlib_test
