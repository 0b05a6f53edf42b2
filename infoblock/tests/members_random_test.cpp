// Random texts of the members: digit texts of the asked length, and hexadecimal
// texts in groups of sixteen digits whose first eight are zeros (one 32-bit
// draw each), cut to the length asked; none for 0 or less.
#include <gtest/gtest.h>

#include <string>

#include "infoblock/block/members.h"

namespace {

std::u16string Text(const CVOKString& s) { return s.GetCString().GetString(); }

bool AllOf(const std::u16string& text, const std::u16string& allowed) {
  return text.find_first_not_of(allowed) == std::u16string::npos;
}

TEST(RandomTexts, DigitsHaveTheAskedLength) {
  const struct {
    int count;
    size_t length;
  } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {8, 8}, {9, 9}, {17, 17}};
  for (const auto& c : cases) {
    const std::u16string text = Text(GenerateRandomDigits(c.count));
    EXPECT_EQ(text.size(), c.length) << c.count;
    EXPECT_TRUE(AllOf(text, u"0123456789")) << c.count;
  }
  // Two long draws do not repeat.
  EXPECT_NE(Text(GenerateRandomDigits(24)), Text(GenerateRandomDigits(24)));
}

TEST(RandomTexts, HexGroupsStartWithEightZeros) {
  EXPECT_TRUE(Text(GenerateRandomHex(0)).empty());
  EXPECT_TRUE(Text(GenerateRandomHex(-1)).empty());
  const std::u16string sixteen = Text(GenerateRandomHex(16));
  ASSERT_EQ(sixteen.size(), 16u);
  EXPECT_EQ(sixteen.substr(0, 8), u"00000000");
  EXPECT_TRUE(AllOf(sixteen, u"0123456789ABCDEF"));

  const std::u16string twenty = Text(GenerateRandomHex(20));
  ASSERT_EQ(twenty.size(), 20u);
  EXPECT_EQ(twenty.substr(16), u"0000");  // the second group, cut
  EXPECT_EQ(Text(GenerateRandomHex(5)), u"00000");
}

}  // namespace
