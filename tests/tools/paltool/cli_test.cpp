// paltool as a user runs it: files in, files out, messages and exit codes.

#include <gtest/gtest.h>

#include "paltool/palette.h"
#include "tarnix_version.h"
#include "tool_run.h"

namespace {

using tooltest::run;

const std::string kTool = PALTOOL_PATH;

TEST(PaltoolCli, HelpAndVersion) {
  // The directory name differs from test to test, since tests in one process share the process id
  // that makes up the rest of the name.
  tooltest::ScratchDir dir("paltool-help");
  auto help = run(kTool, {"--help"}, dir.path());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: paltool convert"), std::string::npos);
  auto version = run(kTool, {"--version"}, dir.path());
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string("paltool ") + TARNIX_VERSION + "\n");
}

TEST(PaltoolCli, ConvertsBetweenAllKinds) {
  tooltest::ScratchDir dir("paltool-convert");
  // Entry i is (i, 255 - i, 4), so red and green run through every 8-bit value and any lost bit
  // shows in the comparison at the end.
  std::string gpl = "GIMP Palette\nName: t\n#\n";
  for (int i = 0; i < 256; ++i) {
    gpl +=
        std::to_string(i) + " " + std::to_string(255 - i) + " 4 Entry" + std::to_string(i) + "\n";
  }
  tooltest::writeBytes(dir.file("in.gpl"), std::vector<uint8_t>(gpl.begin(), gpl.end()));

  // One call of the tool. The steps form a chain in which later ones read what earlier ones wrote,
  // so their order is fixed.
  struct Step {
    std::vector<std::string> args;
    const char* output;
    std::size_t size;  // 0: not checked
  };
  // Without --form the output is the 6-bit form, 256 x 3 = 768 bytes; rgb8 puts eight bytes in
  // front, which makes 776. The PNG and the text palette have no fixed size to check.
  const Step steps[] = {
      {{"convert", dir.file("in.gpl"), dir.file("a.pal")}, "a.pal", 768},
      {{"convert", dir.file("in.gpl"), dir.file("b.pal"), "--form", "rgb8"}, "b.pal", 776},
      {{"convert", dir.file("b.pal"), dir.file("c.png"), "--cell=2"}, "c.png", 0},
      {{"convert", dir.file("c.png"), dir.file("d.gpl")}, "d.gpl", 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.output);
    auto r = run(kTool, s.args, dir.path());
    // A failed step ends the test, as the next one would have no input.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    if (s.size) {
      EXPECT_EQ(std::filesystem::file_size(dir.file(s.output)), s.size);
    }
  }
  // The 8-bit form and the PNG keep every bit; the 6-bit form keeps the top six.
  auto d = paltool::loadPalette(dir.file("d.gpl"));
  // d.gpl has been through the 8-bit form, the PNG and the text form, while a.pal comes straight
  // from the input in six bits.
  auto a = paltool::loadPalette(dir.file("a.pal"));
  ASSERT_TRUE(d.ok());
  ASSERT_TRUE(a.ok());
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(d->colours[i],
              (paltool::Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 4}));
    // Red 7 is stored as 1 and red 255 as 63, so only the reduced values can be compared.
    EXPECT_EQ(paltool::reduce8(a->colours[i].r), i >> 2);
  }
  auto show = run(kTool, {"show", dir.file("a.pal")}, dir.path());
  EXPECT_EQ(show.exitCode, 0);
  EXPECT_NE(show.out.find("768 bytes, 6-bit form"), std::string::npos);
  // The row for entry 255 gives the index, then the colour in eight bits (255, 0, 4), then the
  // same in six bits (63, 0, 1).
  EXPECT_NE(show.out.find("  255  255     0    4   63  0  1"), std::string::npos) << show.out;
}

TEST(PaltoolCli, FailuresNameTheFileAndLeaveNothingBehind) {
  tooltest::ScratchDir dir("paltool-fail");
  // 100 bytes fit neither form of a .pal file, so each attempt to load this must fail.
  tooltest::writeBytes(dir.file("short.pal"), std::vector<uint8_t>(100, 0));
  tooltest::writeBytes(dir.file("keep.gpl"), {'o', 'l', 'd'});
  // A single colour is enough for a valid palette. The missing-directory case needs an input that
  // loads, so that the failure comes from writing.
  const std::string good = "GIMP Palette\n1 2 3\n";
  tooltest::writeBytes(dir.file("good.gpl"), std::vector<uint8_t>(good.begin(), good.end()));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  // Exit code 1 is for files that cannot be read or written and 2 for a wrong command line. The
  // bad form is paired with a damaged input and still expects 2, so the options have to be checked
  // before the file is loaded.
  const Case cases[] = {
      {"missing input",
       {"convert", dir.file("nope.pal"), dir.file("keep.gpl")},
       1,
       "cannot read " + dir.file("nope.pal")},
      {"damaged input over an existing output",
       {"convert", dir.file("short.pal"), dir.file("keep.gpl")},
       1,
       dir.file("short.pal") + ": 100 bytes"},
      {"unknown output kind",
       {"convert", dir.file("short.pal"), dir.file("x.act")},
       1,
       "short.pal"},
      {"output directory missing",
       {"convert", dir.file("good.gpl"), dir.file("no/dir/x.pal")},
       1,
       "cannot write " + dir.file("no/dir/x.pal")},
      {"bad form",
       {"convert", dir.file("short.pal"), dir.file("x.pal"), "--form", "ega"},
       2,
       "--form"},
      {"unknown option", {"convert", "--colour", "a", "b"}, 2, "unknown option --colour"},
      {"unknown command", {"mix", "a"}, 2, "unknown command \"mix\""},
      {"too few arguments", {"convert", dir.file("short.pal")}, 2, "convert needs IN and OUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run(kTool, c.args, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.err.find("paltool: "), std::string::npos);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // keep.gpl is the output of the first two cases; a tool that opened its output before reading
    // its input would have emptied it.
    EXPECT_EQ(tooltest::slurp(dir.file("keep.gpl")), "old");
    // Neither a half-written output nor a temporary file may remain.
    EXPECT_EQ(dir.others({"short.pal", "keep.gpl", "good.gpl"}), std::vector<std::string>{});
  }
}

}  // namespace
