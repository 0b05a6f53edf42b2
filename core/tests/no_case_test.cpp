// The searches and tests that ignore the case of the ASCII letters.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/strings/no_case.h"
#include "core/strings/string.h"

namespace {

constexpr size_t npos = std::u16string_view::npos;

TEST(NoCase, PrefixAndSuffixFoldOnlyAsciiLetters) {
  struct Case {
    std::u16string_view text;
    std::u16string_view part;
    bool starts;
    bool ends;
  };
  const Case cases[] = {
      {u"LDAP://Server", u"ldap://", true, false},
      {u"objectSID", u"OBJECTsid", true, true},
      {u"x.sAMAccountName", u"accountname", false, true},
      {u"ab", u"abc", false, false},
      {u"text", u"", true, true},
      {u"", u"", true, true},
      // Only A-Z and a-z are one: the letters beyond ASCII and the signs
      // between the two alphabets keep their case and identity.
      {u"\u00C4rger", u"\u00E4r", false, false},
      {u"[name]", u"{", false, false},
      {u"_Z", u"_z", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(VOKStartsWithNoCase(c.text, c.part), c.starts);
    EXPECT_EQ(VOKEndsWithNoCase(c.text, c.part), c.ends);
  }
}

TEST(NoCase, FindAnswersTheFirstPlaceFromTheStart) {
  const std::u16string_view text = u"CN=a,cn=b,OU=c";
  EXPECT_EQ(VOKFindNoCase(text, u"cn="), 0u);
  EXPECT_EQ(VOKFindNoCase(text, u"CN=", 1), 5u);
  EXPECT_EQ(VOKFindNoCase(text, u"ou=c"), 10u);
  EXPECT_EQ(VOKFindNoCase(text, u"ou=c", 11), npos);
  EXPECT_EQ(VOKFindNoCase(text, u"dc="), npos);
  EXPECT_EQ(VOKFindNoCase(text, u""), npos);
  EXPECT_EQ(VOKFindNoCase(u"ab", u"abc"), npos);
  EXPECT_EQ(VOKFindNoCase(text, u"c", 100), npos);
}

TEST(NoCase, FoldedTextLowersAsciiLettersOnly) {
  EXPECT_EQ(VOKFoldedAscii(u"7|Help\\Index.HTM"), u"7|help\\index.htm");
  EXPECT_EQ(VOKFoldedAscii(u"\u00C4@[Z]"), u"\u00C4@[z]");
  EXPECT_EQ(VOKFoldedAscii(u""), u"");
}

TEST(NoCase, FolderWithBackslashLeavesNoFolderEmpty) {
  EXPECT_EQ(VOKFolderWithBackslash(CString(u"C:\\App")).ToUtf8(), "C:\\App\\");
  EXPECT_EQ(VOKFolderWithBackslash(CString(u"C:\\App\\")).ToUtf8(), "C:\\App\\");
  EXPECT_TRUE(VOKFolderWithBackslash(CString()).IsEmpty());
  EXPECT_EQ(VOKWithTrailingBackslash(CString()).ToUtf8(), "\\");
}

}  // namespace
