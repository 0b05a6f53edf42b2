// Named display formats of wide strings, the hyperlink form escaping HTML, and
// the elements of a path.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/display.h"
#include "core/strings/string.h"

namespace {

std::string DisplayU8(const CVOKString& s) { return s.GetCString().ToUtf8(); }

CVOKString W(const char* utf8) { return CVOKString(CString::FromUtf8(utf8)); }

struct FormatCase {
  const char* text;
  const char* format;
  const char* shown;  // null: the format is unknown (FALSE, output untouched)
};

TEST(StringDisplayTest, NamedFormats) {
  const FormatCase cases[] = {
      {"C:\\dir\\f", "", "C:\\dir\\f"},
      {"C:\\dir\\f", "BackslashesDouble", "C:\\\\dir\\\\f"},
      {"C:\\dir\\f", "backslashesdouble", "C:\\\\dir\\\\f"},
      {"no slashes", "BackslashesDouble", "no slashes"},
      {"C:\\dir\\f", "BackslashesDoubleX", nullptr},
      {"AB", "UnicodeHex", "41004200"},
      {"AB", "UNICODEHEX", "41004200"},
      {"", "UnicodeHex", ""},
      {"\xE2\x82\xAC", "UnicodeHex", "AC20"},
      {"C:\\dir\\f.txt", "URLfile", "file://C:/dir/f.txt"},
      {"C:\\dir\\f.txt", "urlFile", "file://C:/dir/f.txt"},
      {"\\\\server\\share\\f.txt", "URLfile", "file://///server/share/f.txt"},
      {"a b#c", "URL", "://a b#c"},
      {"C:\\dir\\f.txt", "HTMLHyperlinkfile", "<a href=\"file://C:/dir/f.txt\">f.txt</a>"},
      {"C:\\dir\\f.txt", "HTMLHyperlinkFILE", "<a href=\"file://C:/dir/f.txt\">f.txt</a>"},
      {"f.txt", "HTMLHyperlinkfile", "<a href=\"file://f.txt\">f.txt</a>"},
      {"a/b\\c", "HTMLHyperlinkhttp", "<a href=\"http://a/b/c\">c</a>"},
      {"x", "Unknown", nullptr},
      {"x", "UR", nullptr},
  };
  for (const FormatCase& c : cases) {
    CVOKString out(u"untouched");
    const BOOL ok = W(c.text).GetDisplayText(out, W(c.format).GetCString());
    EXPECT_EQ(ok, c.shown != nullptr ? TRUE : FALSE) << c.text << " / " << c.format;
    EXPECT_EQ(DisplayU8(out), c.shown != nullptr ? c.shown : "untouched") << c.text << " / " << c.format;
  }
  // "XML" is the persisted text, which is the text itself.
  CVOKString out;
  EXPECT_TRUE(W("C:\\a<b>").FormatText(out, CString(u"xml")));
  EXPECT_EQ(DisplayU8(out), "C:\\a<b>");
  // The output may be the string itself.
  CVOKString self(u"a\\b");
  EXPECT_TRUE(self.GetDisplayText(self, CString(u"BackslashesDouble")));
  EXPECT_EQ(DisplayU8(self), "a\\\\b");
}

// File names come from outside senders: what they hold must stay text in
// the anchor, while the URL keeps its exact characters.
TEST(StringDisplayTest, HyperlinkEscapesHtml) {
  const FormatCase cases[] = {
      {"C:\\in\\<img src=x onerror=alert(1)>.txt", "HTMLHyperlinkfile",
       "<a href=\"file://C:/in/&lt;img src=x onerror=alert(1)&gt;.txt\">&lt;img src=x onerror=alert(1)&gt;.txt</a>"},
      {"C:\\in\\a\" onclick=\"x.txt", "HTMLHyperlinkfile",
       "<a href=\"file://C:/in/a&quot; onclick=&quot;x.txt\">a&quot; onclick=&quot;x.txt</a>"},
      {"C:\\R&D\\a&b.doc", "HTMLHyperlinkfile", "<a href=\"file://C:/R&amp;D/a&amp;b.doc\">a&amp;b.doc</a>"},
      {"C:\\x\\50% #1.txt", "HTMLHyperlinkfile", "<a href=\"file://C:/x/50% #1.txt\">50% #1.txt</a>"},
  };
  for (const FormatCase& c : cases) {
    CVOKString out;
    EXPECT_TRUE(W(c.text).GetDisplayText(out, W(c.format).GetCString()));
    EXPECT_EQ(DisplayU8(out), c.shown);
  }
  // The URL form itself is not escaped: the system reads its own links back.
  EXPECT_EQ(DisplayU8(MakeUrlText(W("C:\\a&b<c>.txt"), W("file"))), "file://C:/a&b<c>.txt");
  EXPECT_EQ(DisplayU8(MakeHyperlinkText(W("C:\\a.txt"), W("file"), W("<b>Report</b>"))),
            "<a href=\"file://C:/a.txt\">&lt;b&gt;Report&lt;/b&gt;</a>");
}

TEST(StringDisplayTest, PathElements) {
  struct PathCase {
    const char* text;
    const char* separator;
    const char* element;
  };
  const PathCase cases[] = {
      {"C:\\dir\\f.txt", "\\", "f.txt"},
      {"a/b\\c", "\\", "c"},
      {"a\\b/c", "/", "c"},
      {"f.txt", "", "f.txt"},
      {"dir\\", "\\", ""},
      {"", "", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(DisplayU8(GetLastPathSeparator(W(c.text))), c.separator) << c.text;
    EXPECT_EQ(DisplayU8(GetLastPathElement(W(c.text))), c.element) << c.text;
  }
}

}  // namespace
