// imgtool as a user runs it.

#include <gtest/gtest.h>

#include "imgtool/image.h"
#include "tarnix_version.h"
#include "tool_run.h"

namespace {

using tooltest::run;

const std::string kTool = IMGTOOL_PATH;

// GoogleTest builds a new fixture object for each test, so each one starts with its own directory
// holding nothing but p.gpl, and the directory goes when dir_ is destroyed.
class ImgtoolCli : public ::testing::Test {
 protected:
  ImgtoolCli() : dir_("imgtool") {
    paltool::Palette p;
    // Masking with 0xFC gives each run of four entries one colour: 4 to 7 are all (4, 251, 64).
    // Tests that expect an exact index back therefore have to pick the first entry of a run.
    for (int i = 0; i < 256; ++i) {
      p.colours[i] =
          paltool::Rgb{static_cast<uint8_t>(i & 0xFC), static_cast<uint8_t>(255 - (i & 0xFC)), 64};
    }
    palette_ = p;
    // ASSERT macros cannot be used in a constructor, so a failed save is only recorded here and
    // the test body still runs.
    EXPECT_TRUE(paltool::savePalette(dir_.file("p.gpl"), p, {}).ok());
  }
  tooltest::ScratchDir dir_;
  paltool::Palette palette_;
};

TEST_F(ImgtoolCli, HelpAndVersion) {
  auto help = run(kTool, {"--help"}, dir_.path());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("imgtool encode --palette"), std::string::npos);
  auto version = run(kTool, {"--version"}, dir_.path());
  EXPECT_EQ(version.out, std::string("imgtool ") + TARNIX_VERSION + "\n");
}

TEST_F(ImgtoolCli, EncodeDecodeRoundTrip) {
  // A true-colour picture in colours of the palette comes back index for index.
  tools::PngImage png;
  // The 21 pixels take indices 4, 16, 28 and so on up to 244. All are multiples of four, the
  // lowest entry of their run, and index 0 is left out, which the info line at the end relies on.
  png.width = 7;
  png.height = 3;
  std::vector<uint8_t> expected;
  for (int i = 0; i < 21; ++i) {
    const int index = 4 + i * 12;
    // The colour as the screen shows it is used, not the stored one, so that the picture matches
    // the palette exactly and no note is printed.
    const paltool::Rgb c = palette_.shown(index);
    for (uint8_t v : {c.r, c.g, c.b, uint8_t{255}}) png.pixels.push_back(v);
    expected.push_back(static_cast<uint8_t>(index));
  }
  ASSERT_TRUE(tools::writePng(dir_.file("in.png"), png).ok());
  auto enc = run(
      kTool, {"encode", "--palette", dir_.file("p.gpl"), dir_.file("in.png"), dir_.file("x.img")},
      dir_.path());
  ASSERT_EQ(enc.exitCode, 0) << enc.err;
  EXPECT_EQ(enc.err, "");  // every colour was exact: no note
  auto img = imgtool::loadImg(dir_.file("x.img"));
  ASSERT_TRUE(img.ok());
  EXPECT_EQ(img->width, 7);
  EXPECT_EQ(img->pixels, expected);

  auto dec = run(kTool, {"decode", dir_.file("x.img"), dir_.file("p.gpl"), dir_.file("back.png")},
                 dir_.path());
  ASSERT_EQ(dec.exitCode, 0) << dec.err;
  auto back = tools::readPng(dir_.file("back.png"));
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(back->indexed);
  EXPECT_EQ(back->pixels, expected);
  // ... and an indexed PNG in the same palette is taken index for index.
  auto again =
      run(kTool,
          {"encode", "--palette=" + dir_.file("p.gpl"), dir_.file("back.png"), dir_.file("y.img")},
          dir_.path());
  // The call above joins option and value with "=", while the first encode passes them as two
  // arguments, so both spellings are run.
  ASSERT_EQ(again.exitCode, 0) << again.err;
  // Comparing whole files covers the header as well as the pixels.
  EXPECT_EQ(tooltest::slurp(dir_.file("y.img")), tooltest::slurp(dir_.file("x.img")));

  auto bmp = run(kTool, {"decode", dir_.file("x.img"), dir_.file("p.gpl"), dir_.file("x.bmp")},
                 dir_.path());
  ASSERT_EQ(bmp.exitCode, 0) << bmp.err;
  EXPECT_EQ(tooltest::slurp(dir_.file("x.bmp")).substr(0, 2), "BM");

  auto info = run(kTool, {"info", dir_.file("x.img")}, dir_.path());
  EXPECT_NE(info.out.find("7 x 3, 21 indices used, 0 pixels of index 0"), std::string::npos)
      << info.out;
}

