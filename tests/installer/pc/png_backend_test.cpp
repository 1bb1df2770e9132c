/*
 * Checks that a picture written as PNG reads back with its palette applied, that failures name the
 * file, and how the global backend and stop hook behave. Calls that end the process run in a
 * child, so the parent still has no backend afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "pc/backend.h"
#include "pc/png.h"
#include "temp_tree.h"

namespace pc {
namespace {

TEST(PngTest, WritesThroughTheDacAndReadsBack) {
  testing_tree::TempTree tree;
  std::vector<uint8_t> pixels(kScreenBytes);
  // The value wraps at 256, and since 7 is odd all 256 palette indexes occur.
  for (int i = 0; i < kScreenBytes; ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  uint8_t dac[768];
  for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>(i % 64);
  const std::string path = tree.path("shot.png");
  ASSERT_TRUE(writePng(path, pixels.data(), dac));
  // No partial file may remain beside the finished one.
  EXPECT_FALSE(tree.exists("shot.png.part"));
  const auto image = readPng(path);
  ASSERT_TRUE(image) << image.error().message;
  ASSERT_EQ(image->rgb.size(), static_cast<std::size_t>(kScreenBytes) * 3);
  // A stride of 997 samples about 65 pixels spread over the screen.
  for (int i = 0; i < kScreenBytes; i += 997) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(image->rgb[3 * i + c], dacTo8Bit(dac[3 * pixels[i] + c])) << i;
    }
  }
  EXPECT_EQ(dacTo8Bit(0), 0);
  EXPECT_EQ(dacTo8Bit(63), 255);
  EXPECT_EQ(dacTo8Bit(32), 129);
}

TEST(PngTest, FailuresNameTheFileAndLeaveNothingBehind) {
  testing_tree::TempTree tree;
  std::vector<uint8_t> pixels(kScreenBytes);
  uint8_t dac[768] = {};
  const auto written = writePng(tree.path("no/such/dir/shot.png"), pixels.data(), dac);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message,
            "cannot write " + tree.path("no/such/dir/shot.png") + ": No such file or directory");
  tree.file("junk.png", "not a png");
  const auto read = readPng(tree.path("junk.png"));
  ASSERT_FALSE(read);
  // Finding the text at position 0 tests the prefix only, leaving the reason open.
  EXPECT_EQ(read.error().message.rfind("cannot read " + tree.path("junk.png") + ": ", 0), 0u);
  EXPECT_FALSE(readPng(tree.path("missing.png")));
}

TEST(BackendRegistryTest, NoBackendIsAClearStop) {
  EXPECT_DEATH(
      {
        installBackend(nullptr);
        backend();
      },
      "no virtual PC backend is installed");
  EXPECT_FALSE(hasBackend());
}

void noteStop() {}

TEST(BackendRegistryTest, StopHookAndTerminate) {
  setStopHook(noteStop);
  EXPECT_EQ(stopHook(), &noteStop);
  setStopHook(nullptr);
  EXPECT_EQ(stopHook(), nullptr);
  EXPECT_EXIT(terminate(42), ::testing::ExitedWithCode(42), "");
}

}  // namespace
}  // namespace pc
