// The layering of the whole tree, written once in layers.txt: every #include "..." of the
// product's sources points down, and the check itself finds an include that does not.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layer_rules.h"

namespace {

namespace fs = std::filesystem;

// The test directory macro comes from the build, so the tests find the sources whatever directory
// they are started in.
const fs::path kSource = TARNIX_TEST_SOURCE_DIR;
// Built from kSource, so it has to stay below it: constants of one file are initialised from top
// to bottom.
const fs::path kFixture = kSource / "tests/layering/fixtures/upward";

// Puts one described violation on each line, so that a failed expectation prints the offending
// includes and not just a count.
std::string joined(const std::vector<layering::Violation>& violations) {
  std::string text;
  for (const auto& v : violations) text += layering::describe(v) + "\n";
  return text;
}

// Loading the rules is an ASSERT because *layers may be read only when parsing succeeded; a typing
// error in layers.txt then shows as its own message.
TEST(Layering, EveryIncludeOfTheProductPointsDown) {
  auto layers = layering::readLayers(kSource / "tests/layering/layers.txt");
  ASSERT_TRUE(layers.ok()) << layers.error().message;
  const auto violations = layering::checkTree(kSource, *layers);
  EXPECT_TRUE(violations.empty()) << joined(violations);
}

// Looks at the rules alone, without reading any source. In a loop two modules would each lie below
// the other, and "up" would mean nothing.
TEST(Layering, TheLayersThemselvesHaveNoLoop) {
  auto layers = layering::readLayers(kSource / "tests/layering/layers.txt");
  ASSERT_TRUE(layers.ok()) << layers.error().message;
  EXPECT_EQ(layering::findLoop(*layers), "");
}

TEST(LayeringCheck, ReportsAnUpwardAndASidewaysIncludeWithFileAndLine) {
  auto layers = layering::readLayers(kFixture / "layers.txt");
  ASSERT_TRUE(layers.ok()) << layers.error().message;
  const auto violations = layering::checkTree(kFixture, *layers);
  // The indexed checks below need both entries, so a wrong count stops the test here. They also
  // fix the order: high.cpp comes before low.cpp.
  ASSERT_EQ(violations.size(), 2u) << joined(violations);

  EXPECT_EQ(violations[0].file, "lib/high/src/high.cpp");
  EXPECT_EQ(violations[0].line, 5);
  EXPECT_NE(violations[0].message.find("\"side/side.h\""), std::string::npos);
  EXPECT_NE(violations[0].message.find("sideways"), std::string::npos);

  EXPECT_EQ(violations[1].file, "lib/low/src/low.cpp");
  EXPECT_EQ(violations[1].line, 3);
  EXPECT_NE(violations[1].message.find("low may not include high"), std::string::npos);
  EXPECT_NE(violations[1].message.find("points up"), std::string::npos);
  // rfind with start 0 can match only at the very beginning, so 0 means "starts with"; the same
  // text further in would give npos.
  EXPECT_EQ(layering::describe(violations[1]).rfind("lib/low/src/low.cpp:3: ", 0), 0u);
}

TEST(LayeringCheck, FilesAndIncludesOutsideEveryModuleAreReported) {
  // Nothing follows the colon, so low may include no other module. As high/ is no known prefix
  // here, the include gets the "no module" message instead of "may not include".
  auto layers = layering::parseLayers("roots lib\nlow lib/low low/ :\n", "t.txt");
  ASSERT_TRUE(layers.ok()) << layers.error().message;
  // The fixture's high and side folders are no module in these rules.
  const auto violations = layering::checkTree(kFixture, *layers);
  const std::string text = joined(violations);
  EXPECT_NE(text.find("lib/high/src/high.cpp: belongs to no module"), std::string::npos) << text;
  EXPECT_NE(text.find("lib/side/side.h: belongs to no module"), std::string::npos) << text;
  EXPECT_NE(text.find("lib/low/src/low.cpp:3: includes \"high/high.h\", which belongs to no "
                      "module"),
            std::string::npos)
      << text;
}

TEST(LayeringCheck, BadRulesAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"roots a\na a a/\n", "t.txt:2: no \":\""},
      {"roots a\na a :\n", "t.txt:2: a module needs a name, a folder and an include prefix"},
      {"roots a\na a a/ :\na b b/ :\n", "t.txt:3: module a is named twice"},
      {"roots a\na a a/ : b\n", "t.txt:2: module a may include b, which is no module"},
      {"a a a/ :\n", "t.txt:0: no \"roots\" line"},
      {"roots\n", "t.txt:1: \"roots\" names no folder"},
  };
  for (const Case& c : cases) {
    auto layers = layering::parseLayers(c.text, "t.txt");
    ASSERT_FALSE(layers.ok()) << c.text;
    EXPECT_EQ(layers.error().message.rfind(c.message, 0), 0u)
        << c.text << " gave " << layers.error().message;
  }
}

TEST(LayeringCheck, ALoopAmongTheRulesIsNamed) {
  auto layers = layering::parseLayers("roots x\na x/a a/ : b\nb x/b b/ : c\nc x/c c/ : a\n", "t");
  ASSERT_TRUE(layers.ok()) << layers.error().message;
  EXPECT_EQ(layering::findLoop(*layers), "a -> b -> c -> a");
  // The same rules with c's list left empty: that one edge closed the loop.
  auto down = layering::parseLayers("roots x\na x/a a/ : b\nb x/b b/ : c\nc x/c c/ :\n", "t");
  ASSERT_TRUE(down.ok());
  EXPECT_EQ(layering::findLoop(*down), "");
}

}  // namespace
