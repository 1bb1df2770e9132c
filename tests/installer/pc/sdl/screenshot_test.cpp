/*
 * Checks how a capture gets its file name and its directory. nextScreenshotPath asks a caller's
 * predicate which paths exist, so the numbering is tested without touching the disk, while
 * screenshotDirectory reads XDG_PICTURES_DIR and looks at the real file system.
 */
#include "pc/sdl/screenshot.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pc::sdl {
namespace {

// Pictures and text captures share one series of numbers: tarnix-0001.txt makes the next picture
// 0002. Gaps are filled from the bottom.
TEST(SdlScreenshotName, TakesTheLowestNumberNoFileUses) {
  struct Case {
    const char* name;
    std::set<std::string> existing;
    std::string ext;
    std::string expected;
  };
  const Case cases[] = {
      {"empty directory", {}, "png", "shots/tarnix-0001.png"},
      {"after two",
       {"shots/tarnix-0001.png", "shots/tarnix-0002.png"},
       "png",
       "shots/tarnix-0003.png"},
      {"a gap is filled", {"shots/tarnix-0002.png"}, "png", "shots/tarnix-0001.png"},
      {"a text capture holds its number",
       {"shots/tarnix-0001.txt"},
       "png",
       "shots/tarnix-0002.png"},
      {"and the other way round", {"shots/tarnix-0001.png"}, "txt", "shots/tarnix-0002.txt"},
      {"other names do not count",
       {"shots/tarnix-1.png", "shots/other-0001.png"},
       "png",
       "shots/tarnix-0001.png"},
  };
  for (const Case& c : cases) {
    const auto exists = [&](const std::string& p) { return c.existing.count(p) > 0; };
    EXPECT_EQ(nextScreenshotPath("shots", c.ext, exists), c.expected) << c.name;
  }
}

// An empty result means no free number; an empty directory means the current one.
TEST(SdlScreenshotName, NoNameWhenEveryNumberIsTaken) {
  EXPECT_EQ(nextScreenshotPath("d", "png", [](const std::string&) { return true; }), "");
  EXPECT_EQ(nextScreenshotPath("", "png", [](const std::string&) { return false; }),
            "./tarnix-0001.png");
}

TEST(SdlScreenshotDirectory, PicturesDirectoryWhenItExists) {
  const char* saved = std::getenv("XDG_PICTURES_DIR");
  // Copied before the first setenv, which may invalidate the pointer getenv returned.
  const std::string keep = saved ? saved : "";
  setenv("XDG_PICTURES_DIR", ::testing::TempDir().c_str(), 1);
  EXPECT_EQ(screenshotDirectory(), ::testing::TempDir());
  setenv("XDG_PICTURES_DIR", "/nonexistent/tarnix/pictures", 1);
  EXPECT_EQ(screenshotDirectory(), ".");
  unsetenv("XDG_PICTURES_DIR");
  EXPECT_EQ(screenshotDirectory(), ".");
  // If the variable was unset at the start, the unsetenv above has already restored that.
  if (saved) setenv("XDG_PICTURES_DIR", keep.c_str(), 1);
}

}  // namespace
}  // namespace pc::sdl
