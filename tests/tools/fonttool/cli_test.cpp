// fonttool as a user runs it.

#include <gtest/gtest.h>

#include "fonttool/font.h"
#include "tarnix_version.h"
#include "test_font.h"
#include "tool_run.h"
#include "tools/png_io.h"

namespace {

using tooltest::run;

// Kept as a std::string, the type in which the tests hand the program to run.
const std::string kTool = FONTTOOL_PATH;

// The test framework makes a new fixture object for each test, so the constructor writes both BDF
// inputs anew and no test depends on files another one made. tiny.bdf is the font that builds;
// wide.bdf holds a glyph too wide for the format.
class FonttoolCli : public ::testing::Test {
 protected:
  FonttoolCli() : dir_("fonttool") {
    tooltest::writeBytes(dir_.file("tiny.bdf"), {fonttest::kBdf.begin(), fonttest::kBdf.end()});
    tooltest::writeBytes(dir_.file("wide.bdf"),
                         {fonttest::kWideBdf.begin(), fonttest::kWideBdf.end()});
  }
  tooltest::ScratchDir dir_;
};

TEST_F(FonttoolCli, HelpAndVersion) {
  auto help = run(kTool, {"--help"}, dir_.path());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("fonttool build IN.bdf OUT.fnt"), std::string::npos);
  EXPECT_EQ(run(kTool, {"--version"}, dir_.path()).out,
            std::string("fonttool ") + TARNIX_VERSION + "\n");
}

TEST_F(FonttoolCli, BuildInfoPreview) {
  // The options are given in both accepted forms, --last 103 as two words and --space=3 as one.
  // Code 103 is 'g', so the range ends on a glyph the BDF has.
  auto b = run(kTool,
               {"build", dir_.file("tiny.bdf"), dir_.file("font0001.fnt"), "--last", "103",
                "--proportional", "--space=3"},
               dir_.path());
  ASSERT_EQ(b.exitCode, 0) << b.err;
  // Missing glyphs are reported on standard error although the build succeeds. The gaps in the
  // list are the codes with a glyph of their own: 33, 63, 65 and 103.
  EXPECT_NE(b.err.find("no glyph for codes 34-62, 64, 66-102; they get the DEFAULT_CHAR glyph"),
            std::string::npos)
      << b.err;
  auto info = run(kTool, {"info", dir_.file("font0001.fnt")}, dir_.path());
  EXPECT_EQ(info.exitCode, 0);
  // The width of 1 comes from --proportional, which cuts '!' to its stroke; without it that glyph
  // is 5 wide. The space advance is the 3 given above.
  EXPECT_NE(info.out.find("height 8, space advance 3, codes 33 to 103, glyph widths 1 to 5"),
            std::string::npos)
      << info.out;
  // The text holds a real newline, which splits it into two preview lines.
  auto p = run(kTool,
               {"preview", dir_.file("font0001.fnt"), dir_.file("p.png"), "--text", "A!\ngA",
                "--scale", "1"},
               dir_.path());
  ASSERT_EQ(p.exitCode, 0) << p.err;
  auto png = tools::readPng(dir_.file("p.png"));
  ASSERT_TRUE(png.ok());
  auto font = fonttool::loadFnt(dir_.file("font0001.fnt"));
  ASSERT_TRUE(font.ok());
  // The picture is as wide as its longest line, here "gA", because '!' is only one pixel wide. The
  // 8 is a margin of 4 on both sides at scale 1.
  EXPECT_EQ(png->width, fonttool::textWidth(*font, "gA") + 8);
  // Two lines of 8 rows plus one row between lines, and the margins: 26 pixels.
  EXPECT_EQ(png->height, 2 * 9 + 8);
  // Without --text every glyph is shown.
  EXPECT_EQ(run(kTool, {"preview", dir_.file("font0001.fnt"), dir_.file("all.png")}, dir_.path())
                .exitCode,
            0);
}

TEST_F(FonttoolCli, FailuresNameTheFileAndLeaveNothingBehind) {
  // This file plays two parts: the older output that a failed build must not touch, and a damaged
  // font of 3 bytes for the preview cases.
  tooltest::writeBytes(dir_.file("keep.fnt"), {'o', 'l', 'd'});
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  // Exit code 1 stands for a file that cannot be read or used, 2 for a wrong command line. The bad
  // scale case names the damaged font as well and still expects 2, so the option is judged before
  // the font.
  const Case cases[] = {
      {"glyph too wide",
       {"build", dir_.file("wide.bdf"), dir_.file("keep.fnt")},
       1,
       "glyph \"wide\" (code 36 '$') is 17 pixels wide"},
      {"missing BDF",
       {"build", dir_.file("none.bdf"), dir_.file("keep.fnt")},
       1,
       "cannot read " + dir_.file("none.bdf")},
      {"range backwards",
       {"build", dir_.file("tiny.bdf"), dir_.file("keep.fnt"), "--first", "90", "--last", "80"},
       2,
       "--last must not come before --first"},
      {"range outside a byte",
       {"build", dir_.file("tiny.bdf"), dir_.file("keep.fnt"), "--last", "300"},
       2,
       "--last must be a whole number from 33 to 255"},
      {"damaged font file",
       {"preview", dir_.file("keep.fnt"), dir_.file("o.png")},
       1,
       dir_.file("keep.fnt") + ": 3 bytes"},
      {"bad scale",
       {"preview", dir_.file("keep.fnt"), dir_.file("o.png"), "--scale", "x"},
       2,
       "--scale"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run(kTool, c.args, dir_.path());
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.err.find("fonttool: "), std::string::npos);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(tooltest::slurp(dir_.file("keep.fnt")), "old");
    // Beyond the three files known here nothing may remain, neither o.png nor a half-written
    // output.
    EXPECT_EQ(dir_.others({"tiny.bdf", "wide.bdf", "keep.fnt"}), std::vector<std::string>{});
  }
}

}  // namespace
