// Clipboard formats: a name has one number whatever its case (from 0xC000), the
// registered name reads back as first given and cut to the buffer, and a null
// or empty name gets none.
#include "platform/ui/clipboard.h"

#include <gtest/gtest.h>

namespace {

TEST(ClipboardFormatTest, ANameHasOneNumberWhateverItsCase) {
  const UINT first = RegisterClipboardFormatW(u"Test Format One");
  ASSERT_GE(first, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatW(u"TEST FORMAT ONE"), first);
  const UINT second = RegisterClipboardFormatW(u"Test Format Two");
  EXPECT_NE(second, first);
  char16_t name[64] = {};
  EXPECT_EQ(GetClipboardFormatNameW(first, name, 64), 15);
  EXPECT_EQ(std::u16string(name), u"Test Format One");  // as first registered
  EXPECT_EQ(GetClipboardFormatNameW(first, name, 5), 4);
  EXPECT_EQ(std::u16string(name), u"Test");
  EXPECT_EQ(GetClipboardFormatNameW(1, name, 64), 0);
  EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);
  EXPECT_EQ(RegisterClipboardFormatW(nullptr), 0u);
}

}  // namespace
