/*
 * Checks palette writes, fades and reads against the fake DAC, which records every full write with
 * the retrace count at that moment, and palette loading against files on a mounted DOS drive.
 * palSet and palFade both leave currentPalette pointing at the caller's own buffer, so that buffer
 * must live as long as it is current. palFade starts from that palette, which is why each fade
 * here follows a palSet.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "dos_fixture.h"
#include "screen_fixture.h"

namespace screenlib_test {
namespace {

using PalTest = ScreenTest;

// Values stay within the 0 to 63 of a DAC component, and another seed gives different bytes.
std::vector<uint8_t> palette(uint8_t seed) {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 768; ++i) p[i] = static_cast<uint8_t>((i * 7 + seed) % 64);
  return p;
}

TEST_F(PalTest, SetWaitsForRetraceWritesAllEntriesAndBecomesCurrent) {
  const auto p = palette(3);
  palSet(p.data());
  ASSERT_EQ(fake->dacFrames.size(), 1u);
  EXPECT_EQ(fake->dacFrames[0].retraceStarts, 1) << "written after the retrace began";
  EXPECT_TRUE(std::equal(p.begin(), p.end(), fake->dac.begin()));
  EXPECT_EQ(currentPalette, p.data());
}

TEST_F(PalTest, GetReadsTheHardwareAndLeavesTheCurrentPalette) {
  const auto p = palette(5);
  palSet(p.data());
  // The hardware is changed behind the library, so the bytes read back can only come from there
  // and not from the current palette.
  for (int i = 0; i < 768; ++i) fake->dac[i] = static_cast<uint8_t>(63 - i % 64);
  std::array<uint8_t, 768> read{};
  palGet(read.data());
  EXPECT_EQ(read, fake->dac);
  EXPECT_EQ(currentPalette, p.data());
}

// No retrace is waited for, nothing is written, and the target does not become current.
TEST_F(PalTest, FadeOfZeroStepsChangesNothing) {
  const auto source = palette(1);
  const auto target = palette(9);
  palSet(source.data());
  const size_t writes = fake->dacFrames.size();
  const int retraces = fake->retraceStarts;
  palFade(target.data(), 0);
  EXPECT_EQ(fake->dacFrames.size(), writes);
  EXPECT_EQ(fake->retraceStarts, retraces);
  EXPECT_EQ(currentPalette, source.data());
}

TEST_F(PalTest, FadeShowsTheSourceFirstAndEndsOnTheTarget) {
  struct Case {
    int steps;
  };
  const Case cases[] = {{1}, {2}, {20}, {30}};
  const std::vector<uint8_t> source(768, 60);
  std::vector<uint8_t> target(768, 0);
  target[5] = 63;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    palSet(source.data());
    // palSet has itself written a frame and waited for a retrace, so both records are cleared to
    // count the fade alone.
    fake->dacFrames.clear();
    fake->retraceStarts = 0;
    palFade(target.data(), c.steps);
    EXPECT_EQ(fake->retraceStarts, c.steps + 1) << "n steps last n + 1 retraces";
    ASSERT_EQ(fake->dacFrames.size(), static_cast<size_t>(c.steps + 1));
    EXPECT_TRUE(std::equal(source.begin(), source.end(), fake->dacFrames.front().rgb.begin()));
    EXPECT_TRUE(std::equal(target.begin(), target.end(), fake->dacFrames.back().rgb.begin()));
    EXPECT_EQ(currentPalette, target.data());
    // In between, every component moves monotonically from source to target.
    for (size_t f = 1; f < fake->dacFrames.size(); ++f) {
      // Component 0 falls from 60 to 0 and component 5 rises from 60 to 63, which covers both
      // directions.
      EXPECT_LE(fake->dacFrames[f].rgb[0], fake->dacFrames[f - 1].rgb[0]);
      EXPECT_GE(fake->dacFrames[f].rgb[5], fake->dacFrames[f - 1].rgb[5]);
    }
  }
}

TEST_F(PalTest, FadeStepsAreTruncatedFixedPoint) {
  // From 0 to 63 in 20 steps: step = 63 * 65536 / 20, frame k shows floor(k * step / 65536).
  const std::vector<uint8_t> black(768, 0);
  const std::vector<uint8_t> white(768, 63);
  palSet(black.data());
  fake->dacFrames.clear();
  palFade(white.data(), 20);
  const int32_t step = 63 * 65536 / 20;
  // The step is 206438, so frame 1 shows 3 and frame 10 shows 31, just short of 31.5. The loop
  // stops at 19 because truncation would make frame 20 show 62; the last frame has to be the
  // target itself, as the test above checks.
  for (int k = 0; k < 20; ++k) EXPECT_EQ(fake->dacFrames[k].rgb[0], (k * step) >> 16) << k;
}

class PalLoadTest : public DosTest {};

TEST_F(PalLoadTest, ReadsBothFileForms) {
  std::vector<uint8_t> plain(768);
  for (int i = 0; i < 768; ++i) plain[i] = static_cast<uint8_t>(i % 64);
  // The longer form has 8 bytes in front and components from 0 to 255, which are shifted down to 0
  // to 63 on loading; the plain form is taken as it is.
  std::vector<uint8_t> wide(8 + 768, 0xAA);  // the header bytes are not looked at
  for (int i = 0; i < 768; ++i) wide[8 + i] = static_cast<uint8_t>(255 - i % 256);
  wide[8] = 252;
  putFile("C:\\GAME\\PLAIN.PAL", plain);
  putFile("C:\\GAME\\WIDE.PAL", wide);
  dosSetLoadDirectory("C:\\GAME");

  // Without a buffer palLoad returns a block of its own, which the caller frees with dosFreeBlock;
  // with one it fills and returns that.
  uint8_t* a = palLoad("plain.pal", nullptr);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), a));
  std::array<uint8_t, 768> b{};
  EXPECT_EQ(palLoad("wide.pal", b.data()), b.data());
  EXPECT_EQ(b[0], 63) << "252 shifted right by 2";
  for (int i = 1; i < 768; ++i) EXPECT_EQ(b[i], (255 - i % 256) >> 2) << i;
  dosFreeBlock(a);
}

TEST_F(PalLoadTest, MissingAndShortFilesStop) {
  putFile("C:\\GAME\\SHORT.PAL", std::vector<uint8_t>(500, 1));
  // The closing backslash must not be doubled in the reported path; the test above sets the
  // directory without one.
  dosSetLoadDirectory("C:\\GAME\\");
  EXPECT_EXIT(palLoad("none.pal", nullptr), testing::ExitedWithCode(1),
              "DOS: File not found: C:\\\\GAME\\\\none\\.pal");
  EXPECT_EXIT(palLoad("short.pal", nullptr), testing::ExitedWithCode(1),
              "PAL: Damaged palette file: C:\\\\GAME\\\\short\\.pal");
}

}  // namespace
}  // namespace screenlib_test