TEST_F(ImgtoolCli, InexactColoursAreNoted) {
  tools::PngImage png;
  png.width = 1;
  png.height = 1;
  // Every palette entry has blue 64, so blue 200 cannot match exactly. The tool still succeeds and
  // only leaves a note on stderr.
  png.pixels = {1, 2, 200, 255};
  ASSERT_TRUE(tools::writePng(dir_.file("odd.png"), png).ok());
  auto r = run(
      kTool, {"encode", "--palette", dir_.file("p.gpl"), dir_.file("odd.png"), dir_.file("o.img")},
      dir_.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("1 of 1 colours are not in the palette"), std::string::npos) << r.err;
}

TEST_F(ImgtoolCli, FailuresNameTheFileAndLeaveNothingBehind) {
  tooltest::writeBytes(dir_.file("bad.png"), {'n', 'o', 't'});
  // This file serves twice: as an existing output that a failed encode must not touch, and as a
  // damaged input, since three bytes are shorter than the 12-byte header.
  tooltest::writeBytes(dir_.file("keep.img"), {'o', 'l', 'd'});
  // A bare header of zeros means 0 x 0 pixels. The library reads such an image without error, but
  // decode has to refuse it.
  tooltest::writeBytes(dir_.file("empty.img"), std::vector<uint8_t>(12, 0));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  // Exit code 1 stands for a file that cannot be used and 2 for a wrong command line. The last
  // case gives a damaged input too, yet expects 2, so the output name has to be judged first.
  const Case cases[] = {
      {"not a PNG",
       {"encode", "--palette", dir_.file("p.gpl"), dir_.file("bad.png"), dir_.file("keep.img")},
       1,
       dir_.file("bad.png") + ": not a readable PNG"},
      {"missing palette",
       {"encode", "--palette", dir_.file("none.pal"), dir_.file("bad.png"), dir_.file("keep.img")},
       1,
       "cannot read " + dir_.file("none.pal")},
      {"no palette given", {"encode", dir_.file("bad.png"), dir_.file("keep.img")}, 2, "--palette"},
      {"damaged image",
       {"decode", dir_.file("keep.img"), dir_.file("p.gpl"), dir_.file("o.png")},
       1,
       dir_.file("keep.img") + ": 3 bytes"},
      {"empty image",
       {"decode", dir_.file("empty.img"), dir_.file("p.gpl"), dir_.file("o.png")},
       1,
       "the image is empty"},
      {"unknown output kind",
       {"decode", dir_.file("keep.img"), dir_.file("p.gpl"), dir_.file("o.gif")},
       2,
       "o.gif: the output is a .png or a .bmp"},
  };
  // The cases share one directory, so anything one of them leaves behind also shows up in those
  // that follow.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run(kTool, c.args, dir_.path());
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.err.find("imgtool: "), std::string::npos);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(tooltest::slurp(dir_.file("keep.img")), "old");
    // The captured stdout.txt and stderr.txt are already deleted by run, so only files made by the
    // tool itself can appear here.
    EXPECT_EQ(dir_.others({"p.gpl", "bad.png", "keep.img", "empty.img"}),
              std::vector<std::string>{});
  }
}

}  // namespace
