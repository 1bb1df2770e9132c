// The PIF image: the template field by field, and the three filled paths.

#include "engine/pif.h"

#include <gtest/gtest.h>

#include <string>

#include "pif_table.h"

namespace {

TEST(PifImage, TemplateMatchesTheFieldTable) {
  const PifImage& t = pifTemplate();
  // Empty paths mean that the template must hold zeros in all three path fields.
  EXPECT_EQ(pif_table::Check(t.data(), t.size(), "", "", ""), std::vector<std::string>{});
}

TEST(PifImage, FillsTheThreePathsForAnInstallDirectory) {
  struct Case {
    const char* directory;
    const char* program;
    const char* icon;
  };
  // The root case must give C:\tarnix.exe without a doubled backslash, while the start-up
  // directory keeps its own.
  const Case cases[] = {
      {"C:\\GAME", "C:\\GAME\\tarnix.exe", "C:\\GAME\\tarnix.ico"},
      {"C:\\", "C:\\tarnix.exe", "C:\\tarnix.ico"},
      {"D:\\GAMES\\TARNIX", "D:\\GAMES\\TARNIX\\tarnix.exe", "D:\\GAMES\\TARNIX\\tarnix.ico"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(fillPif(c.directory));
    EXPECT_EQ(pif_table::Check(pifImage.data(), pifImage.size(), c.program, c.directory, c.icon),
              std::vector<std::string>{})
        << c.directory;
  }
}

TEST(PifImage, ALongerDirectoryAfterAShorterOneLeavesNoResidue) {
  // The long path is filled in first, so any of its characters left behind the short one would
  // show up in the check.
  ASSERT_TRUE(fillPif("C:\\A\\VERY\\LONG\\INSTALL\\DIRECTORY"));
  ASSERT_TRUE(fillPif("C:\\G"));
  EXPECT_EQ(pif_table::Check(pifImage.data(), pifImage.size(), "C:\\G\\tarnix.exe", "C:\\G",
                             "C:\\G\\tarnix.ico"),
            std::vector<std::string>{});
  const PifImage once = pifImage;
  ASSERT_TRUE(fillPif("C:\\G"));
  // Filling again with the same directory must not change a byte.
  EXPECT_EQ(pifImage, once);
}

TEST(PifImage, PathsThatDoNotFitTheirFieldsAreRefusedWhole) {
  // The program file field holds 62 characters: the directory plus "\tarnix.exe" (11).
  const std::string fits = "C:\\" + std::string(51 - 3, 'A');
  ASSERT_EQ(fits.size() + 11, 62u);
  EXPECT_TRUE(fillPif(fits));
  const PifImage before = pifImage;
  const std::string tooLong = fits + "B";
  EXPECT_FALSE(fillPif(tooLong));
  // A refused directory must leave the image as it was, with no field half updated.
  EXPECT_EQ(pifImage, before);
}

}  // namespace
