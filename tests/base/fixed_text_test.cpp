// The bounded text of the installer's tables: copying and appending never pass the capacity.

#include "base/fixed_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(FixedText, AssignAndAppendCutAtTheCapacity) {
  base::FixedText<5> t;
  EXPECT_TRUE(t.empty());
  EXPECT_TRUE(t.assign("abc"));
  // A cut append still keeps what fits: two of the four characters go in, and false reports the
  // loss.
  EXPECT_FALSE(t.append("defg"));
  EXPECT_EQ(t.view(), "abcde");
  EXPECT_FALSE(t.push_back('x'));
  EXPECT_EQ(t.size(), 5u);
  EXPECT_FALSE(t.assign("0123456789"));
  EXPECT_EQ(t.view(), "01234");
}

TEST(FixedText, EmptyViewsWithoutDataAreAccepted) {
  base::FixedText<8> t("keep");
  // A default string_view has a null data pointer and length 0, so this covers copying nothing
  // from nowhere.
  EXPECT_TRUE(t.append(std::string_view()));
  EXPECT_EQ(t.view(), "keep");
  EXPECT_TRUE(t.assign(std::string_view()));
  EXPECT_TRUE(t.empty());
}

TEST(FixedText, FormatReportsACutResult) {
  base::FixedText<6> t;
  EXPECT_TRUE(t.format("%d-%s", 12, "ab"));
  EXPECT_EQ(t.view(), "12-ab");
  // The whole path has 17 characters; the first 6 are kept.
  EXPECT_FALSE(t.format("%s\\%s", "C:\\GAME", "SETUP.EXE"));
  EXPECT_EQ(t.view(), "C:\\GAM");
}

TEST(FixedText, TruncateOnlyShortens) {
  base::FixedText<10> t("abcdef");
  t.truncate(3);
  EXPECT_EQ(t.view(), "abc");
  // 8 is within the capacity but past the length, so nothing may reappear.
  t.truncate(8);
  EXPECT_EQ(t.view(), "abc");
}

}  // namespace
