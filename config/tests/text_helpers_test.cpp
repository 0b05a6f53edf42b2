// The text helpers: lookup-part options, paths as URLs and hyperlinks, the
// time-span choices, and the string array that grows by a step.
#include <gtest/gtest.h>

#include "config/text/text_helpers.h"
#include <utility>
#include <vector>

#include "core/time/time.h"

namespace {

// PlaceholderOptionsParse works in place: the text shrinks to the name before the first "!" and
// the options move to the map.
TEST(TextHelpersTest, PlaceholderOptionsAreCutOutsideNestedPlaceholders) {
  struct Case {
    const char16_t* text;
    const char16_t* name;
    std::vector<std::pair<const char16_t*, const char16_t*>> options;
  };
  // An option without "=" counts as the Format, so "Size!A!Format=B" sets it twice and B, the
  // later one, stays. A value is cut at its first "=" ("a=b" stays whole), and an unclosed "<%"
  // leaves the text uncut.
  const Case cases[] = {
      {u"Version!Version2", u"Version", {{u"Format", u"Version2"}}},
      {u"Parent!Class=Server", u"Parent", {{u"Class", u"Server"}}},
      {u"Size!A!Format=B", u"Size", {{u"Format", u"B"}}},
      {u"Item!Separator=<%Sub!Format=X%>!Quotes=1", u"Item", {{u"Separator", u"<%Sub!Format=X%>"}, {u"Quotes", u"1"}}},
      {u"Plain", u"Plain", {}},
      {u"Open!<%Unbalanced!x", u"Open!<%Unbalanced!x", {}},
      {u"Eq!Name=a=b", u"Eq", {{u"Name", u"a=b"}}},
  };
  for (const Case& c : cases) {
    CVOKString text(c.text);
    CVOKMapStringToString options;
    PlaceholderOptionsParse(text, options);
    EXPECT_EQ(text.GetCString().view(), std::u16string_view(c.name));
    ASSERT_EQ(options.GetCount(), static_cast<INT>(c.options.size())) << CString(c.text).ToUtf8();
    for (const auto& [name, value] : c.options) {
      CString found;
      ASSERT_TRUE(options.Lookup(CString(name), found)) << CString(name).ToUtf8();
      EXPECT_EQ(found.view(), std::u16string_view(value));
    }
  }
}

TEST(TextHelpersTest, PathsBecomeURLsAndHyperlinks) {
  EXPECT_EQ(PathToURLConvert(u"C:\\Data\\a b.txt", u"file").GetCString().view(), u"file://C:/Data/a b.txt");
  EXPECT_EQ(PathToURLConvert(u"\\\\server\\share\\x", u"file").GetCString().view(), u"file://///server/share/x");
  EXPECT_EQ(PathToURLConvert(u"//already", u"http").GetCString().view(), u"http://///already");

  // With an empty link text, the part after the last separator becomes the text.
  EXPECT_EQ(HyperlinkHTMLBuild(u"C:\\Logs\\Run 1.htm", u"file", CVOKString()).GetCString().view(),
            u"<a href=\"file://C:/Logs/Run 1.htm\">Run 1.htm</a>");
  // A link text that cannot be expanded (no application) gives the file name.
  EXPECT_EQ(HyperlinkHTMLBuild(u"report.htm", u"file", u"<%Resource=15001246%>").GetCString().view(),
            u"<a href=\"file://report.htm\">report.htm</a>");
}

TEST(TextHelpersTest, TimeSpanChoicesHaveTwentyThreeEntriesInOrder) {
  CVOKArrayString choices;
  // The entry put in first must be gone afterwards: the fill replaces the list, or the count would
  // be 24.
  choices.Add(u"old");
  TimeSpanChoicesFill(choices);
  ASSERT_EQ(choices.GetCount(), 23);
  CVOKString twelve;
  CVOKTimeSpan(0, 12, 0, 0).GetDisplayText(twelve, CString());
  CVOKString eighteen;
  CVOKTimeSpan(0, 18, 0, 0).GetDisplayText(eighteen, CString());
  EXPECT_EQ(choices.GetAt(15).GetCString().view(), twelve.GetCString().view());
  EXPECT_EQ(choices.GetAt(16).GetCString().view(), eighteen.GetCString().view());
}

TEST(TextHelpersTest, SetAtGrowByGrowsByTheStepNotToTheIndex) {
  CVOKArrayString lines;
  // The empty array grows by the step to 1 entry; index 5 is still outside, so "far" is dropped
  // and the new entry is empty.
  lines.SetAtGrowBy(5, u"far", 1);
  EXPECT_EQ(lines.GetCount(), 1);
  EXPECT_TRUE(lines.GetAt(0).GetCString().IsEmpty());
  // Index 1 is just past the end, so the array grows from 1 to 1 + 4 = 5 entries and the value
  // fits. An index already inside, as in the next call, grows nothing.
  lines.SetAtGrowBy(1, u"next", 4);
  EXPECT_EQ(lines.GetCount(), 5);
  EXPECT_EQ(lines.GetAt(1).GetCString().view(), u"next");
  lines.SetAtGrowBy(0, u"first", 4);
  EXPECT_EQ(lines.GetCount(), 5);
  EXPECT_EQ(lines.GetAt(0).GetCString().view(), u"first");
}

}  // namespace
