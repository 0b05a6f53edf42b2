// The searches and tests that ignore the case of ASCII letters only: prefixes
// and suffixes, first places found from the start, 8-bit folding agreeing with
// wide folding, and a folder path with its backslash never left empty.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/strings/no_case.h"
#include "core/strings/string.h"
#include "platform/win32/ascii.h"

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

TEST(NoCase, FindMatchesTheFirstCodeUnitInEitherCaseOnly) {
  struct Case {
    std::u16string_view text;
    std::u16string_view needle;
    size_t from;
    size_t at;
  };
  const Case cases[] = {
      {u"xxHREF=", u"href=", 0, 2},
      {u"Href", u"hREF", 0, 0},
      {u"aB aBc", u"abc", 0, 3},
      {u"aB aBc", u"abc", 4, npos},
      {u"://x", u"://", 0, 0},
      {u"a:/ ://", u"://", 0, 4},
      // The signs next to the alphabets are not letters: "@" is not "`",
      // "[" is not "{".
      {u"`x@x", u"@X", 0, 2},
      {u"{a[a", u"[A", 0, 2},
      {u"\u00E4b\u00C4B", u"\u00C4b", 0, 2},
      {u"end", u"END", 3, npos},
      {u"end", u"END", 4, npos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.needle.begin(), c.needle.end()));
    EXPECT_EQ(VOKFindNoCase(c.text, c.needle, c.from), c.at);
  }
}

// Names of the directory and the file system arrive as UTF-8 bytes: they
// fold the same ASCII letters as wide text, and every byte of a multi-byte
// character stays as it is.
TEST(NoCase, EightBitFoldingAgreesWithWideFolding) {
  struct Case {
    std::string_view bytes;
    std::string_view folded;
  };
  const Case cases[] = {
      {"objectClass", "objectclass"},
      {"@[Z]`{", "@[z]`{"},
      {"\xC3\x84rger", "\xC3\x84rger"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::FoldedAsciiBytes(c.bytes), c.folded);
    EXPECT_TRUE(platform::EqualsNoCaseAsciiBytes(c.bytes, c.folded));
    const std::u16string wide(c.bytes.begin(), c.bytes.end());
    const std::u16string wideFolded(c.folded.begin(), c.folded.end());
    EXPECT_EQ(VOKFoldedAscii(wide), wideFolded);
  }
  EXPECT_FALSE(platform::EqualsNoCaseAsciiBytes("abc", "abd"));
  EXPECT_FALSE(platform::EqualsNoCaseAsciiBytes("abc", "ab"));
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
