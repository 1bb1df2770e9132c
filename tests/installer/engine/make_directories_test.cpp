// Directory creation and the writability probe of a bare drive root.

#include "engine/make_directories.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine_fixture.h"
#include "pc/dos.h"
#include "screenlib/crit.h"
#include "script/shutdown.h"

namespace {

namespace fs = std::filesystem;

class DirectoriesTest : public fixture::EngineTest {
 protected:
  // The path is returned as a std::string so that the expectations compare text and not the
  // address of the local buffer.
  std::string Current() {
    char text[128];
    getCurrentDirectory(text, sizeof text);
    return text;
  }
};

TEST_F(DirectoriesTest, MakesTheMissingDirectoriesFromTheRootDown) {
  struct Case {
    const char* path;
    const char* hostDirectory;
  };
  // The first case leaves GAME behind, so the second has to accept an existing parent. The third
  // ends in a backslash, which must not count as one more empty directory name.
  const Case cases[] = {
      {"C:\\GAME", "GAME"},
      {"C:\\GAME\\DATA", "GAME/DATA"},
      {"C:\\NEW\\SUB\\", "NEW/SUB"},
      {"C:\\A\\B\\C\\D", "A/B/C/D"},
  };
  for (const Case& c : cases) {
    // Each case starts as if the root had not been probed yet, whatever the case before left in
    // the flag.
    probePending = 1;
    EXPECT_EQ(MakeDirectories(c.path), 1) << c.path;
    // The loop variable c hides the fixture's c(), hence this->c().
    EXPECT_TRUE(fs::is_directory(this->c() / c.hostDirectory)) << c.path;
  }
}

TEST_F(DirectoriesTest, LeavesTheCurrentDriveAndDirectoryAsTheyWere) {
  fs::create_directories(cd() / "SUB");
  ASSERT_EQ(ChangeDirectory("D:\\SUB"), 1);
  EXPECT_EQ(MakeDirectories("C:\\GAME\\DATA"), 1);
  EXPECT_EQ(Current(), "D:\\SUB");
  // A bare root takes the probe path and not the creation path, so restoring the directory is
  // checked there as well.
  probePending = 1;
  EXPECT_EQ(MakeDirectories("C:\\"), 1);
  EXPECT_EQ(Current(), "D:\\SUB");
}

TEST_F(DirectoriesTest, TheCriticalErrorAnswerIsPutBack) {
  critSetAnswer(kCritFail);
  config().drive('C').readOnly = true;
  Restart();
  critSetAnswer(kCritFail);
  EXPECT_EQ(MakeDirectories("C:\\GAME"), 0);
  EXPECT_EQ(critGetAnswer(), kCritFail);
}

TEST_F(DirectoriesTest, AWritableRootIsProbedOncePerRun) {
  probePending = 1;
  EXPECT_EQ(MakeDirectories("C:\\"), 1);
  EXPECT_EQ(probePending, 0);
  // Both spellings are looked for because the host's file names may be case-sensitive.
  EXPECT_FALSE(fs::exists(c() / "16061973.cpr"));
  EXPECT_FALSE(fs::exists(c() / "16061973.CPR"));
  // Were it probed again it would fail now that the drive is read-only.
  config().drive('C').readOnly = true;
  Restart();
  probePending = 0;
  EXPECT_EQ(MakeDirectories("C:\\"), 1);
}

TEST_F(DirectoriesTest, AReadOnlyRootFailsAndStaysPending) {
  config().drive('C').readOnly = true;
  Restart();
  probePending = 1;
  EXPECT_EQ(MakeDirectories("C:\\"), 0);
  EXPECT_EQ(probePending, 1);
  // The second call has to fail as well: a flag cleared by the first failure would let it return 1
  // without a probe.
  EXPECT_EQ(MakeDirectories("C:\\"), 0);
  EXPECT_EQ(probePending, 1);
}

TEST_F(DirectoriesTest, AnExistingDirectoryOnAReadOnlyMediumCountsAsThere) {
  fs::create_directories(cd() / "GAME" / "DATA");
  EXPECT_EQ(MakeDirectories("D:\\GAME\\DATA"), 1);
  EXPECT_EQ(MakeDirectories("D:\\GAME\\MISSING"), 0);
  EXPECT_FALSE(fs::exists(cd() / "GAME" / "MISSING"));
}

TEST_F(DirectoriesTest, ADriveThatDoesNotExistFails) {
  probePending = 1;
  EXPECT_EQ(MakeDirectories("Q:\\GAME"), 0);
  EXPECT_EQ(MakeDirectories("Q:\\"), 0);
}

}  // namespace
