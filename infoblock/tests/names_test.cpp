// Names compare exactly, then with A-Z folded, whether the second is a text
// or a terminated literal.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/string.h"
#include "infoblock/block/names.h"

namespace {

// Each row runs through both overloads, so a literal and a CString made from it must give the same
// answer.
TEST(NamesTest, LiteralsCompareAsTexts) {
  struct Case {
    std::u16string name;
    const char16_t* literal;
    bool same;
  };
  // The "Full\0Path" row holds nine characters, so matching up to the null is not enough. "@"
  // (0x40) and "`" (0x60) differ by 0x20, as "A" and "a" do, but are no letters and stay
  // different.
  const Case cases[] = {
      {u"FullPath", u"FullPath", true},
      {u"fullPATH", u"FullPath", true},
      {u"Full", u"FullPath", false},
      {u"FullPathX", u"FullPath", false},
      {u"", u"", true},
      {u"", u"A", false},
      {u"A", u"", false},
      {std::u16string(u"Full\0Path", 9), u"Full", false},
      {u"\u00C9t\u00E9", u"\u00E9t\u00E9", false},
      {u"[a]", u"[A]", true},
      {u"@", u"`", false},
  };
  for (const Case& c : cases) {
    const CString name{std::u16string(c.name)};
    EXPECT_EQ(VOKIsSameName(name, c.literal) != FALSE, c.same) << std::string(c.name.begin(), c.name.end());
    EXPECT_EQ(VOKIsSameName(name, CString(c.literal)), VOKIsSameName(name, c.literal));
  }
  // A null literal counts as empty text; the cast selects the literal overload.
  EXPECT_TRUE(VOKIsSameName(CString(), static_cast<const char16_t*>(nullptr)));
  EXPECT_FALSE(VOKIsSameName(CString(u"a"), static_cast<const char16_t*>(nullptr)));
}

}  // namespace
